#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The subscriber lists that stations report in list parameters (type codes 48, 50 and 51): an
// XML document whose root element carries the channel's state in its attributes and, as its
// text, Base64 of fixed-size records, one per radio station. Decoded here into caption texts and
// table rows, without widgets; the parameter window puts them into its tables.
namespace SubscriberLists {

// A list parameter registers its (first) table under its widget key, its second table and its
// caption label under these bits added to it.
constexpr quint64 SecondTableKey = 0x10000;
constexpr quint64 CaptionKey = 0x20000;

// Record sizes of the three list kinds.
constexpr int RecordSize48 = 15;
constexpr int RecordSize50 = 29;
constexpr int RecordSize51 = 34;

// The column headers of list kind 48, 50 or 51 (its first table, or for kind 51 with `second`
// its table of hand-held radios); empty for any other kind.
QStringList headers(int kind, bool second = false);

// A list is the value of one parameter in one SNMP reply, and a reply is one UDP datagram: at
// most 65 507 bytes over IPv4. That bounds the XML of a list, its Base64 text and so its records
// (3 275 of kind 48, 1 694 of kind 50, 1 444 of kind 51); a value beyond it came from no station.
constexpr int MaxListBytes = 65507;
constexpr int MaxRecordBytes = MaxListBytes / 4 * 3;
// The most records a list of kind 48, 50 or 51 can hold; 0 for any other kind.
int maxRecords(int kind);

// A list value: the caption made of the root element's attributes and the record bytes. A value
// that is no XML, declares a document type (and so could declare entities), has another root
// tag, carries no valid Base64 or is larger than one reply can carry gives an empty caption and
// no records: the list is refused whole.
struct ListValue
{
    QString caption;
    QByteArray records;
};
ListValue readList(const QByteArray &xml);

// One row of texts per whole record, in record order; trailing bytes are ignored. An empty text
// leaves its cell empty.
using Rows = QVector<QStringList>;
Rows decode48(const QByteArray &records);
Rows decode50(const QByteArray &records);
// Kind 51 sorts its records into carried radios (byte 3 not 0) and hand-held ones.
struct Rows51
{
    Rows carried;
    Rows handHeld;
};
Rows51 decode51(const QByteArray &records);

// The faults of a state word whose faulty bits are 0, in the table's order; "Исправно" when
// there is none. Bit 10 (the forced-braking equipment) counts only with `brakeBit`.
QString faultList(quint16 stateWord, bool brakeBit);

} // namespace SubscriberLists
