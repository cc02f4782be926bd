// 500 users through a `.ulist` file: the export, reading and checking the file, and the import
// (each user's account, grants and row) into an installation without them. It works in
// "zelkondb" of a server of its own (the fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/staffeditor-files/bench_staffeditor_files
#include "MainWindow.h"
#include "UserListFile.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {
const int Users = 500;

int fail(const char *what)
{
    std::fprintf(stderr, "bench_staffeditor_files: %s\n", what);
    return 1;
}

// Presses `button` with the next file dialog answered by `path`; returns the milliseconds the
// press took.
double press(MainWindow &w, const char *button, const QString &path)
{
    ModalAnswerer answerer;
    answerer.chooseFile(path);
    QElapsedTimer timer;
    timer.start();
    w.findChild<QPushButton *>(QLatin1String(button))->click();
    return timer.nsecsElapsed() / 1e6;
}

void waitForStart(MainWindow &w)
{
    auto *table = w.findChild<QTableWidget *>(QStringLiteral("tableUsr"));
    while (!table->horizontalHeaderItem(0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchfiles"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_staffeditor_files: %s\n", qPrintable(error));
        return 1;
    }
    QSqlQuery q(f.root());
    q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, post, date_change_password, "
                             "user_right, lastP) values (?,?,?,?,?,?)"));
    for (int i = 0; i < Users; ++i) {
        UserAccount u;
        for (int h = 0; h < 10; ++h)
            u.Add_Password(QStringLiteral("Пароль-%1-%2").arg(i).arg(h));
        q.addBindValue(QStringLiteral("fileuser%1").arg(i, 4, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Сотрудник %1").arg(i));
        q.addBindValue(QStringLiteral("Диспетчер"));
        q.addBindValue(QDateTime::currentDateTime());
        q.addBindValue(i % 10 == 0 ? 0xFFFFu : (1u << (i % 7)) | 1u);
        q.addBindValue(u.Get_History_Bytes());
        if (!q.exec())
            return fail("rvsusers could not be filled");
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("users.ulist"));
    double exported = 0;
    {
        MainWindow w;
        w.Set_Login(QStringLiteral("root"));
        w.Set_Password(TestDatabase::rootPassword());
        w.show();
        waitForStart(w);
        exported = press(w, "pushButton_4", path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail("no file was exported");
    const QByteArray bytes = file.readAll();
    QElapsedTimer timer;
    timer.start();
    QVector<UserListFile::Record> records;
    const bool decoded = UserListFile::decode(bytes, &records);
    const double checked = timer.nsecsElapsed() / 1e6;
    if (!decoded || records.size() != Users)
        return fail("the exported file does not read back");

    if (!q.exec(QStringLiteral("delete from rvsusers")))
        return fail("rvsusers could not be emptied");
    double imported = 0;
    {
        MainWindow w;
        w.Set_Login(QStringLiteral("root"));
        w.Set_Password(TestDatabase::rootPassword());
        w.show();
        waitForStart(w);
        imported = press(w, "pushButton_5", path);
    }
    std::printf("bench_staffeditor_files: %d users, file of %d bytes\n", Users, int(bytes.size()));
    std::printf("  export:                   %.1f ms\n", exported);
    std::printf("  reading and checking:     %.2f ms\n", checked);
    std::printf("  import:                   %.1f ms per user\n", imported / Users);
    return 0;
}
