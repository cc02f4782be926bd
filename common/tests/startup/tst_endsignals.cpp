// SIGTERM, SIGHUP and SIGINT end a program of the suite as its window's close does, without the
// question the close asks: the one shared call (EndSignals, made by ProgramStart), in a program
// of the test's own with a window whose close asks (testsupport/AskingWindow), also while a
// modal box is open over it and while its start-up still runs a dialog of its own. That every
// program of the suite goes through it, tst_programstart sees (its probe names the signals).
#include "startup/EndSignals.h"
#include "startup/ProgramStart.h"

#include "AskingWindow.h"

#include <QDialog>
#include <QProcess>
#include <QTimer>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

class TestEndSignals : public QObject
{
    Q_OBJECT
private slots:
    void endsAsClosed_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QByteArray>("said"); // besides "closed"
        const struct
        {
            int number;
            const char *name;
        } ending[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
        for (const auto &s : ending) {
            QTest::addRow("%s, the window", s.name) << s.number << "window" << QByteArray();
            QTest::addRow("%s, a box open over it", s.name)
                << s.number << "box" << QByteArray("box ended");
            QTest::addRow("%s, a dialog of the start-up", s.name)
                << s.number << "start" << QByteArray("dialog ended");
        }
    }
    void endsAsClosed()
    {
        QFETCH(int, signal);
        QFETCH(QString, state);
        QFETCH(QByteArray, said);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), state});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += child.readAllStandardOutput();
                return out.contains("ready") || child.state() == QProcess::NotRunning;
            },
            60000));
        QVERIFY2(out.contains("ready"), child.readAllStandardError().constData());
        ::kill(pid_t(child.processId()), signal);
        QVERIFY(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 60000));
        out += child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The window's close ran, without its question; what was open ended first.
        QVERIFY2(out.contains("closed\n"), out.constData());
        QVERIFY2(said.isEmpty() || out.contains(said), out.constData());
        QVERIFY2(out.endsWith("main ended\n"), out.constData());
    }
};

// The program: a window whose close asks; with "box" a modal box over it, with "start" a
// dialog of its start-up before the event loop of main() runs.
static int child(int argc, char **argv)
{
    const QByteArray state = argv[2];
    ProgramStart start(argc, argv);
    AskingWindow window;
    if (state == "start") {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [] { say("ready"); });
        dialog.exec();
        say("dialog ended");
    } else if (state == "box") {
        QTimer::singleShot(0, &window, [&window] {
            QTimer::singleShot(0, [] { say("ready"); });
            QMessageBox::warning(&window, QStringLiteral("Связь"), QStringLiteral("Нет связи"));
            say("box ended");
        });
    } else {
        QTimer::singleShot(0, &window, [] { say("ready"); });
    }
    const int code = start.exec(window);
    say("main ended");
    return code;
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QApplication app(argc, argv);
    TestEndSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endsignals.moc"
