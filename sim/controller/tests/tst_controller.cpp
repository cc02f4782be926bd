#include "BuildPaths.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The trap-service tool's stand-in, called through a link in a folder of the test's own, as the
// service scripts call it in an installation folder.
class TestController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Call
    {
        int exitCode;
        QByteArray err;
    };

    Call call(const QStringList &args)
    {
        QProcess p;
        p.start(m_dir.filePath(QStringLiteral("controller")), args);
        if (!p.waitForFinished(10000))
            return {-1, "did not finish"};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardError()};
    }

    QByteArray file(const char *name) const
    {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(QStringLiteral("controller.log")));
        QFile::remove(m_dir.filePath(QStringLiteral("controller.state")));
        QFile::remove(m_dir.filePath(QStringLiteral("controller")));
        QVERIFY(QFile::link(BuildPaths::built(QStringLiteral(CONTROLLER_BIN)),
                            m_dir.filePath(QStringLiteral("controller"))));
    }

    // The service's life through the four command lines; the log keeps every call in order.
    void lifeOfTheService()
    {
        const struct
        {
            QStringList args;
            const char *state;
        } steps[] = {
            {{"-i", "trapcourier"}, "installed=1\nrunning=0\n"},
            {{"courierd", "-s"}, "installed=1\nrunning=1\n"},
            {{"courierd", "-t"}, "installed=1\nrunning=0\n"},
            {{"courierd", "-s"}, "installed=1\nrunning=1\n"},
            {{"courierd", "-u"}, "installed=0\nrunning=0\n"},
        };
        for (const auto &s : steps) {
            const Call c = call(s.args);
            QCOMPARE(c.exitCode, 0);
            QCOMPARE(c.err, QByteArray());
            QCOMPARE(file("controller.state"), QByteArray(s.state));
        }
        QCOMPARE(file("controller.log"), QByteArray("-i trapcourier\ncourierd -s\ncourierd -t\n"
                                                    "courierd -s\ncourierd -u\n"));
    }

    void unknownCommands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("other service") << QStringList{"otherd", "-s"};
        QTest::newRow("other switch") << QStringList{"courierd", "-x"};
        QTest::newRow("other program") << QStringList{"-i", "other"};
        QTest::newRow("one too many") << QStringList{"courierd", "-s", "now"};
    }

    // Exit 2 with a line on stderr; the call is logged, the state stays.
    void unknownCommands()
    {
        QFETCH(QStringList, args);
        QCOMPARE(call({"-i", "trapcourier"}).exitCode, 0);
        const Call c = call(args);
        QCOMPARE(c.exitCode, 2);
        QVERIFY2(c.err.startsWith("controller: unknown command") && c.err.endsWith('\n'),
                 c.err.constData());
        QCOMPARE(c.err.count('\n'), 1);
        QCOMPARE(file("controller.state"), QByteArray("installed=1\nrunning=0\n"));
        QCOMPARE(file("controller.log"),
                 "-i trapcourier\n" + args.join(QLatin1Char(' ')).toUtf8() + '\n');
    }
};

QTEST_GUILESS_MAIN(TestController)
#include "tst_controller.moc"
