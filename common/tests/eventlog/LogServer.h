#pragma once

#include "eventlog/EventLogger.h"
#include "eventlog/LogSpool.h"

#include "PrivateServer.h"
#include "TestDatabase.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the event-log tests that freeze, lock or stop the server stand on: a private server of
// the test's own with a database whose `logger` may write, in the registry of the process, and
// the user's folder of the log's files (CTest gives each test its own; run by hand, one here).
class LogServer
{
public:
    PrivateServer server;
    std::unique_ptr<TestDatabase> db;

    bool start(const QString &tag, QString *error)
    {
        if (!server.start(error) || !server.use(error))
            return false;
        db = std::make_unique<TestDatabase>(tag);
        if (!db->create(error) || !db->grantLogger(error))
            return false;
        db->writeRegistry();
        if (!LogSpool::folder().contains(QLatin1String("testhome"))) {
            static QTemporaryDir home;
            qputenv("XDG_DATA_HOME", home.path().toUtf8());
        }
        return true;
    }

    // The server answers, what the case before left is written and its files are gone, the log
    // (its keys too) is empty and the folder too.
    bool reset(QString *error)
    {
        if (!server.thaw(error))
            return false;
        if (!EventLogger::Wait_Written(120000) || !EventLogger::Wait_Kept(120000)) {
            *error = QStringLiteral("rows of the case before still wait");
            return false;
        }
        // The keys go with the rows: a case may write the same fixture's keys again.
        QSqlQuery q(db->root());
        if (!q.exec(QStringLiteral("delete from log_work")) ||
            !q.exec(QStringLiteral("delete from log_keys"))) {
            *error = q.lastError().text();
            return false;
        }
        if (!QDir(LogSpool::folder()).removeRecursively()) {
            *error = QStringLiteral("the folder of the log's files stays");
            return false;
        }
        return true;
    }
};
