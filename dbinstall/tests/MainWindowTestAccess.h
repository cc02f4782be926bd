#pragma once

#include "MainWindow.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

// What the tests look at inside the window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}
    bool installMode() const { return m_w.InstallMode; }
    bool remoteServer() const { return m_w.RemoteServer; }
    QString dbPath() const { return m_w.DBPath; }
    QString mySqlPath() const { return m_w.MySQLPath; }
    QString location() const { return m_w.Location; }
    QLineEdit *lineEdit() const { return m_w.lineEdit; }
    QPushButton *pushButton() const { return m_w.pushButton; }
    QProgressBar *progressBar() const { return m_w.progressBar; }
    // The window's own connection to the server (closed or invalid between its steps).
    QSqlDatabase connection() const { return m_w.ConnDB; }
    bool hasQuery() const { return m_w.ConnQuery != nullptr; }
    void readDbPath() { m_w.readDbPath(); }
    void setAccount(const QString &user, const QString &password)
    {
        m_w.DBUser = user;
        m_w.DBPassword = password;
    }

private:
    MainWindow &m_w;
};
