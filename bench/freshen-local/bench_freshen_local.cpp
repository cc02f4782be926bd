// freshen's local set-up rebuilding zelkondb whose eight carried tables hold 100 000 rows in
// all, with the time of each stage (the carried tables saved and the database dropped; base.sql
// through the client; the rows reloaded and `logger` re-created), beside mysqldump and the
// mariadb client carrying the same tables in the same run. On a server of its own:
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/freshen-local/bench_freshen_local
#include "BuildPaths.h"
#include "FreshRegistry.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "db/DbClient.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/stat.h>

namespace {

const QStringList Carried{QStringLiteral("log_work"), QStringLiteral("rvsmap"),
                          QStringLiteral("rvsprototipeshablon"), QStringLiteral("soedst"),
                          QStringLiteral("station"), QStringLiteral("rvsusers"),
                          QStringLiteral("rvs_st_coord"), QStringLiteral("rvsabonents")};

bool fail(const QString &what)
{
    std::fprintf(stderr, "bench_freshen_local: %s\n", qPrintable(what));
    return false;
}

bool exec(const QString &sql)
{
    QSqlQuery q(DbConnection::open(QStringLiteral("bench"), QStringLiteral("localhost"),
                                   QStringLiteral("zelkondb"), QStringLiteral("root"),
                                   TestDatabase::rootPassword()));
    return q.exec(sql) || fail(sql + QStringLiteral(": ") + q.lastError().text());
}

bool client(const QString &name, const QStringList &args, const QString &in, const QString &out)
{
    const DbClient::Result r =
        DbClient::run(TestDatabase::clientPrefix(), name, QStringLiteral("localhost"),
                      QStringLiteral("root"), TestDatabase::rootPassword(), args, in, out);
    return r.ok || fail(name + QStringLiteral(": ") + r.errorLine);
}

qint64 readNs(const QString &path, int line)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split('\n').value(line).toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PrivateServer server;
    FreshRegistry registries;
    QTemporaryDir dir;
    QString error;
    if (!server.start(&error) || !server.use(&error))
        return fail(error), 1;
    qputenv("ZELKON_REGISTRY", QFile::encodeName(registries.next()));
    const QString appPath = dir.filePath(QStringLiteral("app"));
    const QString location = dir.filePath(QStringLiteral("install"));
    QDir().mkpath(appPath);
    QDir().mkpath(location);
    QFile::copy(BuildPaths::source(QStringLiteral("db/base.sql")),
                QDir(appPath).filePath(QStringLiteral("base.sql")));
    if (!client(QStringLiteral("mysql"), {}, QDir(appPath).filePath(QStringLiteral("base.sql")),
                QString()))
        return 1;
    if (!exec(QStringLiteral(
            "insert into log_work (date_time_event, user, type_obj, id_obj, num_po, num_event, "
            "value_event, deskribe) select now() - interval seq second, concat('Оператор ', "
            "seq % 50), seq % 7, concat('Станция ', seq), 3, 256 + seq % 40, seq * 1000, "
            "concat('Событие\\nстрока ', seq, ' \\\\ конец') from seq_1_to_80000")) ||
        !exec(QStringLiteral("insert into rvsusers (login_user, FIO, lastP) select "
                             "concat('user', seq), concat('Пользователь ', seq), "
                             "unhex(sha2(seq, 256)) from seq_1_to_10000")) ||
        !exec(QStringLiteral("insert into rvsmap (namemap, image) select concat('Карта ', seq), "
                             "unhex(repeat(sha2(seq, 256), 8)) from seq_1_to_10000")))
        return 1;
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    // The client behind a script that notes when it starts and ends: the rebuild's borders.
    const QString marks = dir.filePath(QStringLiteral("marks"));
    const QString bin = dir.filePath(QStringLiteral("mysql/bin"));
    QDir().mkpath(bin);
    QFile wrapper(QDir(bin).filePath(QStringLiteral("mysql")));
    wrapper.open(QIODevice::WriteOnly);
    wrapper.write("#!/bin/sh\ndate +%s%N >> '" + QFile::encodeName(marks) + "'\n'" +
                  QFile::encodeName(DbClient::program(TestDatabase::clientPrefix(),
                                                      QStringLiteral("mysql"))) +
                  "' \"$@\"\nstatus=$?\ndate +%s%N >> '" + QFile::encodeName(marks) +
                  "'\nexit $status\n");
    wrapper.close();
    ::chmod(QFile::encodeName(wrapper.fileName()).constData(), 0755);
    Registry::setValue(QStringLiteral("MySQL AB/MySQL Server 5.6"), QStringLiteral("Location"),
                       dir.filePath(QStringLiteral("mysql/")));

    ModalAnswerer answerer;
    answerer.answerWith([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(TestDatabase::rootPassword());
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Зарегистрироваться"))
                b->click();
    });
    MainWindow w;
    MainWindowTestAccess(w).prepareLocal(appPath, location);
    const qint64 startNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    QElapsedTimer timer;
    timer.start();
    w.Setup_Local_Database();
    const qint64 totalMs = timer.elapsed();
    const qint64 endNs = startNs + totalMs * 1000000;
    const qint64 clientStart = readNs(marks, 0), clientEnd = readNs(marks, 1);
    if (answerer.seen().size() != 1 || clientEnd == 0 ||
        Registry::value(QStringLiteral("Zelkon"), QStringLiteral("Version")) != QLatin1String("4"))
        return fail(QStringLiteral("the set-up did not complete")), 1;

    const QString dump = dir.filePath(QStringLiteral("carried.dump"));
    timer.restart();
    if (!client(QStringLiteral("mysqldump"),
                QStringList{QStringLiteral("--single-transaction"), QStringLiteral("zelkondb")} +
                    Carried,
                QString(), dump))
        return 1;
    const qint64 dumpMs = timer.elapsed();
    timer.restart();
    if (!client(QStringLiteral("mariadb"), {QStringLiteral("--database=zelkondb")}, dump,
                QString()))
        return 1;
    const qint64 loadMs = timer.elapsed();

    std::printf("local set-up of zelkondb, eight carried tables of 100 000 rows in all:\n");
    std::printf("  dialog, save of the eight tables, drop  %7lld ms\n",
                (clientStart - startNs) / 1000000);
    std::printf("  base.sql through the client             %7lld ms\n",
                (clientEnd - clientStart) / 1000000);
    std::printf("  reload, logger, version, rows           %7lld ms\n",
                (endNs - clientEnd) / 1000000);
    std::printf("  the whole set-up                        %7lld ms\n", totalMs);
    std::printf("  mysqldump of the eight tables           %7lld ms\n", dumpMs);
    std::printf("  mariadb loading that dump               %7lld ms\n", loadMs);
    return 0;
}
