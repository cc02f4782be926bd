// demodata: the demo's data and checks.
//
//   demodata load --location DIR [--host H] [--database D] [--login L] [--passwords FILE]
//       writes the registry group ($ZELKON_REGISTRY), the station types (into the database and,
//       as the programs cache them, into DIR), the map and the accounts; the passwords come
//       from the environment:
//       ZELKON_DB_ROOT_PASSWORD (root of the server) and ZELKON_DEMO_PASSWORD (the operator).
//       With --passwords every further demo user gets a new password, and FILE (readable by its
//       owner only) lists each user as "login password programs"
//   demodata scenario FILE
//       writes the station simulator's scenario, which needs no database: the simulators can
//       start before the database does
//   demodata repeater FILE
//       writes the configuration the demo's repeater holds (a .CT840D72 file), for its simulator
//   demodata mark
//       prints the id of the newest event-log row
//   demodata report [--since ID] [--wait SECONDS]
//       prints each demo station with the state the monitor gave it and the event-log rows after
//       ID; with --wait it first waits until every station has the state the scenario gives it.
//       Exit 0 when all have it, 3 when not
//   demodata screenshot FILE
//       saves the whole X screen of $DISPLAY as a PNG file
//   demodata offer NAME
//       makes the database offer a newer version of the program or station-type row NAME of
//       `programms` (its last number one up) and prints the offered version, then the one it
//       replaced
//
// The server and the database of mark and report are iphost and namebd of the registry group.

#include "DemoLoader.h"
#include "DemoNetwork.h"
#include "DemoReport.h"

#include "account/SettingsWords.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QApplication>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int fail(const QString &text)
{
    QTextStream(stderr) << "demodata: " << text << '\n';
    return 1;
}

QString group()
{
    return SettingsWords::defaultGroup();
}

bool openRoot(const QString &host, const QString &database, QSqlDatabase &db, QString *error)
{
    if (!qEnvironmentVariableIsSet("ZELKON_DB_ROOT_PASSWORD")) {
        *error = QStringLiteral("ZELKON_DB_ROOT_PASSWORD is not set (eval \"$(scripts/localdb "
                                "env)\" gives it)");
        return false;
    }
    db = DbConnection::open(QStringLiteral("DemoRoot"), host, database, QStringLiteral("root"),
                            qEnvironmentVariable("ZELKON_DB_ROOT_PASSWORD"));
    if (!db.isOpen()) {
        *error = QStringLiteral("no connection as root to %1 on %2:%3: %4")
                     .arg(database, host)
                     .arg(DbConnection::port())
                     .arg(db.lastError().databaseText());
        return false;
    }
    return true;
}

bool openInstalled(QSqlDatabase &db, QString *error)
{
    const QString host = Registry::value(group(), QStringLiteral("iphost"));
    const QString database = Registry::value(group(), QStringLiteral("namebd"));
    if (host.isEmpty() || database.isEmpty()) {
        *error = QStringLiteral("the registry %1 names no server or database (run demodata "
                                "load first)")
                     .arg(Registry::filePath());
        return false;
    }
    return openRoot(host, database, db, error);
}

int writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return 0;
}

int load(const QStringList &arguments)
{
    QCommandLineParser p;
    const QCommandLineOption location(QStringLiteral("location"), "", QStringLiteral("dir"));
    const QCommandLineOption host(QStringLiteral("host"), "", QStringLiteral("host"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption database(QStringLiteral("database"), "", QStringLiteral("name"),
                                      QStringLiteral("zelkondb"));
    const QCommandLineOption login(QStringLiteral("login"), "", QStringLiteral("login"),
                                   QStringLiteral("operator"));
    const QCommandLineOption passwords(QStringLiteral("passwords"), "", QStringLiteral("file"));
    p.addOptions({location, host, database, login, passwords});
    if (!p.parse(arguments))
        return fail(p.errorText());
    if (!p.isSet(location))
        return fail(QStringLiteral("load needs --location (the folder of the built programs)"));
    if (!qEnvironmentVariableIsSet("ZELKON_DEMO_PASSWORD"))
        return fail(QStringLiteral("ZELKON_DEMO_PASSWORD (the operator's password) is not set"));

    demo::Installation in;
    in.location = QDir(p.value(location)).absolutePath();
    in.host = p.value(host);
    in.database = p.value(database);
    in.login = p.value(login);
    in.password = qEnvironmentVariable("ZELKON_DEMO_PASSWORD");
    const QVector<demo::DemoUser> users = demo::demoUsers(in.login);
    if (p.isSet(passwords)) {
        QByteArray list;
        for (const demo::DemoUser &u : users) {
            const QString password = u.login == in.login ? in.password : demo::newPassword();
            if (u.login != in.login)
                in.passwords.insert(u.login, password);
            list += QStringLiteral("%1 %2 %3\n").arg(u.login, password, u.programs).toUtf8();
        }
        QSaveFile file(p.value(passwords));
        if (!file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(list) != list.size() || !file.commit())
            return fail(
                QStringLiteral("cannot write %1: %2").arg(p.value(passwords), file.errorString()));
    }

    QString error;
    if (!demo::writeRegistry(in, &error))
        return fail(error);
    QSqlDatabase db;
    if (!openRoot(in.host, in.database, db, &error) || !demo::loadDatabase(db, in, &error))
        return fail(error);
    db.close();
    if (!demo::installStationTypes(in, QStringLiteral("root"),
                                   qEnvironmentVariable("ZELKON_DB_ROOT_PASSWORD"), &error))
        return fail(error);

    out() << "demodata: " << demo::stationTypes().size() << " station types, the map \""
          << demo::mapName() << "\" with " << demo::stations().size()
          << " stations and " << (in.passwords.size() + 1) << " users loaded into " << in.database
          << Qt::endl;
    return 0;
}

int mark()
{
    QString error;
    QSqlDatabase db;
    qint64 id = 0;
    if (!openInstalled(db, &error) || !demo::Report::lastLogId(db, &id, &error))
        return fail(error);
    out() << id << Qt::endl;
    return 0;
}

int report(const QStringList &arguments)
{
    QCommandLineParser p;
    const QCommandLineOption since(QStringLiteral("since"), "", QStringLiteral("id"),
                                   QStringLiteral("0"));
    const QCommandLineOption wait(QStringLiteral("wait"), "", QStringLiteral("seconds"),
                                  QStringLiteral("0"));
    p.addOptions({since, wait});
    if (!p.parse(arguments))
        return fail(p.errorText());
    bool ok1 = false, ok2 = false;
    const qint64 sinceId = p.value(since).toLongLong(&ok1);
    const int waitSeconds = p.value(wait).toInt(&ok2);
    if (!ok1 || !ok2 || waitSeconds < 0)
        return fail(QStringLiteral("--since and --wait take whole numbers"));

    const MonPWord monitor = SettingsWords::readOrDefault<MonPWord>(group());
    QString error;
    QSqlDatabase db;
    if (!openInstalled(db, &error))
        return fail(error);
    demo::Report r;
    QDeadlineTimer deadline(qint64(waitSeconds) * 1000);
    for (;;) {
        if (!r.read(db, sinceId, monitor.pollingPeriodMs(), monitor.silentRounds(), &error))
            return fail(error);
        if (r.allAsExpected(QDateTime::currentDateTime()) || deadline.hasExpired())
            break;
        QThread::msleep(500);
    }
    const QDateTime now = QDateTime::currentDateTime();
    out() << "New rows of log_work (" << r.rows().size() << "):" << Qt::endl;
    for (const QString &line : demo::Report::describe(r.rows()))
        out() << line << Qt::endl;
    out() << Qt::endl
          << "Stations of the map \"" << demo::mapName()
          << "\" as netwatch judged them:" << Qt::endl;
    for (const QString &line : demo::Report::describe(r.verdicts(now)))
        out() << line << Qt::endl;
    if (!r.allAsExpected(now)) {
        out() << "Not every station has the state the scenario gives it"
              << (r.monitoringOn() ? "." : ": netwatch has not switched monitoring of the map on.")
              << Qt::endl;
        return 3;
    }
    out() << "Every station has the state the scenario gives it." << Qt::endl;
    return 0;
}

// The version after `version`: its last number one up ("1.4" gives "1.5"; a last part that is
// no number counts as 0), ".1" added when it has no point.
QString nextVersion(const QString &version)
{
    const int point = version.lastIndexOf(QLatin1Char('.'));
    if (point < 0)
        return version + QStringLiteral(".1");
    bool number = false;
    const qulonglong last = version.mid(point + 1).toULongLong(&number);
    return version.left(point + 1) + QString::number(number ? last + 1 : 1);
}

int offer(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("offer takes the name of one row of programms"));
    const QString name = arguments.at(1);
    QString error;
    QSqlDatabase db;
    if (!openInstalled(db, &error))
        return fail(error);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT vers FROM programms WHERE name_prog = ?"));
    q.addBindValue(name);
    if (!q.exec())
        return fail(QStringLiteral("cannot read the version of %1: %2")
                        .arg(name, q.lastError().databaseText()));
    if (!q.next())
        return fail(QStringLiteral("programms holds no row %1").arg(name));
    const QString installed = q.value(0).toString();
    const QString offered = nextVersion(installed);
    q.prepare(QStringLiteral("UPDATE programms SET vers = ? WHERE name_prog = ?"));
    q.addBindValue(offered);
    q.addBindValue(name);
    if (!q.exec() || q.numRowsAffected() != 1)
        return fail(QStringLiteral("cannot offer %1 version %2: %3")
                        .arg(name, offered, q.lastError().databaseText()));
    out() << offered << ' ' << installed << Qt::endl;
    return 0;
}

int screenshot(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("screenshot takes one file name"));
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return fail(QStringLiteral("no screen on display %1").arg(qEnvironmentVariable("DISPLAY")));
    const QPixmap shot = screen->grabWindow(0);
    QSaveFile file(arguments.at(1));
    if (shot.isNull() || !file.open(QIODevice::WriteOnly) || !shot.save(&file, "PNG") ||
        !file.commit())
        return fail(QStringLiteral("cannot save the screen to %1").arg(arguments.at(1)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // Only the screenshot needs the X display; the rest draws into images and must run
    // without one.
    if (command == "screenshot") {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return fail(QStringLiteral("screenshot needs DISPLAY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Widgets for the suite's database code, which reports a lost server in a box.
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeAt(1 < arguments.size() ? 1 : 0);

    if (command == "load")
        return load(arguments);
    if (command == "scenario") {
        if (arguments.size() != 2)
            return fail(QStringLiteral("scenario takes one file name"));
        return writeFile(arguments.at(1), demo::scenarioJson());
    }
    if (command == "repeater") {
        if (arguments.size() != 2)
            return fail(QStringLiteral("repeater takes one file name"));
        return writeFile(arguments.at(1), demo::repeaterConfiguration());
    }
    if (command == "mark")
        return mark();
    if (command == "report")
        return report(arguments);
    if (command == "screenshot")
        return screenshot(arguments);
    if (command == "offer")
        return offer(arguments);
    return fail(QStringLiteral("usage: demodata load|scenario|repeater|mark|report|screenshot|"
                               "offer ... (see the head of sim/demo/main.cpp)"));
}
