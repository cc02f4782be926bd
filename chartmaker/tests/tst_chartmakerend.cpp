// A logout, a shutdown or a kill ends the map editor as its close does, without the question
// about unsaved edits: the edits go as at a logout, the program ends at once and its end row is
// written once. The program is this test's own executable started again with the map editor's
// window and start-up, against "zelkondb" on a server of the test's own.
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"

#include "eventlog/LogSpool.h"
#include "startup/ProgramStart.h"

#include "PerfRun.h"
#include "SignalEnd.h"
#include "StartupFixture.h"

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString password = QStringLiteral("Карты-pass 5");
const char *const ChildVariable = "TEST_CHARTMAKER_CHILD";
} // namespace

class TestChartmakerEnd : public StartupTestCase
{
    Q_OBJECT
public:
    TestChartmakerEnd() : StartupTestCase(QStringLiteral("chartmakerend"), StartupFixture::Zelkondb)
    {
    }

private:
    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        StartupTestCase::initTestCase();
        QVERIFY(m_tmp.isValid());
    }

    void unsavedEditsAskNothing_data() { SignalEnd::addRows("unsaved edits, "); }
    void unsavedEditsAskNothing()
    {
        QFETCH(int, signal);
        const QString login = f->addUser(password, 1u << 1, 3);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("ZELKON_REGISTRY"), f->registryPath());
        // The one-copy guard of the child keeps to this test.
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(f->location());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(), {login, password});
        QVERIFY(program.waitForStarted());
        QByteArray out;
        // What it printed tells below whether it got ready or ended.
        (void)QTest::qWaitFor(
            [&] {
                out += program.readAllStandardOutput();
                return out.contains("ready\n") || program.state() == QProcess::NotRunning;
            },
            60000);
        QVERIFY2(out.endsWith("ready\n"), out.constData());

        const qint64 ms = SignalEnd::endBy(program, signal);
        out += program.readAllStandardOutput();
        QVERIFY2(ms >= 0, out.constData());
        qInfo("ended %lld ms after the signal", ms);
        QVERIFY2(SignalEnd::endedBy(program, signal), SignalEnd::howEnded(program).constData());
        // No question stood in the way, and the close ran as the end of the window.
        QCOMPARE(QString::fromUtf8(out.mid(out.indexOf("ready\n") + 6)),
                 QStringLiteral("window ended\n"));
        // Within the end's one budget where nothing else runs; a loaded machine stretches it.
        if (perfRun())
            QVERIFY2(ms < SignalEnd::BoundMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        // Its end row is in the log, or kept on disk for the next program where the writer
        // had not sent it yet when the program ended; once either way (a row of a file whose key
        // the server holds is in the log already: the next program writes it no more). The kept
        // files go, so the next row starts without them.
        QSqlQuery keys(f->root());
        QVERIFY(keys.prepare(QStringLiteral("select count(*) from log_keys where run=? and serial=?")));
        const auto inLog = [&](const LogKey &key) {
            keys.addBindValue(key.run);
            keys.addBindValue(key.serial);
            return keys.exec() && keys.next() && keys.value(0).toInt() > 0;
        };
        int ends = 0;
        for (const QString &row : f->logRows())
            ends += row.section(QLatin1Char('|'), 3, 3) == QLatin1String("0x2");
        const QDir kept(LogSpool::folder());
        for (const QString &name :
             kept.entryList({QStringLiteral("events-*.spool")}, QDir::Files)) {
            QFile file(kept.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QString group, database, what;
            QVector<LogRow> rows;
            QVERIFY2(LogSpool::decode(file.readAll(), &group, &database, &rows, &what),
                     qPrintable(what));
            for (const LogRow &row : qAsConst(rows))
                ends += row.event == 0x2 && !inLog(row.key);
            QVERIFY(file.remove());
        }
        QCOMPARE(ends, 1);
    }
};

// The map editor as its own main() starts it; once started, a map is shown and one of its
// elements moved, and nothing is saved.
static int child(int argc, char **argv)
{
    ProgramStart start(argc, argv, ProgramStart::oneCopyOf(QStringLiteral("chartmaker")));
    if (start.ended())
        return start.exitCode();
    int code = 0;
    {
        MainWindow window;
        start.passLogin(window, ProgramStart::LoginAlone);
        SignalEnd::ShownWindows shown;
        QTimer started;
        QObject::connect(&started, &QTimer::timeout, &window, [&] {
            MainWindowTestAccess a(window);
            if (!a.scene())
                return;
            started.stop();
            a.stationTypes() = MemoryMap::stationTypes();
            std::unique_ptr<QRVSMap> map = MemoryMap::smallMap();
            // Every element of a known type: the map shows without a box.
            for (int i = 0; i < map->Stantion_Count(); ++i)
                map->Get_Stantion(i)->Set_Type(3);
            a.showMap(std::move(map));
            QGraphicsPixmapItem *icon = a.map().Get_Stantion(0)->Get_Pixmap_Item();
            icon->setPos(icon->pos() + QPointF(40, 25));
            SignalEnd::ShownWindows::say(QStringLiteral("ready"));
        });
        started.start(20);
        code = start.exec(window);
    }
    SignalEnd::ShownWindows::say(QStringLiteral("window ended"));
    return code;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return child(argc, argv);
    QApplication app(argc, argv);
    TestChartmakerEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chartmakerend.moc"
