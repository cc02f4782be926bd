#include "BuildPaths.h"
#include "platform/InstallPaths.h"
#include "platform/ProcessRunner.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
// Parses argdump's "<length> <bytes>" records back into the arguments it received.
QStringList parseDump(const QByteArray &out)
{
    QStringList args;
    int i = 0;
    while (i < out.size()) {
        const int blank = out.indexOf(' ', i);
        if (blank < 0)
            break;
        const int len = out.mid(i, blank - i).toInt();
        args << QString::fromUtf8(out.mid(blank + 1, len));
        i = blank + 1 + len;
    }
    return args;
}

bool processAlive(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}
} // namespace

class TestProcessRunner : public QObject
{
    Q_OBJECT
private slots:
    void argumentsArriveUnchanged()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath("shell-ran");
        const QStringList args{
            "two words", "\"quoted\" and 'single'", "a;touch " + marker, "$(touch " + marker + ")",
            "`touch " + marker + "`", "line1\nline2", "", "Станция №5", "back\\slash", "*", "<ip>"};
        const ProcessResult r =
            ProcessRunner::run(BuildPaths::built(QStringLiteral(ARGDUMP)), args, 10000);
        QVERIFY(r.started);
        QVERIFY(!r.timedOut);
        QCOMPARE(r.exitCode, args.size());
        QCOMPARE(parseDump(r.standardOutput), args);
        QVERIFY2(!QFile::exists(marker), "an argument went through a shell");
    }

    void missingProgramIsReported()
    {
        const ProcessResult r = ProcessRunner::run("/nonexistent/program", {}, 1000);
        QVERIFY(!r.started);
        QVERIFY(!r.errorText.isEmpty());
    }

    void programIsKilledAtItsTimeOutWithWhatItStarted()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("child.pid");
        QElapsedTimer t;
        t.start();
        // The script starts a child of its own; the time-out must end both.
        const ProcessResult r = ProcessRunner::run(
            "/bin/sh", {"-c", "sleep 60 & echo $! > \"$1\"; wait", "sh", pidFile}, 500);
        QVERIFY(r.started);
        QVERIFY(r.timedOut);
        QVERIFY(!r.crashed);
        QVERIFY(t.elapsed() < 10000);
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const qint64 child = f.readAll().trimmed().toLongLong();
        QVERIFY(child > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), 5000);
    }

    void exitCodeAndOutputOfAFinishedProgram()
    {
        const ProcessResult r =
            ProcessRunner::run("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, 10000);
        QVERIFY(r.started);
        QVERIFY(!r.timedOut);
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.standardOutput, QByteArray("out\n"));
        QCOMPARE(r.standardError, QByteArray("err\n"));
    }

    void detachedProgramRunsOnItsOwn()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath("detached");
        qint64 pid = 0;
        QVERIFY(ProcessRunner::startDetached("/bin/sh", {"-c", "echo \"$1\" > \"$2\"", "sh",
                                                         "a b; c", out},
                                             dir.path(), &pid));
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out) && QFileInfo(out).size() > 0, 5000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a b; c\n"));
        QVERIFY(!ProcessRunner::startDetached("/nonexistent/program", {}));
    }

    void templateSplitsBeforeSubstituting_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << "tool <ip> <login>" << "oper"
                               << QStringList{"tool", "10.0.0.5", "oper"};
        QTest::newRow("value with blanks and shell text")
            << "tool -a <ip> -u <login>" << "x; rm -rf / $(id)"
            << QStringList{"tool", "-a", "10.0.0.5", "-u", "x; rm -rf / $(id)"};
        QTest::newRow("placeholder inside an argument")
            << "tool --target=<ip>:161" << "o" << QStringList{"tool", "--target=10.0.0.5:161"};
        QTest::newRow("quoted group") << "tool \"a b\" <login>" << "o"
                                      << QStringList{"tool", "a b", "o"};
        QTest::newRow("value holding a placeholder is not expanded again")
            << "tool <login>" << "<ip>" << QStringList{"tool", "<ip>"};
    }

    void templateSplitsBeforeSubstituting()
    {
        QFETCH(QString, tmpl);
        QFETCH(QString, login);
        QFETCH(QStringList, expected);
        const QMap<QString, QString> subs{{"<ip>", "10.0.0.5"}, {"<login>", login}};
        QCOMPARE(ProcessRunner::splitTemplate(tmpl, subs), expected);
    }

    void installationPaths_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("suffix dropped") << "/opt/zelkon" << "freshen.exe" << "/opt/zelkon/freshen";
        QTest::newRow("leading slash") << "/opt/zelkon" << "/stationsetup.exe"
                                       << "/opt/zelkon/stationsetup";
        QTest::newRow("trailing slash") << "/opt/zelkon/" << "echosweep" << "/opt/zelkon/echosweep";
    }

    void installationPaths()
    {
        QFETCH(QString, location);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(InstallPaths::program(location, name), expected);
        QCOMPARE(InstallPaths::helpPage("/opt/zelkon"), QStringLiteral("/opt/zelkon/help/default.html"));
        QCOMPARE(InstallPaths::file("/opt/zelkon", "B_P_3.proto"), QStringLiteral("/opt/zelkon/B_P_3.proto"));
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_processrunner.moc"
