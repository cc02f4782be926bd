#pragma once

#include "FreshRegistry.h"
#include "eventlog/EventLogger.h"
#include "MainWindow.h"

#include <QFile>
#include <QTest>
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
    EventLogger *logWriter() const { return m_w.m_log.get(); }

    // Lets the start-up (without a login: it only makes the event-log writer and closes the
    // window) run, then drops the writer: tests of the link alone write no log rows.
    bool startWithoutLog()
    {
        if (!QTest::qWaitFor([this] { return m_w.m_log != nullptr; }))
            return false;
        m_w.m_log.reset();
        return true;
    }

    // A registry of the test's own holding `ini` (by default the group "Zelkon" alone), so that
    // the window finds its installation.
    static bool useRegistry(FreshRegistry &registry,
                            const QByteArray &ini = QByteArrayLiteral("[Zelkon]\nx=1\n"))
    {
        QFile file(registry.next());
        return file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size();
    }

private:
    MainWindow &m_w;
};
