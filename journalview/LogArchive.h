#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QVector>

// A log archive (".jrnl"): one data stream of the writer's computer name, its interface text
// (HostIdentity) and the rows of the log, to the end of the data. No magic, no count, no
// checksum: the rows simply run to the end.
namespace LogArchive {

// One row of `log_work` as the viewer keeps it; a null text is a NULL column.
struct Row
{
    QString user;
    quint32 numPO = 0;
    quint32 typeObj = 0;
    QString idObj;
    quint32 numEvent = 0;
    quint64 valueEvent = 0;
    QString deskribe;
    QString date; // "dd-MM-yyyy hh:mm:ss"
};

// Builds an archive in memory: the header at construction, then one row per append.
class Writer
{
public:
    Writer(const QString &hostName, const QString &interfaceText);
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    void append(const Row &row);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QDataStream m_out;
};

struct Contents
{
    QString hostName;
    QString interfaceText;
    QVector<Row> rows;
    // The data ended inside the header or a row (the last row then keeps its missing fields
    // empty or zero) or held a string that cannot be one.
    bool cutShort = false;
};

// Reads rows until the data ends; every count is held against the bytes that remain, so a
// damaged file never reads past its end or allocates more than its size.
Contents read(const QByteArray &bytes);

} // namespace LogArchive
