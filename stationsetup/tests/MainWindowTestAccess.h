#pragma once

#include "MainWindow.h"

#include <memory>

// What the tests read and set inside the configurator's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QString login() const { return m_w.m_login; }
    QString password() const { return m_w.m_password; }
    QString stationAddress() const { return m_w.m_stationAddress; }
    quint32 stationType() const { return m_w.m_stationType; }
    QString stationName() const { return m_w.m_stationName; }

    QVector<StationPrototype> &prototypes() { return m_w.m_prototypes; }
    void setStationList(const QStringList &names, const QByteArray &types,
                        const QStringList &addresses)
    {
        m_w.m_listNames = names;
        m_w.m_listTypes = types;
        m_w.m_listAddresses = addresses;
    }

    // The event-log writer that the start-up makes, made here for the tests of what is logged.
    void makeLogger()
    {
        m_w.m_logger = std::make_unique<EventLogger>(
            &m_w, EventLogger::DeviceTools, m_w.m_settings.serverAddress,
            m_w.m_settings.databaseName, m_w.m_settings.group);
    }
    void setNoEndEvent(bool set) { m_w.m_noEndEvent = set; }
    void setConfigForm(QWidget *form) { m_w.m_configForm = form; }

    bool answered() const { return m_w.m_answered; }
    bool writeMode() const { return m_w.m_writeMode; }
    bool pushWrite() const { return m_w.m_pushWrite; }
    bool skipAll() const { return m_w.m_skipAll; }
    int attempt() const { return m_w.m_attempt; }
    void setExchange(bool answered, bool skipAll, int attempt)
    {
        m_w.m_answered = answered;
        m_w.m_skipAll = skipAll;
        m_w.m_attempt = attempt;
    }
    const StationPrototype *openType() const { return m_w.m_openType; }
    const StationPrototype *emptyType() const { return &m_w.m_emptyType; }

private:
    MainWindow &m_w;
};
