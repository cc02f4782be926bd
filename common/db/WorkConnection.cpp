#include "db/WorkConnection.h"

#include "db/DbConnection.h"
#include "db/ServerWords.h"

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
    m_openFailure = db.lastError();
    m_errorText = m_openFailure.databaseText();
    if (m_errorText.isEmpty())
        m_errorText = m_openFailure.text();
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

bool WorkConnection::runOnce(const QString &sql, const QVariantList &values)
{
    QSqlQuery *q = m_query.get();
    const bool ran = DbConnection::run(*q, sql, values);
    if (!ran) {
        m_statementFailure = q->lastError();
        m_statementError = m_statementFailure.text();
    }
    return ran;
}

void WorkConnection::openFailed()
{
    m_statementError = m_errorText;
    m_statementFailure = m_openFailure;
}

bool WorkConnection::exec(const QString &sql, const QVariantList &values, Repeat repeat)
{
    m_statementError.clear();
    m_statementFailure = QSqlError();
    m_statementMayHaveRun = false;
    // A connection that could not be opened again last time is tried once more first.
    if (!m_query || !database().isOpen()) {
        if (!m_configured || m_busy || !attempt()) {
            openFailed();
            return false;
        }
    }
    if (runOnce(sql, values))
        return true;
    const QSqlError error = m_statementFailure;
    if (!DbConnection::connectionLost(error))
        return false;
    m_statementMayHaveRun = true;
    // The connection is of no use any more: one new attempt, whatever the statement.
    if (!recover(error)) {
        if (!m_errorText.isEmpty())
            openFailed();
        return false;
    }
    if (repeat == NotRepeatable)
        return false;
    const bool ran = runOnce(sql, values);
    m_statementMayHaveRun = !ran && DbConnection::connectionLost(m_statementFailure);
    return ran;
}

bool WorkConnection::ensureOpen()
{
    return exec(QStringLiteral("do 0"), Repeatable);
}

bool WorkConnection::recover(const QSqlError &error)
{
    if (!m_configured || m_busy || !DbConnection::connectionLost(error))
        return false;
    m_errorText.clear();
    database().close();
    return attempt();
}

void WorkConnection::reportFailure(const QString &errorText)
{
    // What happened in the system's words; the server's own behind the details button.
    QString reason = ServerWords::reason(errorText);
    reason[0] = reason.at(0).toUpper();
    const QString text = QStringLiteral("Ошибка соединения с сервером. ") + reason + '.';
    if (!m_box.show(QMessageBox::Warning, QStringLiteral("Настройка соединения"), text,
                    errorText) &&
        m_box.isOpen()) {
        m_box.box()->setText(text);
        m_box.box()->setDetailedText(errorText);
    }
}
