#include "account/SettingsWords.h"

#include "platform/Registry.h"

#include <algorithm>

namespace {

quint32 field(quint32 word, int shift, int width)
{
    return (word >> shift) & ((1u << width) - 1);
}

quint32 put(quint32 value, int shift, int width)
{
    return (value & ((1u << width) - 1)) << shift;
}

quint32 bit(bool on, int shift)
{
    return on ? (1u << shift) : 0;
}

template <typename T> T bounded(T value, int lo, int hi)
{
    return T(std::clamp(int(value), lo, hi));
}

} // namespace

namespace SettingsWords {

quint32 parse(const QString &text)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 10);
    return ok ? quint32(v & 0xFFFFFFFFu) : 0;
}

QString format(quint32 word)
{
    return QString::number(word);
}

std::optional<quint32> readRaw(const QString &group, const QString &name)
{
    const QString text = Registry::value(group, name);
    if (text.isNull())
        return std::nullopt;
    return parse(text);
}

bool writeRaw(const QString &group, const QString &name, quint32 word)
{
    return Registry::setValue(group, name, format(word));
}

} // namespace SettingsWords

// ---- MainP

MainPWord MainPWord::decode(quint32 w)
{
    MainPWord m;
    m.language = quint8(field(w, 0, 8));
    m.passwordLifetime = quint16(field(w, 8, 10));
    m.historyDepth = quint8(field(w, 18, 5));
    m.complexity = quint8(field(w, 23, 3));
    return m;
}

quint32 MainPWord::encode() const
{
    return put(language, 0, 8) | put(passwordLifetime, 8, 10) | put(historyDepth, 18, 5) |
           put(complexity, 23, 3);
}

MainPWord MainPWord::clamped() const
{
    MainPWord m = *this;
    m.language = 0; // the list holds one language
    m.passwordLifetime = bounded(passwordLifetime, LifetimeMin, LifetimeMax);
    m.historyDepth = bounded(historyDepth, 0, HistoryMax);
    // 5..7 would refuse every password (no password has more than five classes); the strictest
    // entry the list offers is the closest that can still be met.
    m.complexity = bounded(complexity, 0, ComplexityMax);
    return m;
}

QStringList MainPWord::complexityLabels()
{
    return {
        QStringLiteral("Без проверки конфигураций"),
        QStringLiteral("Наличие 2-х из 5-ти подмножеств символов в пароле"),
        QStringLiteral("Наличие 3-х из 5-ти подмножеств символов в пароле"),
        QStringLiteral("Наличие 4-х из 5-ти подмножеств символов в пароле"),
        QStringLiteral("Наличие 5-х из 5-ти подмножеств символов в пароле"),
    };
}

// ---- MonP

MonPWord MonPWord::decode(quint32 w)
{
    MonPWord m;
    m.showProperties = field(w, 0, 1);
    m.showEvents = field(w, 1, 1);
    m.fullScreen = field(w, 2, 1);
    m.autoMonitoring = field(w, 3, 1);
    m.autoOpenMap = field(w, 4, 1);
    m.sound = quint8(field(w, 5, 2));
    m.forwardEsma1 = field(w, 7, 1);
    m.forwardEsma2 = field(w, 8, 1);
    m.relayUnknownTraps = field(w, 9, 1);
    m.pollPeriod = quint16(field(w, 10, 12));
    m.packets = quint8(field(w, 22, 4));
    return m;
}

quint32 MonPWord::encode() const
{
    return bit(showProperties, 0) | bit(showEvents, 1) | bit(fullScreen, 2) |
           bit(autoMonitoring, 3) | bit(autoOpenMap, 4) | put(sound, 5, 2) | bit(forwardEsma1, 7) |
           bit(forwardEsma2, 8) | bit(relayUnknownTraps, 9) | put(pollPeriod, 10, 12) |
           put(packets, 22, 4);
}

MonPWord MonPWord::clamped() const
{
    MonPWord m = *this;
    if (m.sound > SoundFile) // the dialog's sound controls stay at their start: no sound
        m.sound = SoundNone;
    m.pollPeriod = bounded(pollPeriod, PeriodMin, PeriodMax);
    m.packets = bounded(packets, PacketsMin, PacketsMax);
    return m;
}

int MonPWord::pollingPeriodMs() const
{
    return (pollPeriod == 0 ? PeriodDefault : int(pollPeriod)) * 1000;
}

int MonPWord::silentRounds() const
{
    return packets == 0 ? 1 : int(packets);
}

quint32 MonPWord::silentRoundMask() const
{
    return (1u << silentRounds()) - 1;
}

quint32 MonPWord::echoBudgetMs() const
{
    return quint32(pollPeriod >> 1) * 1000;
}

// ---- ConfP

ConfPWord ConfPWord::decode(quint32 w)
{
    ConfPWord c;
    c.timeout = quint16(field(w, 0, 12));
    c.attempts = quint8(field(w, 12, 4));
    c.directory = field(w, 16, 4) != 0;
    return c;
}

quint32 ConfPWord::encode() const
{
    return put(timeout, 0, 12) | put(attempts, 12, 4) | bit(directory, 16);
}

ConfPWord ConfPWord::clamped() const
{
    ConfPWord c = *this;
    c.timeout = bounded(timeout, TimeoutMin, TimeoutMax);
    c.attempts = bounded(attempts, AttemptsMin, AttemptsMax);
    return c;
}

// ---- MEP

MEPWord MEPWord::decode(quint32 w)
{
    MEPWord m;
    m.showCircleList = field(w, 0, 1);
    m.showStationList = field(w, 1, 1);
    m.showStationProperties = field(w, 2, 1);
    m.showMapProperties = field(w, 3, 1);
    m.showMiniMap = field(w, 4, 1);
    m.fullScreen = field(w, 5, 1);
    return m;
}

quint32 MEPWord::encode() const
{
    return bit(showCircleList, 0) | bit(showStationList, 1) | bit(showStationProperties, 2) |
           bit(showMapProperties, 3) | bit(showMiniMap, 4) | bit(fullScreen, 5);
}

// ---- PAM

PAMWord PAMWord::clamped() const
{
    return PAMWord{bounded(period, PeriodMin, PeriodMax)};
}

// ---- MonAC

ActiveControlSchedule ActiveControlSchedule::parse(const QString &text)
{
    ActiveControlSchedule s;
    if (text.isEmpty()) {
        s.kind = Off;
    } else if (text.contains(QLatin1Char(':'))) {
        s.kind = Daily;
        s.time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    } else {
        s.kind = EveryHours;
        s.hours = text.toInt();
    }
    return s;
}

QString ActiveControlSchedule::text() const
{
    switch (kind) {
    case Off:
        return QString(QLatin1String(""));
    case EveryHours:
        return QString::number(hours);
    case Daily:
        break;
    }
    return time.toString(QStringLiteral("HH:mm:ss"));
}
