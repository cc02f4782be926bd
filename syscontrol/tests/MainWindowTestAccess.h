#pragma once

#include "MainWindow.h"

class StartupSequence;

// What the tests read inside the administration program's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QString hostName() const { return m_w.hostName; }
    QString versionText() const { return m_w.versionText; }
    QString buildText() const { return m_w.buildText; }
    quint16 passwordLifetime() const { return m_w.passwordLifetime; }
    QString login() const { return m_w.login; }
    QString location() const { return m_w.location; }
    bool noEndEvent() const { return m_w.noEndEvent; }
    bool startedUp() const { return m_w.startedUp; }
    StartupSequence *startup() const { return m_w.startup; }
    QVector<StationPrototype> &prototypes() { return m_w.prototypes; }
    QSqlQuery *query() const { return m_w.query; }
    const UserAccount &userAccount() const { return m_w.userAccount; }

private:
    MainWindow &m_w;
};
