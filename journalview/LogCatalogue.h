#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

// The suite's vocabulary for reading the common event log: the texts of the program numbers,
// objects, events and values of `log_work`, and the colour of a decoded row. Every program's
// rows are read through it. (The monitor's own events table keeps a catalogue of its own, with
// other colours and object texts; the two are not the same thing.)
//
// A text is either a text, possibly empty, or not set (std::nullopt): a cell that keeps no text.
namespace LogCatalogue {

using Text = std::optional<QString>;

// The text of a program number (`num_po`).
QString programText(uint numPO);

// Object, event and value text and the colour of columns 0-4, for one row. The value texts of
// 0x401 with values 3 and 4 and of 0x404 are computed from the station types (RowDecoding);
// here they are the catalogue's own (the fallbacks of 0x401, not set for 0x404).
struct Entry
{
    Text object;
    Text event;
    Text value;
    Qt::GlobalColor colour = Qt::black;
};
Entry lookup(uint numEvent, quint64 value, const QString &idObj);

// The fixed heads and fallbacks of the computed state lists of 0x401 (state 3 in order,
// state 4 faulty).
QString stateListHead(bool faulty);
QString stateListFallback(bool faulty);

// The parts of `id_obj`: the head before the first "?", the tail between the first and the
// second "?" (to the end without a second; empty without a first), and the tail's tokens cut at
// every blank, empty ones kept (none when there is no tail).
struct ObjectParts
{
    QString head;
    QString tail;
    QStringList tokens;
};
ObjectParts objectParts(const QString &idObj);
// A token's key (before its first "=") and value (between the first and the second "="; empty
// when the token holds no "=").
QString tokenKey(const QString &token);
QString tokenValue(const QString &token);
// The value of the last token with this key; empty when there is none.
QString lastValueOf(const QStringList &tokens, const QString &key);

} // namespace LogCatalogue
