#include "RepiterConfig.h"

#include <algorithm>

namespace {
const char *const kEthSpeedItems[] = {
    "Скорость Ethernet: Автоопределение; ",  "Скорость Ethernet: 10 Мб/с полудуплекс; ",
    "Скорость Ethernet: 10 Мб/с дуплекс; ",  "Скорость Ethernet: 100 Мб/с полудуплекс; ",
    "Скорость Ethernet: 100 Мб/с дуплекс; ",
};
const char *const kPowerItems[] = {
    "Мощность: Минимальная; ",
    "Мощность: Номинальная; ",
    "Мощность: Максимальная; ",
};

QString onOff(bool on)
{
    return on ? QStringLiteral("Вкл.") : QStringLiteral("Откл.");
}

QString position(const char *label, const quint8 (&part)[3])
{
    return QString::fromUtf8(label) + QString::number(part[0]) + QStringLiteral("°") +
           QString::number(part[1]) + QLatin1Char('\'') + QString::number(part[2]) +
           QStringLiteral("\"; ");
}
} // namespace

RepiterConfig::RepiterConfig()
{
    Set_Defaults();
}

void RepiterConfig::Set_Defaults()
{
    const QString none = QStringLiteral("0.0.0.0");
    m_year = 2020;
    m_number = 0;
    m_ip = m_mask = m_gateway = m_multicast = m_consoleIp = none;
    m_ethSpeed = 0;
    m_freqIn = m_freqOut = 136000000;
    m_power = m_squelch = m_attenuator = m_mode = m_colorCode = 0;
    m_sleepTimeout = 0;
    m_answerWait = 0;
    std::fill(std::begin(m_lat), std::end(m_lat), 0);
    std::fill(std::begin(m_lon), std::end(m_lon), 0);
    m_oneFrequency = 0;
}

void RepiterConfig::Clear_Flags()
{
    std::fill(std::begin(m_flags), std::end(m_flags), false);
}

QString RepiterConfig::megahertz(quint32 hz)
{
    return QString::number(hz / 1000000.0, 'f', 4);
}

QString RepiterConfig::Change_Summary() const
{
    QString s;
    if (m_flags[MarkIp])
        s += QStringLiteral("IP: ") + m_ip + QStringLiteral("; ");
    if (m_flags[MarkMask])
        s += QStringLiteral("Маска подсети: ") + m_mask + QStringLiteral("; ");
    if (m_flags[MarkGateway])
        s += QStringLiteral("Шлюз: ") + m_gateway + QStringLiteral("; ");
    if (m_flags[MarkEthSpeed] && m_ethSpeed < std::size(kEthSpeedItems))
        s += QString::fromUtf8(kEthSpeedItems[m_ethSpeed]);
    if (m_flags[MarkMulticast])
        s += QStringLiteral("Мультикаст: ") + m_multicast + QStringLiteral("; ");
    if (m_flags[MarkConsoleIp])
        s += QStringLiteral("IP пульта: ") + m_consoleIp + QStringLiteral("; ");
    if (m_flags[MarkFreqIn])
        s += QStringLiteral("Частота приема: ") + megahertz(m_freqIn) + QStringLiteral(" МГц; ");
    if (m_flags[MarkFreqOut])
        s += QStringLiteral("Частота передачи: ") + megahertz(m_freqOut) +
             QStringLiteral(" МГц; ");
    if (m_flags[MarkPower] && m_power < std::size(kPowerItems))
        s += QString::fromUtf8(kPowerItems[m_power]);
    if (m_flags[MarkSquelch])
        s += QStringLiteral("ПШ: ") + QString::number(m_squelch) + QStringLiteral("; ");
    if (m_flags[MarkAttenuator])
        s += QStringLiteral("Аттенюатор: ") + onOff(m_attenuator != 0) + QStringLiteral("; ");
    if (m_flags[MarkMode])
        s += QStringLiteral("Режим: ") +
             (m_mode != 0 ? QStringLiteral("DMR") : QStringLiteral("Аналог")) +
             QStringLiteral("; ");
    if (m_flags[MarkColorCode])
        s += QStringLiteral("Цветовой код: ") + QString::number(m_colorCode) + QStringLiteral("; ");
    if (m_flags[MarkSleepTimeout])
        s += QStringLiteral("Спящий режим: ") + QString::number(m_sleepTimeout) +
             QStringLiteral("; ");
    if (m_flags[MarkAnswerWait])
        s += QStringLiteral("Ожидание ответа: ") + QString::number(m_answerWait) +
             QStringLiteral("; ");
    if (m_flags[MarkLatitude])
        s += position("Широта: ", m_lat);
    if (m_flags[MarkLongitude])
        s += position("Долгота: ", m_lon);
    if (m_flags[MarkOneFrequency])
        s += QStringLiteral("Одночастотный режим: ") + onOff(m_oneFrequency & 1) +
             QStringLiteral("; ");
    return s;
}
