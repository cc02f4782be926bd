// freshen's update run replacing one program of 20 MB: the time from the start of the run to its
// end text, and the process's peak memory before and after, on a server of the bench's own
// (zelkondb, a user, the row in `programms`), with the installed file running meanwhile.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/freshen-replace/bench_freshen_replace
#include "MainWindow.h"

#include "platform/Registry.h"

#include "StartupFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <cstdio>
#include <sys/resource.h>

namespace {
constexpr int Size = 20 * 1024 * 1024;
constexpr int Rounds = 3;

long peakKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchfreshen"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error) || !f.reset(&error)) {
        std::fprintf(stderr, "bench_freshen_replace: %s\n", qPrintable(error));
        return 1;
    }
    const QString password = QStringLiteral("Bench-pass 20");
    const QString login = f.addUser(password, 0, 1);
    QByteArray program(Size, '\0');
    for (int i = 0; i < Size; ++i)
        program[i] = char(i * 13 + (i >> 11));
    if (login.isEmpty() || !f.addProgram(QStringLiteral("netwatch"), QStringLiteral("1"), program)) {
        std::fprintf(stderr, "bench_freshen_replace: the fixture could not be filled\n");
        return 1;
    }
    const long before = peakKb();
    qint64 total = 0;
    for (int round = 0; round < Rounds; ++round) {
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("netwatch"),
                           QStringLiteral("0"));
        MainWindow w;
        w.Set_Login(login);
        w.Set_Password(password);
        QEventLoop loop;
        QObject::connect(&w, &MainWindow::runEnded, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        w.show();
        loop.exec();
        total += timer.elapsed();
        if (f.readFile(QStringLiteral("netwatch")).size() != Size) {
            std::fprintf(stderr, "bench_freshen_replace: the program was not replaced\n");
            return 1;
        }
    }
    std::printf("freshen, one 20 MB program replaced: %.1f ms a run (%d runs)\n",
                double(total) / Rounds, Rounds);
    std::printf("peak memory: %ld KiB before the runs (fixture with the 20 MB row), %ld KiB "
                "after\n",
                before, peakKb());
    return 0;
}
