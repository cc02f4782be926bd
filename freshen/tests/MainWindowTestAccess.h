#pragma once

#include "MainWindow.h"

// What the tests look at inside the window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}
    QString location() const { return m_w.Location; }
    QString hostName() const { return m_w.hostName; }
    int passwordLifetime() const { return m_w.passwordLifetime; }
    bool closing() const { return m_w.closing; }
    QString login() const { return m_w.login; }
    QString password() const { return m_w.password; }
    // For a test that calls the local set-up itself: the run never starts on its own.
    void prepareLocal(const QString &appPath, const QString &location)
    {
        m_w.m_ran = true;
        m_w.AppPath = appPath;
        m_w.Location = location;
    }

private:
    MainWindow &m_w;
};
