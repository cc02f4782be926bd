// Closing the monitor while events wait for the database server: the question says how many
// wait and why, no box of the work going on beside it covers it, the operator may wait for the
// server, and «Да» ends the program with its window, the events kept for the next program of
// the suite, which writes them with their own times. The server is a private one of this test.
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"

#include "BuildPaths.h"
#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "SignalEnd.h"
#include "eventlog/EventLogger.h"
#include "eventlog/LogSpool.h"
#include "account/SettingsWords.h"
#include "db/WorkConnection.h"
#include "platform/Registry.h"
#include "startup/StartupSequence.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <csignal>
#include <sys/stat.h>

namespace {

const QString kMap = QStringLiteral("Закрытие");

int visibleBoxes(const QString &title = QString())
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        n += qobject_cast<QMessageBox *>(w) && w->isVisible() &&
             (title.isEmpty() || w->windowTitle() == title);
    }
    return n;
}

void closeBoxes()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            w->close();
    }
    QCoreApplication::processEvents();
}

// A real netwatch with the close driver (CloseDriverPlugin.cpp) in it.
class Monitor
{
public:
    QProcess process;
    QStringList lines; // what it printed

    bool start(const QString &login, const QString &password, const QString &tmp)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("QT_PLUGIN_PATH"),
                   BuildPaths::built(QStringLiteral(CLOSE_DRIVER_PLUGINS)));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("zelkonclosedriver"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(tmp);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setReadChannel(QProcess::StandardOutput);
        process.start(BuildPaths::built(QStringLiteral(NETWATCH_BIN)), {login, password});
        return process.waitForStarted();
    }
    void send(const QString &command) { process.write(command.toUtf8() + '\n'); }
    // Waits for a line that starts with `prefix`; it is returned, or an empty text.
    QString await(const QString &prefix, int timeoutMs = 60000)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                while (process.canReadLine())
                    lines << QString::fromUtf8(process.readLine()).trimmed();
                for (const QString &line : qAsConst(lines)) {
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                }
                return process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        if (found.isEmpty())
            qWarning("no line \"%s...\" among: %s", qPrintable(prefix),
                     qPrintable(lines.join(QLatin1String(" // "))));
        lines.removeOne(found);
        return found;
    }
    ~Monitor()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

} // namespace

class TestNetwatchClose : public QObject
{
    Q_OBJECT

private:
    PrivateServer m_server;
    std::unique_ptr<MapFixture> m_f;
    QTemporaryDir m_tmp;

    bool serverRunning(QString *error)
    {
        if (m_server.pid() > 0)
            return true;
        // The fixture's connection went with the server.
        m_f->root().close();
        return m_server.start(error);
    }

    // A started window with the map open and no station on it.
    bool openWindow(MainWindow &w)
    {
        MainWindowTestAccess a(w);
        if (!m_f->prepare(w))
            return false;
        a.settings().lastMap = kMap;
        a.settings().openLastMap = false;
        a.settings().openLastMapOnce = true;
        a.settings().monitorOnOpen = false;
        w.on_MAP_Open_triggered();
        return a.mapOpen() && m_f->clearLog();
    }

    // Four events the server cannot take: monitoring switched on and off twice.
    bool fourEventsWait(MainWindow &w)
    {
        QString error;
        if (!m_server.stop(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        MainWindowTestAccess a(w);
        for (int i = 0; i < 4; ++i)
            a.chkMonitoring()->click();
        // Once the writer has tried, it knows why.
        return QTest::qWaitFor([] { return visibleBoxes(QStringLiteral("лог")) == 1; }, 30000) &&
               EventLogger::Get_Pending() == 4;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_f = std::make_unique<MapFixture>(QStringLiteral("netwatchclose"));
        QVERIFY2(m_f->setUp(&error), qPrintable(error));
        QVERIFY(m_f->addMap(kMap) > 0);
        QVERIFY(m_tmp.isValid());
    }

    // Whatever the case before left, the server runs and no rows wait. A case that failed
    // before its next program wrote what its first one kept leaves that file: it goes, or the
    // next program of the next case would write those rows too, and that case would fail for
    // the one before.
    void init()
    {
        QString error;
        QVERIFY2(serverRunning(&error), qPrintable(error));
        QVERIFY(EventLogger::Wait_Written(60000));
        closeBoxes();
        QDir spool(LogSpool::folder());
        for (const QString &left : spool.entryList({QStringLiteral("events-*.spool")}, QDir::Files)) {
            qInfo("removed %s, left by the case before", qPrintable(left));
            // This process's own writer may take up its file between the listing and here.
            QVERIFY(spool.remove(left) || !spool.exists(left));
        }
    }

    void cleanup() { closeBoxes(); }

    // The question names the events that wait and why the server does not take them (the
    // server's own words in its details); a box the work beside it opens meanwhile waits until
    // the operator has answered. Declined, the program goes on and the box appears.
    void questionNamesWhatWaits()
    {
        MainWindow w;
        QVERIFY(openWindow(w));
        QVERIFY(fourEventsWait(w));
        closeBoxes();

        MainWindowTestAccess a(w);
        QString detailed;
        int shownMeanwhile = -1;
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            QVERIFY(box);
            detailed = box->detailedText();
            // The working connection fails now: its box is held back, the question stays on top.
            a.startup()->connection()->reportFailure(
                QStringLiteral("Can't connect to server on '127.0.0.1' (111)"));
            QCoreApplication::processEvents();
            shownMeanwhile = visibleBoxes() - 1;
            box->button(QMessageBox::No)->click();
        });
        w.close();
        QVERIFY(answerer.waitHandled(1));
        const ModalAnswerer::Seen &seen = answerer.seen().first();
        QCOMPARE(seen.title, QStringLiteral("Подтверждение"));
        QCOMPARE(seen.text, QStringLiteral("Вы уверены что желаете закрыть приложение?"));
        QCOMPARE(seen.informative,
                 QStringLiteral("Ожидают записи в журнал событий: 4.\nПричина: сервер базы данных "
                                "недоступен.\nПри закрытии они будут сохранены и записаны при "
                                "следующем запуске программы комплекса."));
        QVERIFY2(detailed.contains(QStringLiteral("Can't connect")), qPrintable(detailed));
        QCOMPARE(shownMeanwhile, 0);

        // Declined: the window stays, and the box held back shows now.
        QVERIFY(w.isVisible());
        QTRY_COMPARE(visibleBoxes(QStringLiteral("Настройка соединения")), 1);
        QCOMPARE(EventLogger::Get_Pending(), 4);
    }

    // The log's box that is already open when the operator closes lies beside the question and
    // beside the box that waits for the log, never under them.
    void logBoxBesideTheQuestions()
    {
        MainWindow w;
        QVERIFY(openWindow(w));
        w.resize(600, 400);
        w.show();
        QVERIFY(fourEventsWait(w));
        MainWindowTestAccess a(w);
        QMessageBox *logBox = a.logger()->Get_Box();
        QVERIFY(logBox && logBox->isVisible());
        QRect question, waiting;
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *box) {
            question = box->frameGeometry();
            for (QAbstractButton *b : qobject_cast<QMessageBox *>(box)->buttons()) {
                if (b->text() == QStringLiteral("Дождаться записи"))
                    b->click();
            }
        });
        answerer.answerWith([&](QWidget *box) {
            waiting = box->frameGeometry();
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Cancel)->click();
        });
        w.close();
        QVERIFY(answerer.waitHandled(2, 30000));
        QVERIFY(w.isVisible());
        QVERIFY(logBox->isVisible());
        const QRect log = logBox->frameGeometry();
        const auto where = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QVERIFY2(!question.intersects(log), qPrintable(where(question) + " over " + where(log)));
        QVERIFY2(!waiting.intersects(log), qPrintable(where(waiting) + " over " + where(log)));
    }

    // The operator waits for the server: once it is back and the events are written, the
    // window closes by itself; nothing is kept for later.
    void closeAfterWaiting()
    {
        MainWindow w;
        QVERIFY(openWindow(w));
        QVERIFY(fourEventsWait(w));
        QString error;
        ModalAnswerer answerer;
        answerer.answerMessageBoxText(QStringLiteral("Дождаться записи"));
        answerer.answerWith([&](QWidget *) { QVERIFY2(serverRunning(&error), qPrintable(error)); });
        w.close();
        QVERIFY(answerer.waitHandled(2, 120000));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Ожидание записи событий журнала"));
        QVERIFY(answerer.seen().at(1).informative.startsWith(
            QStringLiteral("Ожидают записи в журнал событий: 4.")));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 60000);
        QCOMPARE(EventLogger::Get_Pending(), 0);
        QStringList events;
        for (const QString &row : m_f->logRows())
            events << row.section(QLatin1Char('|'), 3, 4);
        QCOMPARE(events, (QStringList{"0x107|1", "0x107|0", "0x107|1", "0x107|0"}));
    }

    // The real program: the server killed, four events, then «Выход» and «Да», or a logout's,
    // a shutdown's or a kill's signal, which asks nothing and ends the program at once: the
    // process ends right after, and the next program started writes the events that waited and
    // the end row, each once, in order, with their own times, and removes the file that kept
    // them.
    void closedProgramKeepsTheEvents_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("«Выход», «Да»") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void closedProgramKeepsTheEvents()
    {
        QFETCH(int, signal);
        QVERIFY(m_f->clearLog());
        // The program opens the map by itself.
        MonPWord monP;
        monP.autoOpenMap = true;
        QVERIFY(SettingsWords::writeRaw(SettingsWords::defaultGroup(),
                                        QString::fromLatin1(MonPWord::name), monP.encode()));
        Registry::setValue(SettingsWords::defaultGroup(), QStringLiteral("LastMap"), kMap);
        const QString tmp = m_tmp.path();

        Monitor first;
        QVERIFY(first.start(m_f->login(), MapFixture::password(), tmp));
        // Its map is open once the row says so.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QString &row : m_f->logRows()) {
                    if (row.contains(QLatin1String("|0x101|")))
                        return true;
                }
                return false;
            },
            60000));
        const QDateTime downAt = QDateTime::currentDateTime().addMSecs(-999);
        const qint64 pid = m_server.pid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); },
                                30000));
        for (int i = 0; i < 4; ++i) {
            first.send(QStringLiteral("click Мониторинг"));
            QVERIFY(!first.await(QStringLiteral("clicked ")).isEmpty());
        }
        // The writer has tried (its connection may have gone under a row, or not opened).
        QVERIFY(!first.await(QStringLiteral("shown|QMessageBox|лог|Ошибка ")).isEmpty());

        if (signal == 0) {
            first.send(QStringLiteral("answer Да"));
            first.send(QStringLiteral("close"));
            const QString question = first.await(QStringLiteral("shown|QMessageBox|Подтверждение|"));
            QElapsedTimer answered;
            answered.start();
            QVERIFY2(question.contains(QStringLiteral("|Ожидают записи в журнал событий: ")),
                     qPrintable(question));
            QVERIFY2(question.contains(QStringLiteral("Причина: сервер базы данных недоступен.")) ||
                         question.contains(QStringLiteral("Причина: соединение с сервером базы "
                                                          "данных потеряно.")),
                     qPrintable(question));
            QVERIFY2(question.contains(QRegularExpression(QStringLiteral("Can't connect|Lost "
                                                                         "connection|gone away"))),
                     qPrintable(question));
            // Nothing keeps the program once its window has gone; the old one stayed while the
            // log's boxes were open.
            QVERIFY(first.process.waitForFinished(30000));
            qInfo("the program ended %lld ms after the question was answered", answered.elapsed());
        } else {
            const qint64 ms = SignalEnd::endBy(first.process, signal);
            QVERIFY2(ms >= 0, "the program did not end");
            qInfo("the program ended %lld ms after the signal", ms);
            while (first.process.canReadLine())
                first.lines << QString::fromUtf8(first.process.readLine()).trimmed();
            for (const QString &line : qAsConst(first.lines))
                QVERIFY2(!line.startsWith(QLatin1String("shown|QMessageBox|Подтверждение")),
                         qPrintable(line));
            QVERIFY2(ms < SignalEnd::BoundMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        }
        const QDateTime endedAt = QDateTime::currentDateTime();
        const QString said = QString::fromUtf8(first.process.readAllStandardError());
        if (signal == 0) {
            QCOMPARE(first.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.process.exitCode(), 0);
            QVERIFY2(said.contains(QStringLiteral("они сохранены в ")), qPrintable(said));
        } else {
            // Killed by it; its rows stay in its own file, which nothing holds any more.
            QVERIFY2(SignalEnd::endedBy(first.process, signal),
                     SignalEnd::howEnded(first.process) + said.toUtf8());
            QCOMPARE(QDir(LogSpool::folder()).entryList({QStringLiteral("*.lock")}, QDir::Files),
                     QStringList());
        }
        const QStringList files =
            QDir(LogSpool::folder()).entryList({QStringLiteral("events-*.spool")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(LogSpool::folder() + '/' + files.first()).constData(), &st),
                 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);

        // The next program, with the server back.
        QString error;
        QVERIFY2(serverRunning(&error), qPrintable(error));
        Monitor next;
        QVERIFY(next.start(m_f->login(), MapFixture::password(), tmp));
        QStringList kept;
        const bool written = QTest::qWaitFor(
            [&] {
                kept.clear();
                for (const QString &row : m_f->logRows()) {
                    const QString event = row.section(QLatin1Char('|'), 3, 4);
                    if (event.startsWith(QLatin1String("0x107|")) || event == "0x002|0")
                        kept << event;
                }
                return kept.size() == 5;
            },
            60000);
        if (!written) {
            while (next.process.canReadLine())
                next.lines << QString::fromUtf8(next.process.readLine()).trimmed();
            QFAIL(qPrintable(
                QStringLiteral("the next program wrote %1 of the 5 rows kept: %2; the log: %3; "
                               "kept files: %4; it is %5 and printed: %6; on its error output: "
                               "%7")
                    .arg(kept.size())
                    .arg(kept.join(QLatin1Char(' ')), m_f->logRows().join(QLatin1String(" // ")),
                         QDir(LogSpool::folder())
                             .entryList({QStringLiteral("events-*.spool")}, QDir::Files)
                             .join(QLatin1Char(' ')),
                         next.process.state() == QProcess::NotRunning ? QStringLiteral("ended")
                                                                      : QStringLiteral("running"),
                         next.lines.join(QLatin1String(" // ")),
                         QString::fromUtf8(next.process.readAllStandardError()))));
        }
        QCOMPARE(kept, (QStringList{"0x107|1", "0x107|0", "0x107|1", "0x107|0", "0x002|0"}));
        // The file goes once the writer has seen its rows in, just after the server has them.
        QVERIFY(QTest::qWaitFor(
            [] {
                return QDir(LogSpool::folder())
                    .entryList({QStringLiteral("events-*.spool")})
                    .isEmpty();
            },
            60000));
        QSqlQuery q(m_f->root());
        QVERIFY(q.exec(QStringLiteral("select date_time_event from log_work "
                                      "where num_event in (263, 2) order by idlog_work")));
        QDateTime previous;
        while (q.next()) {
            const QDateTime at = q.value(0).toDateTime();
            QVERIFY2(at >= downAt && at <= endedAt, qPrintable(at.toString(Qt::ISODate)));
            QVERIFY(!previous.isValid() || at >= previous);
            previous = at;
        }
        next.send(QStringLiteral("answer Да"));
        next.send(QStringLiteral("close"));
        QVERIFY(next.process.waitForFinished(30000));
    }
};

// Each part of the test runs as a process of its own, beside the others: the events its
// programs keep for the next one go to a folder of that process alone, since every case removes
// what the case before left there (another part's waiting events among them, in a shared one).
int main(int argc, char *argv[])
{
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    if (!home.isEmpty())
        qputenv("XDG_DATA_HOME", home + "/part-" + QByteArray::number(QCoreApplication::applicationPid()));
    QTEST_MAIN_IMPL(TestNetwatchClose)
}
#include "tst_netwatchclose.moc"
