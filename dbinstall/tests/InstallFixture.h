#pragma once

#include "BuildPaths.h"
#include "CarryFixture.h"
#include "FreshRegistry.h"
#include "InstanceProcesses.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "StopPoint.h"
#include "platform/Registry.h"

#include <QCryptographicHash>
#include <QProcess>
#include <functional>
#include <QTest>

// What a test of the install mode starts from: a private server and a shipped folder
// (prepare() in initTestCase), and for each case an installation folder holding a copy of it, a
// registry naming it, and no zelkondb (newInstallation() in init()). The run directory is the
// installation's own (m_runDir).
class InstallCase : protected CarryFixture::Case
{
protected:
    const QString MySqlGroup = QStringLiteral("MySQL AB/MySQL Server 5.6");
    const QString Suite = QStringLiteral("Zelkon");
    FreshRegistry m_registries;
    QString m_shippedTemplate; // the shipped folder each case copies; never changed

    QString shipped() const { return m_location->filePath(QStringLiteral("zelkondb")); }

    static QSqlDatabase root()
    {
        return DbConnection::open(QStringLiteral("freshroot"), QStringLiteral("localhost"),
                                  QString(), QStringLiteral("root"), TestDatabase::rootPassword());
    }

    static QStringList column(QSqlDatabase db, const QString &sql)
    {
        QStringList out;
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // Empty when the server runs and the shipped folder is there; else why not. db/make-shipped
    // makes the folder once per build tree, server version, base.sql and script, kept beside the
    // private servers' seed: it costs a second of processor time, and every test of the install
    // mode starts from the same one.
    QString prepare()
    {
        if (TestDatabase::clientPrefix().isEmpty())
            return QStringLiteral("the MariaDB client is not installed");
        const QString error = startServer();
        if (!error.isEmpty())
            return error;
        QCryptographicHash key(QCryptographicHash::Md5);
        {
            QSqlDatabase db = root();
            key.addData(column(db, QStringLiteral("select version()")).value(0).toUtf8());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshroot"));
        for (const QString &file :
             {QStringLiteral("db/base.sql"), QStringLiteral("db/make-shipped")}) {
            QFile f(BuildPaths::source(file));
            if (!f.open(QIODevice::ReadOnly))
                return f.fileName() + QStringLiteral(": ") + f.errorString();
            key.addData(f.readAll());
        }
        const QDir kept(PrivateServer::seedFolder());
        const QString name =
            QStringLiteral("shipped-") + QString::fromLatin1(key.result().toHex().left(16));
        m_shippedTemplate = kept.filePath(name + QStringLiteral("/zelkondb"));
        if (QFileInfo(m_shippedTemplate).isDir())
            return QString();
        if (!QDir().mkpath(kept.path()))
            return QStringLiteral("cannot create ") + kept.path();
        QTemporaryDir made(kept.filePath(QStringLiteral(".shipped-XXXXXX")));
        if (!made.isValid())
            return QStringLiteral("cannot create a folder in ") + kept.path();
        QProcess make;
        make.start(BuildPaths::source(QStringLiteral("db/make-shipped")), {made.path()});
        if (!make.waitForFinished(120000) || make.exitCode() != 0)
            return QString::fromLocal8Bit(make.readAllStandardError());
        // A test beside this one may have kept its own meanwhile, made from the same inputs.
        if (!QDir().rename(made.path(), kept.filePath(name)) &&
            !QFileInfo(m_shippedTemplate).isDir())
            return QStringLiteral("cannot keep the shipped folder in ") + kept.filePath(name);
        // Those of other inputs serve no one any more.
        for (const QString &old :
             kept.entryList({QStringLiteral("shipped-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (old != name)
                QDir(kept.filePath(old)).removeRecursively();
        }
        return QString();
    }

    // The installation's shipped folder anew: a copy of `folder`, else as prepare() made it.
    bool restoreShipped(const QString &folder = QString())
    {
        const QDir from(folder.isEmpty() ? m_shippedTemplate : folder);
        if (!QDir(shipped()).removeRecursively() || !QDir().mkpath(shipped()))
            return false;
        for (const QString &name : from.entryList(QDir::Files)) {
            if (!QFile::copy(from.filePath(name), QDir(shipped()).filePath(name)))
                return false;
        }
        return true;
    }

    bool newInstallation(const QString &under = QString())
    {
        if (!newRun(under) || !restoreShipped())
            return false;
        qputenv("ZELKON_REGISTRY", QFile::encodeName(m_registries.next()));
        if (!Registry::setValue(MySqlGroup, QStringLiteral("Location"),
                                TestDatabase::clientPrefix())
            || !Registry::setValue(Suite, QStringLiteral("Location"), m_location->path()))
            return false;
        bool dropped = false;
        {
            QSqlDatabase db = root();
            QSqlQuery q(db);
            dropped = q.exec(QStringLiteral("drop database if exists zelkondb"));
            if (!dropped) {
                // A run killed before its stop (a case that failed) may have left table files
                // the server does not know in the database's folder, which keep the drop from
                // removing it: they go, so that this case starts clean whatever the last one did.
                qWarning("drop database zelkondb: %s", qPrintable(q.lastError().text()));
                QString dataDir;
                if (q.exec(QStringLiteral("select @@datadir")) && q.next())
                    dataDir = q.value(0).toString();
                const QDir folder(QDir(dataDir).filePath(QStringLiteral("zelkondb")));
                for (const QFileInfo &f : folder.entryInfoList(QDir::Files)) {
                    if (!dataDir.isEmpty() && !QFileInfo::exists(folder.filePath(
                                                  f.completeBaseName() + QStringLiteral(".frm"))) &&
                        f.fileName() != QLatin1String("db.opt"))
                        QFile::remove(f.filePath());
                }
                dropped = q.exec(QStringLiteral("drop database if exists zelkondb"));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshroot"));
        return dropped;
    }

    // The operator types `password` and presses "Ввод"; the boxes shown, as "title|text".
    // `prepare` sees the window before the press, `after` once the press is done.
    // `finish`: the operator finishes the interrupted run the first box asks about.
    static QStringList install(const QString &password, bool *closed,
                               const std::function<void(MainWindow &)> &prepare = {},
                               const std::function<void(MainWindow &)> &after = {},
                               bool finish = false)
    {
        ModalAnswerer answerer;
        if (finish)
            answerer.answerMessageBoxText(QStringLiteral("Завершить установку"));
        MainWindow w(QStringList{QStringLiteral("Exec_Starter")}, nullptr);
        w.show();
        if (prepare)
            prepare(w);
        MainWindowTestAccess(w).lineEdit()->setText(password);
        QTest::mouseClick(MainWindowTestAccess(w).pushButton(), Qt::LeftButton);
        *closed = !w.isVisible();
        if (after)
            after(w);
        QStringList out;
        for (const ModalAnswerer::Seen &s : answerer.seen())
            out << s.title + QLatin1Char('|') + s.text;
        return out;
    }

    // After a stop: the password window is back, to enter again, and it closes.
    static void windowAsksAgain(MainWindow &w)
    {
        MainWindowTestAccess access(w);
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("Введите пароль пользователя root"));
        QVERIFY(access.lineEdit()->isVisible());
        QVERIFY(access.pushButton()->isVisible());
        QVERIFY(!access.progressBar()->isVisible());
    }

    // A change another release makes to db/base.sql: the text `from` (once in it) becomes `to`.
    struct Release
    {
        QByteArray from;
        QByteArray to;
    };
    // The trap table's two last columns as db/base.sql has them.
    static QByteArray trapColumns()
    {
        return "  Description VARCHAR(1024) COLLATE utf8mb4_nopad_bin,\n"
               "  Locked      INT NOT NULL DEFAULT 0,\n";
    }
    // The trap table gains a column between those two.
    static Release trapGainsColumn()
    {
        return {trapColumns(), "  Description VARCHAR(1024) COLLATE utf8mb4_nopad_bin,\n"
                               "  Severity    INT NOT NULL DEFAULT 3,\n"
                               "  Locked      INT NOT NULL DEFAULT 0,\n"};
    }

    // `script` with the release's change; empty when its text is not there once.
    static QByteArray anotherRelease(QByteArray script, const Release &change)
    {
        if (script.count(change.from) != 1)
            return QByteArray();
        return script.replace(change.from, change.to);
    }

    static QStringList databases()
    {
        QStringList out;
        {
            QSqlDatabase db = root();
            out = column(db, QStringLiteral("show databases"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshroot"));
        return out;
    }

    // Makes the shipped folder of the installation anew from `script` (db/make-shipped).
    bool shipScript(const QByteArray &script, QString *error)
    {
        QTemporaryDir scratch;
        const QString path = scratch.filePath(QStringLiteral("base.sql"));
        if (!scratch.isValid() || !CarryFixture::writeFile(path, script)
            || !QDir(shipped()).removeRecursively()) {
            *error = QStringLiteral("cannot write ") + path;
            return false;
        }
        QProcess make;
        make.start(BuildPaths::source(QStringLiteral("db/make-shipped")),
                   {m_location->path(), path});
        if (!make.waitForFinished(120000) || make.exitCode() != 0) {
            *error = QString::fromLocal8Bit(make.readAllStandardError());
            return false;
        }
        return true;
    }

    // Runs `driver` (upgradedriver) until its progress bar shows `stopAt`, then kills it
    // outright. False when it ended or fell silent before.
    static bool killedAt(const QString &driver, int stopAt)
    {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(driver, {QString::number(stopAt)});
        if (!run.waitForStarted())
            return false;
        const bool there = StopPoint::reached(run, QString::number(stopAt));
        InstanceProcesses::kill(run);
        return there && run.exitStatus() == QProcess::CrashExit;
    }
};

// An installer test's frame: the server of the test's own and the shipped folder prepared once,
// a new installation for each case, and the fixture's root connection closed after it, so that
// the next run is free to drop the database. A test that needs more before or after a case
// declares its own init() or cleanup(), which QTest calls in place of these.
class InstallTest : public QObject, protected InstallCase
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString error = prepare();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init() { QVERIFY(newInstallation()); }

    void cleanup()
    {
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }
};
