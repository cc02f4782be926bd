// scripts/demo as the README shows it: every program of the suite started by one command
// against the demo network, headless, doing its main job against its simulator. The demo's
// database server must find its own port while another server holds 3306, so this test holds
// 3306 itself. It runs in a network namespace of its own: the level tools and relaysetup bind
// their fixed ports on every address, and their tests would otherwise take them from the demo's
// programs (or wait for it to end).

#include "BuildPaths.h"
#include "NetworkNamespace.h"
#include "TestAddresses.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

class TestDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTcpServer m_mariadbPort;

    QString run() const { return m_dir.filePath(QStringLiteral("run")); }

    // Runs scripts/demo with `arguments` as a person at a terminal without a display would:
    // standard output and error together in *output; the exit code, or -1 when it did not end.
    int demo(const QStringList &arguments, QString *output, int timeoutMs = 240000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("ZELKON_DEMO_DIR"), m_dir.path());
        env.insert(QStringLiteral("ZELKON_DEMO_BIN"), BuildPaths::buildRoot() + "/bin");
        env.insert(QStringLiteral("ZELKON_DEMO_BLOCK"), TestAddresses::block());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(BuildPaths::source(QStringLiteral("scripts/demo")), arguments);
        const bool ended = p.waitForFinished(timeoutMs);
        *output = QString::fromUtf8(p.readAll());
        if (!ended) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Why the screenshot of `program` does not show it; empty when it does. The driver names
    // the windows it saw on the screen when it saved it ("window X Y WIDTH HEIGHT TITLE"), after
    // the steps that wait for the program's work; each of them must be drawn in the picture,
    // not a flat area of one colour or a few (a blank or unpainted screen).
    QString shotFault(const QString &program) const
    {
        const QImage shot(run() + QLatin1Char('/') + program + QStringLiteral(".png"));
        if (shot.isNull())
            return QStringLiteral("no screenshot");
        QFile drive(run() + QLatin1Char('/') + program + QStringLiteral(".drive"));
        if (!drive.open(QIODevice::ReadOnly))
            return QStringLiteral("no log of the driver");
        int windows = 0;
        for (const QString &line : QString::fromUtf8(drive.readAll()).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() < 5 || f.first() != QLatin1String("window"))
                continue;
            ++windows;
            const QRect window =
                QRect(f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(), f.at(4).toInt()) &
                shot.rect();
            QSet<QRgb> colours;
            for (int y = window.top(); y <= window.bottom(); ++y)
                for (int x = window.left(); x <= window.right(); ++x)
                    colours.insert(shot.pixel(x, y));
            if (colours.size() < 16)
                return QStringLiteral("the window \"%1\" is %2 colours in the screenshot")
                    .arg(f.mid(5).join(QLatin1Char(' ')))
                    .arg(colours.size());
        }
        return windows > 0 ? QString() : QStringLiteral("the driver saw no window on the screen");
    }

    // The processes the demo keeps running (its pids file), alive or not.
    QStringList tracked() const
    {
        QFile f(run() + QStringLiteral("/pids"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList alive;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 2 && QFile::exists(QStringLiteral("/proc/") + parts.at(1)))
                alive << QString::fromUtf8(parts.at(0));
        }
        return alive;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // "Another MariaDB on 3306": whoever holds it, the demo must go elsewhere.
        m_mariadbPort.listen(QHostAddress::LocalHost, 3306);
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, 3306);
        QVERIFY2(probe.waitForConnected(5000), "nothing listens on 3306");
    }

    void unknownProgramListsTheNames()
    {
        QString out;
        QCOMPARE(demo({QStringLiteral("netwach")}, &out), 2);
        QVERIFY2(out.contains(QStringLiteral("no program \"netwach\"")), qPrintable(out));
        for (const char *name : {"netwatch", "stationsetup", "relaysetup", "keykeeper", "iftune"})
            QVERIFY2(out.contains(QLatin1String(name)), qPrintable(out));
        QVERIFY(tracked().isEmpty());
    }

    // Each program's main job against its peer, as the driver plays it, and its screenshot.
    void eachProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("evidence");
        QTest::newRow("netwatch") << "netwatch" << "station simulator received";
        QTest::newRow("paramwin") << "paramwin" << "station simulator received";
        QTest::newRow("stationsetup") << "stationsetup" << "station simulator received";
        QTest::newRow("chartmaker") << "chartmaker" << "steps played";
        QTest::newRow("journalview") << "journalview" << "steps played";
        QTest::newRow("staffeditor") << "staffeditor" << "steps played";
        QTest::newRow("syscontrol") << "syscontrol" << "steps played";
        QTest::newRow("noisetune") << "noisetune" << "station simulator received";
        QTest::newRow("iftune") << "iftune" << "station simulator received";
        QTest::newRow("powertrim") << "powertrim" << "power simulator received";
        QTest::newRow("relaysetup") << "relaysetup" << "repeater simulator received";
        QTest::newRow("consolesetup") << "consolesetup" << "console simulator received";
        QTest::newRow("keykeeper") << "keykeeper" << "console simulator received";
        QTest::newRow("consoleview") << "consoleview" << "console simulator received";
        QTest::newRow("freshen") << "freshen" << ".proto is version";
        QTest::newRow("hostpick") << "hostpick" << "stored iphost=127.0.0.1";
    }

    void eachProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, evidence);
        QString out;
        const int code = demo({program}, &out);
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY2(out.contains(program + QStringLiteral(" did its main job")), qPrintable(out));
        QVERIFY2(out.contains(evidence), qPrintable(out));
        const QString shotFault = this->shotFault(program);
        QVERIFY2(shotFault.isEmpty(), qPrintable(shotFault + QLatin1Char('\n') + out));
        // The database runs where the demo said, not on the port held above.
        QVERIFY2(!out.contains(QStringLiteral("on 127.0.0.1:3306")), qPrintable(out));
    }

    // A second start reuses the first: the same database, users and simulators.
    void secondStartReuses()
    {
        QString out;
        const QByteArray passwords = [this] {
            QFile f(run() + QStringLiteral("/passwords"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!passwords.isEmpty());
        QCOMPARE(QFile(run() + QStringLiteral("/passwords")).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QVERIFY2(demo({QStringLiteral("staffeditor")}, &out) == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("reusing the running demo database")), qPrintable(out));
        QFile f(run() + QStringLiteral("/passwords"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), passwords);
    }

    // A simulator that cannot bind: one line naming its address and port, nothing left running
    // (the database server that the demo started for it included).
    void simulatorThatCannotBind_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("simulator");
        QTest::addColumn<int>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("repeater") << "relaysetup" << "repeatersim" << 4 << 4000;
        QTest::newRow("station") << "paramwin" << "stationsim" << 2 << 161;
        QTest::newRow("console") << "consoleview" << "consolesim" << 8 << 17476;
    }

    void simulatorThatCannotBind()
    {
        QFETCH(QString, program);
        QFETCH(QString, simulator);
        QFETCH(int, host);
        QFETCH(int, port);
        QString out;
        QCOMPARE(demo({QStringLiteral("stop")}, &out), 0);
        QVERIFY(tracked().isEmpty());
        QUdpSocket holder;
        const QString address = TestAddresses::address(0, host);
        QVERIFY(holder.bind(QHostAddress(address), quint16(port)));
        QVERIFY(demo({program}, &out) != 0);
        const QString line = QStringLiteral("demo: %1 did not start: ").arg(simulator);
        QVERIFY2(out.contains(line) &&
                     out.contains(QStringLiteral("%1:%2").arg(address).arg(port)),
                 qPrintable(out));
        QCOMPARE(out.count(line), 1);
        QVERIFY2(tracked().isEmpty(), qPrintable(tracked().join(' ')));
        QProcess status;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_DB_DIR"), m_dir.filePath(QStringLiteral("localdb")));
        status.setProcessEnvironment(env);
        status.start(BuildPaths::source(QStringLiteral("scripts/localdb")), {"status"});
        QVERIFY(status.waitForFinished(30000));
        QVERIFY2(status.exitCode() != 0, "the demo's database server still runs");
    }

    void cleanupTestCase()
    {
        QString out;
        demo({QStringLiteral("stop")}, &out);
    }
};

ZELKON_NETNS_TEST_MAIN(QGuiApplication, TestDemo)
#include "tst_demo.moc"
