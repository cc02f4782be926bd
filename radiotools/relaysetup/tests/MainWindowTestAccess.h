#pragma once

#include "MainWindow.h"

#include <QUdpSocket>

// What the tests read and set inside relaysetup's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    // The reply time-out and number of attempts, as the settings would give them.
    void setLink(int timeoutMs, quint8 attempts)
    {
        m_w.m_replyTimeout = timeoutMs;
        m_w.m_attempts = attempts;
    }
    int replyTimeout() const { return m_w.m_replyTimeout; }
    quint8 attempts() const { return m_w.m_attempts; }
    QUdpSocket *socket() const { return m_w.m_socket; }
    bool linkOpen() const { return m_w.m_linkOpen; }
    quint8 attemptCounter() const { return m_w.m_attemptCounter; }
    bool reading() const { return m_w.m_reading; }
    bool writing() const { return m_w.m_writing; }

private:
    MainWindow &m_w;
};
