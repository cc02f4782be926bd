#pragma once

// The local database set-up of freshen on a server of the test's own (it drops and rebuilds
// zelkondb and re-creates `logger`), reached as "localhost" through its socket. The window's own
// run never starts: each case calls the set-up itself with freshen's directory and an
// installation folder of its own.
#include "BuildPaths.h"
#include "CarryFixture.h"
#include "FreshRegistry.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "db/DbAccounts.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"
#include "db/TableCarry.h"
#include "platform/Registry.h"
#include "eventlog/EventLogger.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace LocalSetup {
inline const QString MySqlGroup = QStringLiteral("MySQL AB/MySQL Server 5.6");
inline const QString Suite = QStringLiteral("Zelkon");
inline const QString RootTitle = QStringLiteral("Введите root пароль для установки заводских настроек");
inline const QString Cyrillic = QStringLiteral("Карта участка «Север»");
inline const QByteArray Blob("\x00\xff\xfe\x01 blob \xd0", 12);
// The boxes of an interrupted run found at the next start: after its drop (it asks), and before
// it (the event log's writers let go).
inline const QString Unfinished = QStringLiteral("Продолжение прерванной установки|Установка базы "
                                                 "данных не завершена: ");
inline const QString Released = QStringLiteral("Продолжение прерванной установки|Прерванная "
                                               "установка остановилась до удаления БД: ");
} // namespace LocalSetup

using namespace LocalSetup;

class LocalSetupFixture : public QObject
{
    Q_OBJECT
protected:
    PrivateServer m_server;
    FreshRegistry m_registries;
    std::unique_ptr<QTemporaryDir> m_dir; // freshen's directory and the installation folder

    QString appPath() const { return m_dir->filePath(QStringLiteral("app")); }
    // The installation folder: the case's own, unless the case moved it (m_location).
    QString m_location;
    QString location() const
    {
        return m_location.isEmpty() ? m_dir->filePath(QStringLiteral("install")) : m_location;
    }

    QSqlDatabase root()
    {
        return DbConnection::open(QStringLiteral("t_root"), QStringLiteral("localhost"), QString(),
                                  QStringLiteral("root"), TestDatabase::rootPassword());
    }

    bool exec(const QString &sql)
    {
        QSqlQuery q(root());
        if (!q.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }

    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(root());
        q.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    static bool loggerWorks()
    {
        bool ok = false;
        {
            QSqlDatabase db = DbConnection::open(QStringLiteral("t_logger"),
                                                 QStringLiteral("localhost"),
                                                 QStringLiteral("zelkondb"),
                                                 QStringLiteral("logger"),
                                                 DbConnection::loggerPassword());
            ok = db.isOpen();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t_logger"));
        return ok;
    }

    // What makeDatabase() left in each carried table.
    QMap<QString, CarryFixture::Snapshot> m_carried;

    // The tables the set-up carries over a rebuild: the first eight of the carry-over order.
    static QStringList carriedTables() { return TableCarry::tables().mid(0, 8); }

    // zelkondb from base.sql with every carried table filled by the carry-over fixture (Cyrillic,
    // quotes, NULLs, large values, blobs that are not UTF-8), a map with a Cyrillic name and such
    // a blob, a user, and a table that base.sql does not make (gone after a rebuild).
    bool makeDatabase()
    {
        const DbClient::Result r = DbClient::run(
            TestDatabase::clientPrefix(), QStringLiteral("mysql"), QStringLiteral("localhost"),
            QStringLiteral("root"), TestDatabase::rootPassword(), {},
            BuildPaths::source(QStringLiteral("db/base.sql")));
        if (!r.ok) {
            qWarning("base.sql: %s", qPrintable(r.errorLine));
            return false;
        }
        QString error;
        if (!CarryFixture::fill(carriedTables(), 3, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        QSqlQuery q(root());
        q.prepare(QStringLiteral("insert into zelkondb.rvsmap (idrvsmap, namemap, image) values (7, ?, ?)"));
        q.addBindValue(Cyrillic);
        q.addBindValue(Blob);
        const bool made =
            q.exec() &&
            exec(QStringLiteral("insert into zelkondb.rvsusers (login_user, FIO) values "
                                "('ivan', 'Иванов И. И.')")) &&
            exec(QStringLiteral("create table zelkondb.marker (x int)"));
        m_carried = CarryFixture::snapshots(carriedTables());
        return made;
    }

    // A set-up installation whose version calls for the rebuild: makeDatabase() and `logger` as
    // the programs find it.
    bool installed()
    {
        if (!makeDatabase() ||
            !Registry::setValue(Suite, QStringLiteral("Version"), QStringLiteral("0")))
            return false;
        QString error;
        QSqlDatabase admin = root();
        if (DbAccounts::recreateLogger(admin, QStringLiteral("zelkondb"),
                                       DbConnection::loggerPassword(), &error))
            return true;
        qWarning("logger: %s", qPrintable(error));
        return false;
    }

    // The carried tables whose rows are not every row makeDatabase() left, byte for byte; the
    // event log may have gained the set-up's own rows (0x006, 0x007) after its carried ones.
    QStringList changedTables(const QStringList &tables = carriedTables())
    {
        // The set-up's own rows go through the event log's writer: all of them, or none.
        EventLogger::Wait_Written(30000);
        QStringList changed;
        for (const QString &table : tables) {
            const CarryFixture::Snapshot was = m_carried.value(table);
            const CarryFixture::Snapshot now = CarryFixture::snapshot(table);
            const bool same = table == QLatin1String("log_work")
                                  ? now.rows.mid(0, was.rows.size()) == was.rows &&
                                        now.rows.size() == was.rows.size() + setupRows().size()
                                  : now == was;
            if (was.rows.isEmpty() || !same)
                changed << table;
        }
        return changed;
    }

    QStringList setupRows()
    {
        EventLogger::Wait_Written(30000);
        return column(QStringLiteral("select num_event from zelkondb.log_work "
                                     "where num_event in (6, 7) order by idlog_work"));
    }

    // The operator answers the root dialog with each of `typed` in turn (then presses Escape).
    struct Outcome
    {
        QStringList dialogs; // titles of the windows seen
        bool closing = false;
        QString login, password;
    };
    // `finish`: the operator, asked after the root dialog, finishes an interrupted run.
    Outcome setUp(const QStringList &typed, const QString &login = QString(),
                  const QString &password = QString(), bool finish = false)
    {
        ModalAnswerer answerer;
        for (const QString &text : typed)
            answerer.answerWith([text](QWidget *dialog) {
                dialog->findChild<QLineEdit *>()->setText(text);
                for (QPushButton *b : dialog->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("Зарегистрироваться"))
                        b->click();
            });
        if (finish)
            answerer.answerMessageBoxText(QStringLiteral("Завершить установку"));
        Outcome out;
        MainWindow w;
        MainWindowTestAccess access(w);
        access.prepareLocal(appPath(), location());
        w.Set_Login(login);
        w.Set_Password(password);
        w.Setup_Local_Database();
        for (const ModalAnswerer::Seen &s : answerer.seen())
            out.dialogs << (s.text.isEmpty() ? s.title : s.title + QLatin1Char('|') + s.text);
        out.closing = access.closing();
        out.login = access.login();
        out.password = access.password();
        return out;
    }

    QString version() { return Registry::value(Suite, QStringLiteral("Version")); }

    // The registered MySQL directory holds a client script: `body`, with the real client in
    // $real. The checks before a rebuild (the client's version, the trial load into its scratch
    // database) reach the real client; `body` sees the rebuild's own runs.
    bool wrapClient(const QByteArray &body)
    {
        const QString bin = m_dir->filePath(QStringLiteral("mysql/bin"));
        QFile wrapper(QDir(bin).filePath(QStringLiteral("mysql")));
        if (!QDir().mkpath(bin) || !wrapper.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        wrapper.write("#!/bin/sh\nreal='" +
                      QFile::encodeName(DbClient::program(TestDatabase::clientPrefix(),
                                                          QStringLiteral("mysql"))) +
                      "'\ncase \"$*\" in *--version*|*--database=zelkondb_trial*) exec \"$real\" "
                      "\"$@\";; esac\n" + body);
        wrapper.close();
        return ::chmod(QFile::encodeName(wrapper.fileName()).constData(), 0755) == 0 &&
               Registry::setValue(MySqlGroup, QStringLiteral("Location"),
                                  m_dir->filePath(QStringLiteral("mysql/")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!TestDatabase::clientPrefix().isEmpty(), "the MariaDB client is not installed");
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
    }

    // No database, `logger` gone, freshen's directory with base.sql, a fresh registry.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(appPath()) && QDir().mkpath(location()));
        QVERIFY(QFile::copy(BuildPaths::source(QStringLiteral("db/base.sql")),
                            QDir(appPath()).filePath(QStringLiteral("base.sql"))));
        qputenv("ZELKON_REGISTRY", QFile::encodeName(m_registries.next()));
        QVERIFY(Registry::setValue(MySqlGroup, QStringLiteral("Location"),
                                   TestDatabase::clientPrefix()));
        QVERIFY(exec(QStringLiteral("drop database if exists zelkondb")));
        QVERIFY(exec(QStringLiteral("drop user if exists logger")));
        m_carried.clear();
    }

    void cleanup()
    {
        QSqlDatabase::removeDatabase(QStringLiteral("t_root"));
        {
            QSqlDatabase carry = QSqlDatabase::database(CarryFixture::Root, false);
            carry.close();
        }
        QSqlDatabase::removeDatabase(CarryFixture::Root);
    }

};
