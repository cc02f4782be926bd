#include "startup/WorkConnection.h"

#include "db/DbConnection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

WorkConnection::WorkConnection(QWidget *window, QObject *parent)
    : QObject(parent), m_box(window, Qt::NonModal)
{
    // Once the program ends, waiting for the server any longer helps nobody.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
}

WorkConnection::~WorkConnection()
{
    m_query.reset();
}

void WorkConnection::configure(const QString &host, const QString &database, const QString &account,
                               const QString &password)
{
    DbConnection::prepare(connectionName(), host, database, account, password);
    m_configured = true;
}

QSqlDatabase WorkConnection::database() const
{
    return QSqlDatabase::database(connectionName(), false);
}

void WorkConnection::setAttempts(int attempts, int intervalMs)
{
    m_attempts = qMax(1, attempts);
    m_intervalMs = qMax(0, intervalMs);
}

bool WorkConnection::attempt()
{
    QSqlDatabase db = database();
    if (db.open()) {
        m_errorText.clear();
        // The old query object stays alive until here: a caller that still holds it only sees
        // it fail while the connection was down.
        m_query = std::make_unique<QSqlQuery>(db);
        return true;
    }
    m_errorText = db.lastError().databaseText();
    if (m_errorText.isEmpty())
        m_errorText = db.lastError().text();
    return false;
}

bool WorkConnection::open()
{
    if (!m_configured)
        return false;
    return attempt();
}

bool WorkConnection::reconnect(Report report)
{
    if (!m_configured || m_busy)
        return false;
    m_busy = true;
    database().close();
    bool opened = attempt();
    for (int i = 1; !opened && i < m_attempts && !m_quitting; ++i) {
        QEventLoop wait;
        QTimer::singleShot(m_intervalMs, &wait, &QEventLoop::quit);
        connect(qApp, &QCoreApplication::aboutToQuit, &wait, &QEventLoop::quit);
        wait.exec();
        if (!m_quitting)
            opened = attempt();
    }
    m_busy = false;
    if (!opened && report == ReportFailure && !m_quitting)
        reportFailure(m_errorText);
    return opened;
}

void WorkConnection::reportFailure(const QString &errorText)
{
    const QString text = QStringLiteral("Ошибка соединения с сервером. ") + errorText;
    if (!m_box.show(QMessageBox::Warning, QStringLiteral("Настройка соединения"), text) &&
        m_box.isOpen())
        m_box.box()->setText(text);
}
