#pragma once

#include "map/StationHistoryEntry.h"

#include <QDateTime>
#include <QMap>
#include <QString>

// A dated record of a station's history: four texts, its time and entries by byte code.
class StationHistoryRecord
{
public:
    QString Get_Text1() const { return m_text1; }
    void Set_Text1(const QString &text) { m_text1 = text; }
    QString Get_Text2() const { return m_text2; }
    void Set_Text2(const QString &text) { m_text2 = text; }
    QString Get_Text3() const { return m_text3; }
    void Set_Text3(const QString &text) { m_text3 = text; }
    QString Get_Text4() const { return m_text4; }
    void Set_Text4(const QString &text) { m_text4 = text; }
    QDateTime Get_Time() const { return m_time; }
    void Set_Time(const QDateTime &time) { m_time = time; }

    bool Has_Entry(quint8 code) const { return m_entries.contains(code); }
    StationHistoryEntry Get_Entry(quint8 code) const { return m_entries.value(code); }
    void Set_Entry(quint8 code, const StationHistoryEntry &entry) { m_entries.insert(code, entry); }
    // Stores the bytes under `key` in the entry of `code`, creating the entry when missing.
    void Put_Entry(quint8 code, quint8 key, const QByteArray &bytes);
    // The bytes under `key` in the entry of `code`; empty when either is missing.
    QByteArray Entry_Text(quint8 code, quint8 key) const;
    void Remove_Entry(quint8 code) { m_entries.remove(code); }
    void Clear_Entries() { m_entries.clear(); }

private:
    QString m_text1;
    QString m_text2;
    QString m_text3;
    QString m_text4;
    QDateTime m_time;
    QMap<int, StationHistoryEntry> m_entries;
};
