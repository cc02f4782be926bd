#pragma once

#include "MainWindow.h"

// What the tests read inside the user editor's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QString versionText() const { return m_w.versionText; }
    QString buildText() const { return m_w.buildText; }
    quint16 passwordLifetime() const { return m_w.passwordLifetime; }
    bool commandLineLogin() const { return m_w.commandLineLogin; }
    QString hostName() const { return m_w.hostName; }
    QString login() const { return m_w.login; }
    QString location() const { return m_w.location; }
    const UserAccount &currentUser() const { return m_w.currentUser; }
    const QVector<UserAccount> &users() const { return m_w.users; }
    bool started() const { return m_w.started; }

private:
    MainWindow &m_w;
};
