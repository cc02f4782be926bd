#include "platform/ServiceScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Whether a process still runs (a zombie waiting for its parent counts as ended).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}
} // namespace

class TestServiceScript : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    // Values reach the commands through the environment exactly as given, whatever sh would
    // make of them in a script's text.
    void valuesReachTheCommandUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\" `here`");
        QTest::newRow("command substitution") << QStringLiteral("$(touch injected) ${HOME}");
        QTest::newRow("separators") << QStringLiteral("a; touch injected && b | c & d");
        QTest::newRow("line feed") << QStringLiteral("first\ntouch injected\n");
        QTest::newRow("cyrillic and blanks") << QStringLiteral("Пароль с пробелами  ");
        QTest::newRow("backslashes") << QStringLiteral("C:\\trap\\ \\n \\\\");
    }

    void valuesReachTheCommandUnchanged()
    {
        QFETCH(QString, value);
        QFile::remove(path("injected"));
        const QString script = path("values.sh");
        const ServiceScript::Result r = ServiceScript::run(
            script, {QStringLiteral("printf '%s' \"$VALUE\" > \"$OUT\"")},
            {{QStringLiteral("VALUE"), value}, {QStringLiteral("OUT"), path("out")}});
        QCOMPARE(r.stage, ServiceScript::Result::Ran);
        QVERIFY(r.process.started);
        QVERIFY(!r.process.timedOut);
        QCOMPARE(r.process.exitCode, 0);
        QCOMPARE(QString::fromUtf8(readAll(path("out"))), value);
        QVERIFY(!QFile::exists(path("injected")));
        QVERIFY(!QFile::exists(script));
    }

    // The script's text holds the steps and the self-removal, and nothing of the values.
    void scriptText()
    {
        QCOMPARE(ServiceScript::text({QStringLiteral("\"$A\" courierd -t"), QStringLiteral("exit 3")}),
                 QByteArray("#!/bin/sh\n\"$A\" courierd -t\nexit 3\nrm -f -- \"$0\"\n"));
    }

    // The exit status of the script comes back; a script that ends before its last line is
    // removed by the helper, and the working directory is the one asked for.
    void exitStatusAndFolder()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("work")));
        const QString script = path("status.sh");
        const ServiceScript::Result r =
            ServiceScript::run(script, {QStringLiteral("pwd > \"$OUT\""), QStringLiteral("exit 7")},
                               {{QStringLiteral("OUT"), path("pwd")}}, 10000, path("work"));
        QCOMPARE(r.stage, ServiceScript::Result::Ran);
        QCOMPARE(r.process.exitCode, 7);
        QCOMPARE(readAll(path("pwd")).trimmed(), path("work").toUtf8());
        QVERIFY(!QFile::exists(script));
    }

    // A script that hangs is killed at its limit with what it started, and the file goes.
    void hangingScriptIsKilled()
    {
        const QString script = path("hang.sh");
        const ServiceScript::Result r = ServiceScript::run(
            script,
            {QStringLiteral("sleep 300 &"), QStringLiteral("echo $! > \"$PIDS\""),
             QStringLiteral("sleep 300")},
            {{QStringLiteral("PIDS"), path("pids")}}, 300);
        QCOMPARE(r.stage, ServiceScript::Result::Ran);
        QVERIFY(r.process.started);
        QVERIFY(r.process.timedOut);
        const qint64 child = readAll(path("pids")).trimmed().toLongLong();
        QVERIFY(child > 0);
        QTRY_VERIFY(!running(child));
        QVERIFY(!QFile::exists(script));
    }

    // A script that cannot be written runs nothing; the folder below a regular file stands for
    // one that cannot be written (tests run as root).
    void unwritableFolder()
    {
        QFile blocker(path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const ServiceScript::Result r = ServiceScript::run(
            path("blocker") + QStringLiteral("/x.sh"), {QStringLiteral("touch \"$OUT\"")},
            {{QStringLiteral("OUT"), path("ran")}});
        QCOMPARE(r.stage, ServiceScript::Result::OpenFailed);
        QVERIFY(!r.errorText.isEmpty());
        QVERIFY(!r.process.started);
        QVERIFY(!QFile::exists(path("ran")));
    }
};

QTEST_GUILESS_MAIN(TestServiceScript)
#include "tst_servicescript.moc"
