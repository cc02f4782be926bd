#include "map/StationHistoryRecord.h"

void StationHistoryRecord::Put_Entry(quint8 code, quint8 key, const QByteArray &bytes)
{
    StationHistoryEntry entry = m_entries.value(code);
    entry.values.insert(key, bytes);
    m_entries.insert(code, entry);
}

QByteArray StationHistoryRecord::Entry_Text(quint8 code, quint8 key) const
{
    const auto it = m_entries.constFind(code);
    if (it == m_entries.constEnd())
        return QByteArray();
    return it->values.value(key);
}
