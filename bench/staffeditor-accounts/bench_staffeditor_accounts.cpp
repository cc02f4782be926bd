// 100 users created through the user editor's save (each account statement its own round trip,
// then the row), beside the same statements sent through the MariaDB client in one batch. It
// works in "zelkondb" of a server of its own (the fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/staffeditor-accounts/bench_staffeditor_accounts
#include "MainWindow.h"

#include "account/UserAccount.h"
#include "db/AccountStatements.h"

#include "StartupFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryFile>
#include <cstdio>

namespace {
const int Users = 100;

UserAccount user(const QString &login, uint mask)
{
    UserAccount u;
    u.Set_Login(login);
    u.Set_FIO(QStringLiteral("Сотрудник"));
    u.Set_Post(QStringLiteral("Диспетчер"));
    u.Add_Password(QStringLiteral("Bench'pass;%1").arg(login));
    u.Set_Rights_Mask(mask);
    return u;
}

uint maskOf(int i)
{
    return i % 10 == 0 ? 0xFFFFu : (1u << (i % 7)) | 1u;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchaccounts"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_staffeditor_accounts: %s\n", qPrintable(error));
        return 1;
    }

    MainWindow w;
    w.Set_Login(QStringLiteral("root"));
    w.Set_Password(TestDatabase::rootPassword());
    w.show();
    // The start-up runs in one piece once the event loop starts; it sets up the table first.
    auto *table = w.findChild<QTableWidget *>(QStringLiteral("tableUsr"));
    while (!table->horizontalHeaderItem(0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Users; ++i) {
        UserAccount u = user(QStringLiteral("benchsave%1").arg(i), maskOf(i));
        if (w.Save_User_Account(u, true) != 0) {
            std::fprintf(stderr, "bench_staffeditor_accounts: a save failed\n");
            return 1;
        }
    }
    const double saved = timer.nsecsElapsed() / 1e6 / Users;

    // The same account statements and rows as one script for the client.
    QSqlDatabase db = f.root();
    QString script;
    for (int i = 0; i < Users; ++i) {
        const QString login = QStringLiteral("benchbatch%1").arg(i);
        const UserAccount u = user(login, maskOf(i));
        QVector<AccountStatements::Group> groups{
            AccountStatements::createAccount(db, login, u.Get_Last_Password())};
        groups += AccountStatements::grantGroups(login, u);
        for (const AccountStatements::Group &g : groups) {
            for (const QString &s : g.statements)
                script += s + QStringLiteral(";\n");
        }
        script += QStringLiteral("insert into rvsusers (login_user,FIO,post,date_change_password,"
                                 "user_right) values ('%1','Сотрудник','Диспетчер',now(),%2);\n")
                      .arg(login)
                      .arg(u.Get_Rights_Mask());
    }
    QTemporaryFile file;
    if (!file.open() || file.write(script.toUtf8()) != script.toUtf8().size() || !file.flush()) {
        std::fprintf(stderr, "bench_staffeditor_accounts: the script could not be written\n");
        return 1;
    }
    timer.restart();
    if (!TestDatabase::runClient({QStringLiteral("--database=zelkondb")}, file.fileName(),
                                 &error)) {
        std::fprintf(stderr, "bench_staffeditor_accounts: mariadb: %s\n", qPrintable(error));
        return 1;
    }
    const double batch = timer.nsecsElapsed() / 1e6 / Users;

    std::printf("bench_staffeditor_accounts: %d users (every tenth an administrator)\n", Users);
    std::printf("  Save_User_Account:        %.2f ms per user\n", saved);
    std::printf("  mariadb client, one batch: %.2f ms per user\n", batch);
    return 0;
}
