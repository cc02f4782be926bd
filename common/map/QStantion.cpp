#include "map/QStantion.h"

#include "map/StationAddress.h"

#include <QSet>

QStantion::QStantion()
{
    Reset();
}

QString QStantion::defaultGps()
{
    // One blank after "N", two after "E": stored maps and map files carry exactly this text.
    return QStringLiteral("N 0° 0.0000’ E  0° 0.0000’");
}

void QStantion::Reset()
{
    m_uid = 0;
    m_name = QString::fromLatin1("");
    m_mapId = 0;
    m_aux1 = 0;
    m_type = 0;
    m_ip1 = 0;
    m_ip2 = 0;
    m_maskAv = 0;
    m_disMonitor = 0;
    m_countDiap = 255;
    m_pos = QPoint();
    m_angleName = 0;
    m_namePos = QPoint();
    m_code = 0;
    m_refGeoEl = 0;
    m_state = 0;
    m_pikets.clear();
    m_gps = defaultGps();
    m_krugs.clear();
    m_removed = 0;
    m_comments = QString();
    m_slot.changed();
}

QString QStantion::Get_IP1_Text() const
{
    return StationAddress::toText(m_ip1);
}

QString QStantion::Get_IP2_Text() const
{
    return StationAddress::toText(m_ip2);
}

void QStantion::Put_History(const QDateTime &time, const StationHistoryRecord &record)
{
    m_history.insert(time, record);
}

bool QStantion::History_At(const QDateTime &time, StationHistoryRecord &out) const
{
    const auto it = m_history.constFind(time);
    if (it == m_history.constEnd())
        return false;
    out = it.value();
    return true;
}

bool QStantion::History_Last(StationHistoryRecord &out) const
{
    if (m_history.isEmpty())
        return false;
    out = m_history.last();
    return true;
}

bool QStantion::History_Before(const QDateTime &a, const QDateTime &b,
                               QMap<QDateTime, StationHistoryRecord> &out) const
{
    out.clear();
    for (auto it = m_history.constBegin(); it != m_history.constEnd(); ++it) {
        if (it.key() < a && it.key() < b)
            out.insert(it.key(), it.value());
    }
    return !out.isEmpty();
}

void QStantion::Add_Krugs(const QList<const QKrug *> &krugs)
{
    QSet<const QKrug *> held;
    held.reserve(m_krugs.size() + krugs.size());
    for (const QKrug *krug : qAsConst(m_krugs))
        held.insert(krug);
    for (const QKrug *krug : krugs) {
        if (!held.contains(krug)) {
            held.insert(krug);
            m_krugs.append(krug);
        }
    }
}

bool QStantion::Add_Krug(const QKrug *krug)
{
    if (m_krugs.contains(krug))
        return false;
    m_krugs.append(krug);
    return true;
}
