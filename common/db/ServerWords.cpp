#include "db/ServerWords.h"

#include "db/DbConnection.h"

#include <QStringList>

namespace {

enum class Kind { Unreachable, Lost, Refused, Locked, NoRights, NoDatabase, Busy, TooLong, Other };

// The client library's codes (CR_*) and the server's (ER_*) that a program of the suite meets.
Kind byCode(const QString &code)
{
    static const struct
    {
        const char *code;
        Kind kind;
    } codes[] = {
        {"2002", Kind::Unreachable}, // CR_CONNECTION_ERROR (the socket)
        {"2003", Kind::Unreachable}, // CR_CONN_HOST_ERROR
        {"2005", Kind::Unreachable}, // CR_UNKNOWN_HOST
        {"2006", Kind::Lost},        // CR_SERVER_GONE_ERROR
        {"2013", Kind::Lost},        // CR_SERVER_LOST
        {"2055", Kind::Lost},        // CR_SERVER_LOST_EXTENDED
        {"1053", Kind::Lost},        // ER_SERVER_SHUTDOWN
        {"1927", Kind::Lost},        // ER_CONNECTION_KILLED
        {"4031", Kind::Lost},        // ER_CLIENT_INTERACTION_TIMEOUT
        {"1045", Kind::Refused},     // ER_ACCESS_DENIED_ERROR
        {"1698", Kind::Refused},     // ER_ACCESS_DENIED_NO_PASSWORD_ERROR
        {"4151", Kind::Locked},      // ER_ACCOUNT_HAS_BEEN_LOCKED
        {"1044", Kind::NoRights},    // ER_DBACCESS_DENIED_ERROR
        {"1142", Kind::NoRights},    // ER_TABLEACCESS_DENIED_ERROR
        {"1143", Kind::NoRights},    // ER_COLUMNACCESS_DENIED_ERROR
        {"1227", Kind::NoRights},    // ER_SPECIFIC_ACCESS_DENIED_ERROR
        {"1370", Kind::NoRights},    // ER_PROCACCESS_DENIED_ERROR
        {"1410", Kind::NoRights},    // ER_CANT_CREATE_USER_WITH_GRANT
        {"1049", Kind::NoDatabase},  // ER_BAD_DB_ERROR
        {"1146", Kind::NoDatabase},  // ER_NO_SUCH_TABLE
        {"1040", Kind::Busy},        // ER_CON_COUNT_ERROR
        {"1203", Kind::Busy},        // ER_TOO_MANY_USER_CONNECTIONS
        {"1406", Kind::TooLong},     // ER_DATA_TOO_LONG
    };
    for (const auto &c : codes) {
        if (code == QLatin1String(c.code))
            return c.kind;
    }
    return Kind::Other;
}

// The fixed English texts of the same failures, for a text kept without its code.
Kind byText(const QString &text)
{
    static const struct
    {
        const char *words;
        Kind kind;
    } texts[] = {
        {"Can't connect", Kind::Unreachable},
        {"Unknown server host", Kind::Unreachable},
        {"Unknown MySQL server host", Kind::Unreachable},
        {"gone away", Kind::Lost},
        {"Lost connection", Kind::Lost},
        {"was killed", Kind::Lost},
        {"shutdown in progress", Kind::Lost},
        {"' to database '", Kind::NoRights}, // ER_DBACCESS_DENIED_ERROR, before the next
        {"Access denied for user", Kind::Refused},
        {"this account is locked", Kind::Locked},
        {"command denied", Kind::NoRights},
        {"Access denied; you need", Kind::NoRights},
        {"not allowed to create a user with GRANT", Kind::NoRights},
        {"Unknown database", Kind::NoDatabase},
        {"doesn't exist", Kind::NoDatabase},
        {"Too many connections", Kind::Busy},
        {"Data too long", Kind::TooLong},
    };
    for (const auto &t : texts) {
        if (text.contains(QLatin1String(t.words), Qt::CaseInsensitive))
            return t.kind;
    }
    return Kind::Other;
}

QString sentence(Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::Unreachable:
        return QStringLiteral("сервер базы данных недоступен");
    case Kind::Lost:
        // A connection that waited out its time-out ran into a server that does not answer;
        // otherwise the server went away under it.
        return text.contains(QLatin1String("handshake"), Qt::CaseInsensitive) ||
                       text.contains(QLatin1String("system error: 110")) ||
                       text.contains(QLatin1String("timed out"), Qt::CaseInsensitive)
                   ? ServerWords::notAnswering()
                   : QStringLiteral("соединение с сервером базы данных потеряно");
    case Kind::Refused:
        return QStringLiteral("сервер базы данных отказал в доступе: неверное имя пользователя "
                              "или пароль");
    case Kind::Locked: {
        // The server does not say whose account it is; DbConnection adds it to the text.
        const QString account = DbConnection::lockedAccount(text);
        // The suite locks `logger` only while dbinstall or freshen rebuilds the database: a
        // run that was stopped or killed in the middle leaves it so until it is finished.
        if (account == QLatin1String("logger"))
            return QStringLiteral("учётная запись logger заблокирована: установка базы данных не "
                                  "завершена — запустите dbinstall");
        if (!account.isEmpty())
            return QStringLiteral("учётная запись %1 заблокирована").arg(account);
        return QStringLiteral("учётная запись заблокирована");
    }
    case Kind::NoRights:
        return QStringLiteral("недостаточно прав на сервере базы данных");
    case Kind::NoDatabase:
        return QStringLiteral("база данных или её таблица не найдена на сервере");
    case Kind::Busy:
        return QStringLiteral("сервер базы данных занят: слишком много соединений");
    case Kind::TooLong:
        return QStringLiteral("данные не помещаются в поле таблицы");
    case Kind::Other:
        break;
    }
    return QStringLiteral("сервер базы данных сообщил об ошибке");
}

} // namespace

namespace ServerWords {

QString notAnswering()
{
    return QStringLiteral("сервер базы данных не отвечает");
}

namespace {

Kind kindOf(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    Kind kind = byCode(error.nativeErrorCode());
    if (kind == Kind::Other)
        kind = byText(text);
    // Once connected, the server answers a privilege the account lacks at the level of every
    // database (a GRANT ... ON *.*) with the words of a wrong password.
    if (kind == Kind::Refused && error.type() == QSqlError::StatementError)
        kind = Kind::NoRights;
    return kind;
}

} // namespace

QString reason(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return sentence(kindOf(error), text);
}

bool rightRefused(const QSqlError &error)
{
    return error.type() != QSqlError::NoError && kindOf(error) == Kind::NoRights;
}

QString reason(const QSqlError &error, qint64 waitedMs)
{
    // The client library says the same as for a server that went away; the time tells them
    // apart (its own timer may end a little early).
    const qint64 timeout = qint64(DbConnection::readTimeoutSeconds()) * 1000;
    if (error.nativeErrorCode() == QLatin1String("2013") && waitedMs >= timeout * 9 / 10)
        return QStringLiteral("сервер базы данных не ответил вовремя");
    return reason(error);
}

QString reason(const QString &serverText)
{
    return sentence(byText(serverText), serverText);
}

} // namespace ServerWords
