#pragma once

#include "KlubMapFile.h"

#include <QByteArray>
#include <QVector>
#include <QtEndian>

// Safety-system map files made byte by byte for the track view's tests and benchmark.
namespace KlubFixtures {

struct Entry
{
    qint32 id;
    quint32 latitude;
    quint32 longitude;
};

// A header counting `count` entries, the entries given (their skipped fields filled with bytes
// that would show if they were read as coordinates), then `tail` bytes of record area.
inline QByteArray file(const QVector<Entry> &entries, int count = -1, int tail = 0)
{
    QByteArray out(KlubMapFile::HeaderSize, char(0x5A));
    qToLittleEndian<quint16>(quint16(count < 0 ? entries.size() : count), out.data() + 15);
    for (const Entry &e : entries) {
        QByteArray entry(KlubMapFile::EntrySize, char(0x7F));
        qToLittleEndian<qint32>(e.id, entry.data());
        qToLittleEndian<quint32>(e.latitude, entry.data() + 4);
        qToLittleEndian<quint32>(e.longitude, entry.data() + 8);
        qToLittleEndian<qint32>(-1, entry.data() + 42);
        out += entry;
    }
    return out + QByteArray(tail, char(0x33));
}

} // namespace KlubFixtures
