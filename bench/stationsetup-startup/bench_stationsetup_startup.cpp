// The configurator's start-up against a database of its own with 20 cached station types and a
// station list of 1000 rows: the time of its steps taken alone (the server probe, the login
// connection, reading the type files, the station list query) and of the whole start-up from
// showing the window to the filled station list.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/stationsetup-startup/bench_stationsetup_startup
#include "CommandLine.h"
#include "MainWindow.h"

#include <QMessageBox>

#include "db/WorkConnection.h"
#include "platform/Registry.h"
#include "startup/ServerProbe.h"
#include "startup/StationTypeCache.h"

#include "StartupFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>
#include <functional>

namespace {
const int Types = 20;
const int Stations = 1000;
const int Rounds = 5;
const QString Password = QStringLiteral("Bench-pass 1");

// Mean milliseconds of `Rounds` runs of `step`; negative when a run failed.
double mean(const std::function<bool()> &step)
{
    qint64 total = 0;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!step())
            return -1;
        total += timer.nsecsElapsed();
    }
    return total / 1e6 / Rounds;
}

// One whole start-up, from show() to the station list in its combo box.
bool startOnce(const QString &login)
{
    MainWindow w;
    CommandLine::apply(w, {login.toUtf8(), Password.toUtf8()});
    auto *names = w.findChild<QComboBox *>(QStringLiteral("comboNameRVS"));
    QElapsedTimer timer;
    timer.start();
    w.show();
    while (names->count() < Stations + 1) {
        if (timer.elapsed() > 60000 || !w.isVisible())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void print(const char *what, double ms)
{
    std::printf("%-48s %9.1f ms\n", what, ms);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchsetup"));
    QString error;
    if (!f.setUp(&error) || !f.reset(&error)) {
        std::fprintf(stderr, "bench_stationsetup_startup: %s\n", qPrintable(error));
        return 1;
    }
    const QString login = f.addUser(Password, 1u << 4, 3);
    // Station list switched on.
    Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("ConfP"),
                       QString::number(5 | (3 << 12) | (1 << 16)));
    for (int i = 0; i < Types; ++i) {
        StationPrototype type;
        type.Set_Type_Number(100 + i);
        type.Set_Name(QStringLiteral("Тип %1").arg(i));
        for (int p = 0; p < 50; ++p) {
            OIDPrototipe param;
            param.Set_OID(QStringLiteral("1.3.6.1.4.1.99.%1.%2.0").arg(i).arg(p));
            param.Set_Key(255);
            param.Set_Type(2);
            type.Add_Parameter(param);
        }
        QFile out(QDir(f.location()).filePath(QStringLiteral("B_P_%1.proto").arg(i)));
        const QByteArray bytes = StartupFixture::protoFile({type});
        if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "bench_stationsetup_startup: the type files could not be written\n");
            return 1;
        }
    }
    QSqlQuery q(f.root());
    q.exec(QStringLiteral("delete from station"));
    q.prepare(QStringLiteral("insert into station (namest, idtypest, ip1) values (?, ?, ?)"));
    for (int i = 0; i < Stations; ++i) {
        q.addBindValue(QStringLiteral("Станция %1").arg(i));
        q.addBindValue(100 + i % Types);
        q.addBindValue(quint32(0x0A000000u + quint32(i)));
        if (!q.exec()) {
            std::fprintf(stderr, "bench_stationsetup_startup: the station list could not be filled\n");
            return 1;
        }
    }

    const QString host = TestDatabase::host();
    const QString database = f.databaseName();
    const double probe =
        mean([&] { return ServerProbe::probe(host, database, QStringLiteral("Zelkon")); });
    const double connect = mean([&] {
        WorkConnection connection(nullptr);
        connection.configure(host, database, login, Password);
        return connection.open();
    });
    const double types = mean([&] {
        QVector<StationPrototype> loaded;
        StationTypeCache::load(f.location(), loaded);
        return loaded.size() == Types;
    });
    const double list = mean([&] {
        QSqlQuery rows(f.root());
        if (!rows.exec(QStringLiteral("select namest,idtypest,ip1 from station")))
            return false;
        int n = 0;
        while (rows.next())
            ++n;
        return n == Stations;
    });
    const double whole = mean([&] { return startOnce(login); });
    if (probe < 0 || connect < 0 || types < 0 || list < 0 || whole < 0) {
        std::fprintf(stderr, "bench_stationsetup_startup: a step did not finish\n");
        return 1;
    }
    std::printf("bench_stationsetup_startup: %d station types of 50 parameters, %d stations, "
                "mean of %d runs\n",
                Types, Stations, Rounds);
    print("server probe as logger", probe);
    print("login connection", connect);
    print("reading the station-type files", types);
    print("station list query", list);
    print("whole start-up to the filled station list", whole);
    return 0;
}
