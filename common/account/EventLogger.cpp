#include "account/EventLogger.h"

#include "db/DbConnection.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

namespace {

const char *const InsertStatement =
    "insert into log_work(date_time_event, user,  type_obj, id_obj, num_po, num_event, "
    "value_event, deskribe) values (?,?,?,?,?,?,?,?)";

// The connection whose server the program works with.
const char *const WorkingConnection = "MyConn";

// The server's own words; the driver's when the server said nothing (no driver, no reply).
QString errorText(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// A text column gets a text: a null string would go to the server as NULL, which readers of the
// log would then have to tell apart from an empty text.
QString columnText(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

EventLogger::EventLogger(QWidget *parent, uint programNumber, const QString &host,
                         const QString &database, const QString &group)
    : m_parent(parent), m_program(programNumber), m_host(host), m_database(database), m_group(group)
{
}

EventLogger::EventLogger(QWidget *parent, uint programNumber, const QString &host)
    : EventLogger(parent, programNumber, host, QStringLiteral("zelkondb"))
{
}

QString EventLogger::Get_Host() const
{
    const QString working = QString::fromLatin1(WorkingConnection);
    if (QSqlDatabase::contains(working)) {
        const QString host = QSqlDatabase::database(working, false).hostName();
        if (!host.isEmpty())
            return host;
    }
    return m_host;
}

void EventLogger::Write_Event(uint type_obj, const QString &id_obj, uint num_event,
                              quint64 value_event, const QString &deskribe)
{
    QSqlDatabase db =
        DbConnection::open(connectionName(), Get_Host(), m_database, QStringLiteral("logger"),
                           DbConnection::loggerPassword(m_group));
    if (!db.isOpen()) {
        fail(QStringLiteral("Ошибка соединения: ") + errorText(db.lastError()), nullptr);
        return;
    }
    bool inserted = false;
    QString insertError;
    {
        QSqlQuery query(db);
        bool ok = query.prepare(QString::fromLatin1(InsertStatement));
        if (ok) {
            query.addBindValue(
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            query.addBindValue(columnText(m_user));
            query.addBindValue(type_obj);
            query.addBindValue(columnText(id_obj));
            query.addBindValue(m_program);
            query.addBindValue(num_event);
            query.addBindValue(QVariant::fromValue<qulonglong>(value_event));
            query.addBindValue(columnText(deskribe));
            ok = query.exec();
        }
        inserted = ok;
        if (!ok)
            insertError = errorText(query.lastError());
        query.finish();
    }
    db.close();
    if (!inserted)
        fail(QStringLiteral("Ошибка записи данных: ") + insertError, m_parent);
}

int EventLogger::Get_Unshown_Failures() const
{
    return m_box.unshown();
}

void EventLogger::fail(const QString &text, QWidget *parent)
{
    if (!m_box.showOver(parent, QMessageBox::Critical, QStringLiteral("лог"), text) &&
        m_box.isOpen())
        m_box.box()->setInformativeText(
            QStringLiteral("Ещё не записано событий: %1").arg(m_box.unshown()));
}
