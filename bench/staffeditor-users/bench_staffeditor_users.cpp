// The user editor's table of 1000 users: time from showing the window (logged in as root) to
// the filled table, rows read with their histories, rights named and cells made. It works in
// "zelkondb" of a server of its own (the fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/staffeditor-users/bench_staffeditor_users
#include "MainWindow.h"

#include "StartupFixture.h"

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <cstdio>

namespace {
const int Users = 1000;
const int Rounds = 5;

// One start-up as root, from show() to the table's last row; -1 when it did not get there.
qint64 loadOnce()
{
    MainWindow w;
    w.Set_Login(QStringLiteral("root"));
    w.Set_Password(TestDatabase::rootPassword());
    auto *table = w.findChild<QTableWidget *>(QStringLiteral("tableUsr"));
    QElapsedTimer timer;
    timer.start();
    w.show();
    while (table->rowCount() < Users || !table->item(Users - 1, 4)) {
        if (timer.elapsed() > 60000 || !w.isVisible())
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return timer.nsecsElapsed();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchusers"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_staffeditor_users: %s\n", qPrintable(error));
        return 1;
    }
    QSqlQuery q(f.root());
    q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, post, date_change_password, "
                             "user_right, lastP) values (?,?,?,?,?,?)"));
    for (int i = 0; i < Users; ++i) {
        QByteArray history;
        QDataStream s(&history, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_15);
        s << qint32(10);
        for (int h = 0; h < 10; ++h)
            s << QStringLiteral("Пароль-%1-%2").arg(i).arg(h);
        q.addBindValue(QStringLiteral("user%1").arg(i, 5, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Сотрудник %1 Иванович").arg(i));
        q.addBindValue(QStringLiteral("Диспетчер участка %1").arg(i % 17));
        q.addBindValue(QDateTime::currentDateTime().addDays(-(i % 80)));
        q.addBindValue(i % 7 == 0 ? 0xFFFFu : uint(i % 128));
        q.addBindValue(history);
        if (!q.exec()) {
            std::fprintf(stderr, "bench_staffeditor_users: %s\n", qPrintable(q.lastError().text()));
            return 1;
        }
    }

    qint64 total = 0;
    for (int round = 0; round < Rounds; ++round) {
        const qint64 ns = loadOnce();
        if (ns < 0) {
            std::fprintf(stderr, "bench_staffeditor_users: the table was not filled\n");
            return 1;
        }
        total += ns;
    }
    std::printf("bench_staffeditor_users: %d users, mean of %d starts: %.1f ms from show() to "
                "the filled table\n",
                Users, Rounds, total / 1e6 / Rounds);
    return 0;
}
