#pragma once

#include <QString>
#include <QtGlobal>

// The configuration of the one repeater relaysetup edits. Every setter marks its field as
// changed by the operator, so the change summary logged with a write says what was edited since
// the configuration was last read from the repeater, a file or a template.
class RepiterConfig
{
public:
    // Mark numbers; the latitude and the longitude parts share one mark each.
    enum Mark {
        MarkIp,
        MarkMask,
        MarkGateway,
        MarkEthSpeed,
        MarkMulticast,
        MarkConsoleIp,
        MarkFreqIn,
        MarkFreqOut,
        MarkPower,
        MarkSquelch,
        MarkAttenuator,
        MarkMode,
        MarkColorCode,
        MarkSleepTimeout,
        MarkAnswerWait,
        MarkLatitude,
        MarkLongitude,
        MarkOneFrequency,
        MarkCount
    };

    RepiterConfig();

    void Set_Defaults();
    void Clear_Flags();
    bool Is_Modified(Mark mark) const { return m_flags[mark]; }
    // The marked fields as "label: value; " items one after another, so that the event row of a
    // write reads field by field.
    QString Change_Summary() const;

    // Year and number come from the repeater and are never edited: they set no mark.
    void Set_Year(quint16 v) { m_year = v; }
    void Set_Number(quint16 v) { m_number = v; }
    void Set_IP(const QString &v)
    {
        m_ip = v;
        mark(MarkIp);
    }
    void Set_Mask(const QString &v)
    {
        m_mask = v;
        mark(MarkMask);
    }
    void Set_Gateway(const QString &v)
    {
        m_gateway = v;
        mark(MarkGateway);
    }
    void Set_Eth_Speed(quint8 v)
    {
        m_ethSpeed = v;
        mark(MarkEthSpeed);
    }
    void Set_Multicast(const QString &v)
    {
        m_multicast = v;
        mark(MarkMulticast);
    }
    void Set_IP_Pult(const QString &v)
    {
        m_consoleIp = v;
        mark(MarkConsoleIp);
    }
    void Set_Frec_In(quint32 hz)
    {
        m_freqIn = hz;
        mark(MarkFreqIn);
    }
    void Set_Frec_Out(quint32 hz)
    {
        m_freqOut = hz;
        mark(MarkFreqOut);
    }
    void Set_Power(quint8 v)
    {
        m_power = v;
        mark(MarkPower);
    }
    void Set_PSh(quint8 v)
    {
        m_squelch = v;
        mark(MarkSquelch);
    }
    void Set_Attenuator(quint8 v)
    {
        m_attenuator = v;
        mark(MarkAttenuator);
    }
    void Set_Mode(quint8 v)
    {
        m_mode = v;
        mark(MarkMode);
    }
    void Set_Color_Code(quint8 v)
    {
        m_colorCode = v;
        mark(MarkColorCode);
    }
    void Set_Timeout_Sleep(quint16 v)
    {
        m_sleepTimeout = v;
        mark(MarkSleepTimeout);
    }
    void Set_Timer_Answer(quint8 v)
    {
        m_answerWait = v;
        mark(MarkAnswerWait);
    }
    void Set_Lat_Grad(quint8 v)
    {
        m_lat[0] = v;
        mark(MarkLatitude);
    }
    void Set_Lat_Minute(quint8 v)
    {
        m_lat[1] = v;
        mark(MarkLatitude);
    }
    void Set_Lat_Secunde(quint8 v)
    {
        m_lat[2] = v;
        mark(MarkLatitude);
    }
    void Set_Lon_Grad(quint8 v)
    {
        m_lon[0] = v;
        mark(MarkLongitude);
    }
    void Set_Lon_Minute(quint8 v)
    {
        m_lon[1] = v;
        mark(MarkLongitude);
    }
    void Set_Lon_Secunde(quint8 v)
    {
        m_lon[2] = v;
        mark(MarkLongitude);
    }
    void Set_One_Frec(quint8 v)
    {
        m_oneFrequency = v;
        mark(MarkOneFrequency);
    }

    quint16 Get_Year() const { return m_year; }
    quint16 Get_Number() const { return m_number; }
    QString Get_IP() const { return m_ip; }
    QString Get_Mask() const { return m_mask; }
    QString Get_Gateway() const { return m_gateway; }
    quint8 Get_Eth_Speed() const { return m_ethSpeed; }
    QString Get_Multicast() const { return m_multicast; }
    QString Get_IP_Pult() const { return m_consoleIp; }
    quint32 Get_Frec_In() const { return m_freqIn; }
    quint32 Get_Frec_Out() const { return m_freqOut; }
    quint8 Get_Power() const { return m_power; }
    quint8 Get_PSh() const { return m_squelch; }
    quint8 Get_Attenuator() const { return m_attenuator; }
    quint8 Get_Mode() const { return m_mode; }
    quint8 Get_Color_Code() const { return m_colorCode; }
    quint16 Get_Timeout_Sleep() const { return m_sleepTimeout; }
    quint8 Get_Timer_Answer() const { return m_answerWait; }
    quint8 Get_Lat_Grad() const { return m_lat[0]; }
    quint8 Get_Lat_Minute() const { return m_lat[1]; }
    quint8 Get_Lat_Secunde() const { return m_lat[2]; }
    quint8 Get_Lon_Grad() const { return m_lon[0]; }
    quint8 Get_Lon_Minute() const { return m_lon[1]; }
    quint8 Get_Lon_Secunde() const { return m_lon[2]; }
    quint8 Get_One_Frec() const { return m_oneFrequency; }

    // A frequency in Hz as the window and the summary write it: MHz with four decimals.
    static QString megahertz(quint32 hz);

private:
    void mark(Mark m) { m_flags[m] = true; }

    bool m_flags[MarkCount] = {};
    quint16 m_year = 0;
    quint16 m_number = 0;
    QString m_ip;
    QString m_mask;
    QString m_gateway;
    quint8 m_ethSpeed = 0;
    QString m_multicast;
    QString m_consoleIp;
    quint32 m_freqIn = 0;
    quint32 m_freqOut = 0;
    quint8 m_power = 0;
    quint8 m_squelch = 0;
    quint8 m_attenuator = 0;
    quint8 m_mode = 0;
    quint8 m_colorCode = 0;
    quint16 m_sleepTimeout = 0;
    quint8 m_answerWait = 0;
    quint8 m_lat[3] = {};
    quint8 m_lon[3] = {};
    quint8 m_oneFrequency = 0;
};
