#pragma once

#include "MainWindow.h"

// What the tests read inside the map editor's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QString hostName() const { return m_w.hostName; }
    QString versionText() const { return m_w.versionText; }
    QString buildText() const { return m_w.buildText; }
    quint16 passwordLifetime() const { return m_w.passwordLifetime; }
    QString login() const { return m_w.login; }
    QString password() const { return m_w.password; }
    QString location() const { return m_w.location; }
    bool startCancelled() const { return m_w.startCancelled; }
    const QVector<StationPrototype> &prototypes() const { return m_w.prototypes; }
    QGraphicsScene *scene() const { return m_w.scene; }
    bool mapOpen() const { return m_w.mapOpen; }
    QTimer *sizeTimer() const { return m_w.sizeTimer; }
    QSqlQuery *query() const { return m_w.query; }
    const UserAccount &userAccount() const { return m_w.userAccount; }

private:
    MainWindow &m_w;
};
