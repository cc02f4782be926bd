#include "ConsoleQuery.h"
#include "map/StationAddress.h"
#include "ConsoleSimulator.h"
#include "FreshRegistry.h"
#include "LoopGapWatch.h"
#include "ModalAnswerer.h"
#include "NetworkNamespace.h"
#include "w_ps_stat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QTest>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

const QString kDescription = QStringLiteral(
    "Пульт диспетчера ПС-4: имитатор для проверки чтения длинного описания системы агентом");
const QStringList kPages{QStringLiteral("ПС-4 №17: исправен\r\n"),
                         QStringLiteral("Линия 1: в работе\r\n"),
                         QStringLiteral("Линия 2: свободна\r\n")};
// A query's own timers add up to a few seconds; a loaded machine may stretch them far beyond.
constexpr int kQueryEndsMs = 60000;
const QString kEchoLine =
    QStringLiteral("Ping\\(ICMP\\): ответ от 127\\.0\\.0\\.1: TTL=64, время (<1|[0-9]+) мс\\r\\n");

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// The agent ends with the test, also when the test crashes, so the namespace goes with them.
class AgentProcess : public QProcess
{
protected:
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

} // namespace

class TestConsoleView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FreshRegistry m_registry;
    AgentProcess m_snmpd;
    ConsoleSimulator *m_console = nullptr;

    static QSettings lastSettings()
    {
        return QSettings(QSettings::UserScope, QStringLiteral("Tarvel"),
                         QStringLiteral("consoleview"));
    }

    static QPushButton *getButton(w_ps_stat &w)
    {
        return w.findChild<QPushButton *>(QStringLiteral("pushButton_2"));
    }

    // What the operator types into the file name field of a file dialog (selectFile leaves a
    // focused field alone).
    static void typeFileName(QFileDialog *d, const QString &path)
    {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(path);
    }

    // A query from start to finish: the Get button goes grey and comes back.
    static void query(w_ps_stat &w, const QString &address)
    {
        auto *edit = w.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        edit->setText(address);
        QTest::mouseClick(getButton(w), Qt::LeftButton);
        QVERIFY(!getButton(w)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(getButton(w)->isEnabled(), kQueryEndsMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // No registry file: the community is the default one.
        m_registry.next();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());

        // A real SNMP agent on the console's address, reporting a description long enough
        // for the agent to use long-form BER lengths.
        QFile conf(m_dir.filePath(QStringLiteral("snmpd.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("agentaddress udp:127.0.0.1:161\n"
                   "rocommunity kestrel 127.0.0.1\n"
                   "rocommunity zelkon-readonly 127.0.0.1\n"
                   "sysdescr " +
                   kDescription.toUtf8() + "\n");
        conf.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), m_dir.path());
        env.insert(QStringLiteral("MIBS"), QString());
        m_snmpd.setProcessEnvironment(env);
        m_snmpd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_snmpd.start(QStringLiteral("/usr/sbin/snmpd"),
                      {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-c"),
                       conf.fileName(), QStringLiteral("-Lf"),
                       m_dir.filePath(QStringLiteral("snmpd.log"))});
        QVERIFY2(m_snmpd.waitForStarted(), "snmpd (package snmpd) is needed");
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QTRY_VERIFY_WITH_TIMEOUT(
            (probe.writeDatagram(ConsoleQuery::sysDescrRequest(1, 1, QStringLiteral("kestrel")),
                                 QHostAddress::LocalHost, 161),
             probe.waitForReadyRead(200)),
            15000);

        m_console = new ConsoleSimulator(this);
        QString error;
        QVERIFY2(m_console->listen(QHostAddress::LocalHost, ConsoleSimulator::kPort, &error),
                 qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_snmpd.terminate();
        m_snmpd.waitForFinished();
    }

    void init()
    {
        m_console->setPages(kPages);
        m_console->setSequenceOffset(0);
        m_console->setSilent(false);
        m_console->clearRequests();
        lastSettings().remove(QStringLiteral("LastIP"));
    }

    void stateAnswer_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("piece") << QByteArray("PS\xD3\x02"
                                             "abc\0xyz",
                                             10)
                               << 2 << true << QByteArray("abc");
        QTest::newRow("ended by the datagram") << QByteArray("PS\xD3\x02"
                                                             "abc")
                                               << 2 << true << QByteArray("abc");
        QTest::newRow("empty piece") << QByteArray("PS\xD3\x05\0", 5) << 5 << true << QByteArray();
        QTest::newRow("header only") << QByteArray("PS\xD3\x05") << 5 << true << QByteArray();
        QTest::newRow("sequence 255") << QByteArray("PS\xD3\xFF"
                                                    "z")
                                      << 255 << true << QByteArray("z");
        QTest::newRow("wrong sequence") << QByteArray("PS\xD3\x03"
                                                      "abc")
                                        << 2 << false << QByteArray();
        QTest::newRow("wrong kind") << QByteArray("PS\xD2\x02"
                                                  "abc")
                                    << 2 << false << QByteArray();
        QTest::newRow("wrong signature") << QByteArray("PX\xD3\x02"
                                                       "abc")
                                         << 2 << false << QByteArray();
        QTest::newRow("short") << QByteArray("PS\xD3") << 2 << false << QByteArray();
        QTest::newRow("longest text") << QByteArray("PS\xD3\x01") + QByteArray(2000, 'a') << 1
                                      << true << QByteArray(1536, 'a');
    }
    void stateAnswer()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, sequence);
        QFETCH(bool, counts);
        QFETCH(QByteArray, text);
        QByteArray piece("untouched");
        QCOMPARE(ConsoleQuery::readStateAnswer(datagram, quint8(sequence), &piece), counts);
        if (counts)
            QCOMPARE(piece, text);
    }

    void sysDescrRequest_data()
    {
        QTest::addColumn<QString>("community");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("default") << "kestrel"
                                 << hex("302802010104076b65737472656ca01a0202"
                                        "21fe"
                                        "020100020100300e300c"
                                        "06082b060102010101000500");
        QTest::newRow("set in the registry") << "zk-ro"
                                             << hex("302602010104057a6b2d726fa01a0202"
                                                    "21fe"
                                                    "020100020100300e300c"
                                                    "06082b060102010101000500");
    }
    void sysDescrRequest()
    {
        QFETCH(QString, community);
        QFETCH(QByteArray, request);
        QCOMPARE(ConsoleQuery::sysDescrRequest(0x21, 0xFE, community), request);
    }

    void sysDescrAnswer_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("community");
        // A GetResponse as an agent sends it, with a 2-byte request-id: the value at 42.
        const QByteArray head = hex("302f02010104076b65737472656ca22102020101020100020100"
                                    "3015301306082b06010201010100");
        QTest::newRow("agent") << head + hex("0405") + "Pult1" << true << QByteArray("Pult1")
                               << "kestrel";
        // The end of the OID at position p, the value at p + 9: found for p from 30 to 39.
        const auto at = [](int p, const QByteArray &value) {
            QByteArray d(p, '\x01');
            d[0] = '\x30';
            return d + hex("0601020101010004") + char(value.size()) + value;
        };
        QTest::newRow("value at 38") << at(29, "ok") << false << QByteArray() << "kestrel";
        QTest::newRow("value at 39") << at(30, "ok") << true << QByteArray("ok") << "kestrel";
        QTest::newRow("value at 48") << at(39, "ok") << true << QByteArray("ok") << "kestrel";
        QTest::newRow("value at 49") << at(40, "ok") << false << QByteArray() << "kestrel";
        QTest::newRow("zero byte ends it") << head + hex("0405") + QByteArray("ab\0cd", 5) << true
                                           << QByteArray("ab") << "kestrel";
        QTest::newRow("long form") << head + hex("048181") + QByteArray(129, 'x') << true
                                   << QByteArray(129, 'x') << "kestrel";
        QTest::newRow("length past the end")
            << head + hex("0410") + "short" << false << QByteArray() << "kestrel";
        QTest::newRow("long form past the end")
            << head + hex("0482ffff") + "x" << false << QByteArray() << "kestrel";
        QTest::newRow("cut inside the length")
            << head + hex("0482") << false << QByteArray() << "kestrel";
        QTest::newRow("not a sequence") << QByteArray("\x31") + head.mid(1) + hex("0401") + "a"
                                        << false << QByteArray() << "kestrel";
        QTest::newRow("other OID")
            << head.left(40) + hex("02") + hex("0401") + "a" << false << QByteArray() << "kestrel";
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << "kestrel";
        // An agent repeats a longer community: its answer's binding lies further on.
        const QByteArray longer = hex("3035020101040f7a656c6b6f6e2d726561646f6e6c79"
                                      "a221020201010201000201003015301306082b06010201010100");
        QTest::newRow("longer community")
            << longer + hex("0405") + "Pult2" << true << QByteArray("Pult2") << "zelkon-readonly";
        QTest::newRow("longer community, read as the default")
            << longer + hex("0405") + "Pult2" << false << QByteArray() << "kestrel";
    }
    void sysDescrAnswer()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, found);
        QFETCH(QByteArray, value);
        QFETCH(QString, community);
        QByteArray got;
        QCOMPARE(ConsoleQuery::readSysDescr(datagram, &got, community), found);
        if (found)
            QCOMPARE(got, value);
    }

    void echoLine_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("line");
        QTest::newRow("fast") << 0 << qint64(0)
                              << "Ping(ICMP): ответ от 10.1.2.3: TTL=61, время <1 мс\r\n";
        QTest::newRow("slow") << 0 << qint64(250)
                              << "Ping(ICMP): ответ от 10.1.2.3: TTL=61, время 250 мс\r\n";
        QTest::newRow("failed") << ETIMEDOUT << qint64(0) << "Ping(ICMP): неудачно (error:110)\r\n";
    }
    void echoLine()
    {
        QFETCH(int, error);
        QFETCH(qint64, ms);
        QFETCH(QString, line);
        IcmpEcho::Result r;
        r.error = error;
        r.from = QHostAddress("10.1.2.3").toIPv4Address();
        r.ttl = 61;
        r.roundTripMs = ms;
        QCOMPARE(ConsoleQuery::echoLine(r), line);
    }

    // The whole query against the simulator and the real agent: state pages first, then the
    // echo and the description.
    void queryShowsEverything()
    {
        // A page not answered within the window's 1 s ends the pages. The simulated console
        // answers on the test's own thread, so a machine that keeps that thread away for about
        // as long (seen as a pause of its event loop) ends them too: then the query proves
        // nothing and runs again in a new window.
        std::unique_ptr<w_ps_stat> window;
        for (int attempt = 1;; ++attempt) {
            m_console->clearRequests();
            LoopGapWatch pauses(20);
            window = std::make_unique<w_ps_stat>();
            window->Set_Start_IP(QStringLiteral("127.0.0.1"));
            window->show();
            QTRY_VERIFY_WITH_TIMEOUT(!getButton(*window)->isEnabled(), kQueryEndsMs);
            QTRY_VERIFY_WITH_TIMEOUT(getButton(*window)->isEnabled(), kQueryEndsMs);
            if (m_console->requests().size() == 4 || pauses.longestGap() < 500 || attempt == 10)
                break;
            qInfo("attempt %d: the pages ended after %d of them, the test's thread away for %lld "
                  "ms",
                  attempt, int(m_console->requests().size()), pauses.longestGap());
        }
        w_ps_stat &w = *window;
        QCOMPARE(m_console->requests(), (QList<int>{1, 2, 3, 4}));

        const QString pages = kPages.join(QString());
        const QString snmp =
            QStringLiteral("SNMP sysDescr=«") + kDescription + QStringLiteral("»\r\n");
        // The echo usually comes before the answer; a slow one (its thread kept from the
        // processor on a busy machine) is appended after it, also once the query has ended.
        const QRegularExpression whole(
            QStringLiteral("^(%1%2|%2%1)$").arg(kEchoLine, QRegularExpression::escape(snmp)));
        QString text, rest;
        const auto echoIn = [&] {
            text = w.shownText();
            rest = text.mid(pages.size() + 2);
            return text.startsWith(pages + QStringLiteral("\r\n")) &&
                   whole.match(rest).hasMatch();
        };
        (void)QTest::qWaitFor(echoIn, kQueryEndsMs);
        QVERIFY2(text.startsWith(pages + QStringLiteral("\r\n")), qPrintable(text));
        QVERIFY2(whole.match(rest).hasMatch(), qPrintable(rest));
        QCOMPARE(w.findChild<QPlainTextEdit *>()->toPlainText().remove(QLatin1Char('\r')),
                 QString(text).remove(QLatin1Char('\r')));
    }

    // An echo that comes after the description's answer but before the query has ended (its
    // state already idle, the button not yet back) goes after the description: it once went
    // above the blank line that ends the pages.
    void lateEchoGoesAfterTheDescription()
    {
        const QString late = QStringLiteral("Ping(ICMP): ответ от 127.0.0.1: TTL=64, время 56 мс\r\n");
        w_ps_stat w;
        w.show();
        w.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("127.0.0.1"));
        QTest::mouseClick(getButton(w), Qt::LeftButton);
        QVERIFY(w.state() != w_ps_stat::Idle);
        // The gap lasts a timer's 10 ms, which a loaded machine may spend elsewhere: the echo is
        // handed over from the query socket's own signal, right after the window has read the
        // description's answer (connected after the window's, so called after it).
        auto *socket = w.findChild<QUdpSocket *>();
        QVERIFY(socket);
        bool caught = false;
        connect(socket, &QUdpSocket::readyRead, this, [&] {
            if (caught || w.state() != w_ps_stat::Idle || getButton(w)->isEnabled())
                return;
            caught = true;
            QVERIFY(QMetaObject::invokeMethod(&w, "ping_Results", Qt::DirectConnection,
                                              Q_ARG(QString, late)));
        });
        QTRY_VERIFY_WITH_TIMEOUT(getButton(w)->isEnabled(), kQueryEndsMs);
        QVERIFY2(caught, "the description's answer never came");
        const QString text = w.shownText();
        const QString pages = kPages.join(QString());
        const QString snmp =
            QStringLiteral("SNMP sysDescr=«") + kDescription + QStringLiteral("»\r\n");
        QVERIFY2(text.startsWith(pages + QStringLiteral("\r\n")), qPrintable(text));
        QVERIFY2(text.indexOf(late) > text.indexOf(snmp), qPrintable(text));
    }

    // The request carries the community of the registry's first installation: the agent
    // answers the one it knows and ignores another.
    void communityFromRegistry_data()
    {
        QTest::addColumn<QString>("community");
        QTest::addColumn<QString>("tail");
        QTest::newRow("known to the agent")
            << "zelkon-readonly"
            << QStringLiteral("SNMP sysDescr=«") + kDescription + QStringLiteral("»\r\n");
        QTest::newRow("unknown to the agent") << "nosuch"
                                              << "SNMP: нет ответа\r\n";
    }
    void communityFromRegistry()
    {
        QFETCH(QString, community);
        QFETCH(QString, tail);
        QFile ini(m_registry.next());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Zelkon]\nSnmpCommunity=" + community.toUtf8() + "\n");
        ini.close();
        w_ps_stat w;
        w.show();
        query(w, QStringLiteral("127.0.0.1"));
        QVERIFY2(w.shownText().contains(tail), qPrintable(w.shownText()));
        m_registry.next();
    }

    // A console that answers nothing: no text of its own, the echo's failure and the SNMP
    // silence, after the state text's second and the agent's second.
    void silentConsole()
    {
        w_ps_stat w;
        w.show();
        QElapsedTimer clock;
        clock.start();
        query(w, QStringLiteral("10.99.0.1"));
        QVERIFY(clock.elapsed() >= 1800); // two 1000 ms timers, coarse
        QCOMPARE(w.shownText(), QStringLiteral("\r\nPing(ICMP): неудачно (error:%1)\r\n"
                                               "SNMP: нет ответа\r\n")
                                    .arg(ETIMEDOUT));
    }

    void wrongSequenceCountsAsSilence()
    {
        m_console->setSequenceOffset(1);
        w_ps_stat w;
        w.show();
        query(w, QStringLiteral("127.0.0.1"));
        QCOMPARE(m_console->requests(), QList<int>{1});
        QVERIFY2(w.shownText().startsWith(QStringLiteral("\r\nPing(ICMP)")),
                 qPrintable(w.shownText()));
        QVERIFY(w.shownText().contains(QStringLiteral("SNMP sysDescr=«")));
    }

    void startWithoutAddressWaits()
    {
        lastSettings().setValue(QStringLiteral("LastIP"), QStringLiteral("10.1.2.3"));
        w_ps_stat w;
        w.show();
        auto *edit = w.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        QCOMPARE(StationAddress::lenient(edit->text()).toString(), QStringLiteral("10.1.2.3"));
        QTest::qWait(100);
        QVERIFY(getButton(w)->isEnabled());
        QCOMPARE(w.state(), int(w_ps_stat::Idle));
        QVERIFY(m_console->requests().isEmpty());
    }

    void startAddressIsRemembered()
    {
        {
            w_ps_stat w;
            w.Set_Start_IP(QStringLiteral("10.99.1.2"));
            w.show();
            QTRY_VERIFY_WITH_TIMEOUT(!getButton(w)->isEnabled(), kQueryEndsMs);
        }
        QCOMPARE(lastSettings().value(QStringLiteral("LastIP")).toString(),
                 QStringLiteral("10.99.1.2"));
    }

    // A group above 255 is named when "Get" is pressed, nothing is asked, and the address kept
    // for the next start stays the one kept before (it was read as 10.1.2.255).
    void typedAddressAboveRangeIsNamed()
    {
        lastSettings().setValue(QStringLiteral("LastIP"), QStringLiteral("10.7.7.7"));
        {
            ModalAnswerer answerer;
            w_ps_stat w;
            w.show();
            auto *edit = w.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("10.1.2.300"));
            QTest::mouseClick(getButton(w), Qt::LeftButton);
            QVERIFY(answerer.waitHandled(1));
            QCOMPARE(answerer.boxes(), QStringList(QStringLiteral("ОШИБКА!|IP: 300 — больше 255")));
            QCOMPARE(w.state(), int(w_ps_stat::Idle));
            QVERIFY(m_console->requests().isEmpty());
        }
        QCOMPARE(lastSettings().value(QStringLiteral("LastIP")).toString(),
                 QStringLiteral("10.7.7.7"));
    }

    void noAddressIsRefused()
    {
        ModalAnswerer answerer;
        w_ps_stat w;
        w.show();
        w.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("0.0.0.0"));
        QTest::mouseClick(getButton(w), Qt::LeftButton);
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Введите IP адрес!"));
        QVERIFY(getButton(w)->isEnabled());
        QCOMPARE(w.state(), int(w_ps_stat::Idle));
    }

    void addressColour()
    {
        w_ps_stat w;
        w.show();
        auto *edit = w.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("10.1.2.300"));
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(255, 128, 128));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("10.1.2.30"));
        QVERIFY(edit->palette().color(QPalette::Base) != QColor(255, 128, 128));
    }

    void savedFileStartsWithByteOrderMark()
    {
        w_ps_stat w;
        w.show();
        query(w, QStringLiteral("127.0.0.1"));
        const QString path = m_dir.filePath(QStringLiteral("state.txt"));
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *dialog) {
            auto *d = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("Сохранение текста в файл"));
            typeFileName(d, path);
            static_cast<QDialog *>(d)->accept();
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_3")),
                          Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes.mid(3)), w.shownText());
    }

    void failedSaveIsReported()
    {
        w_ps_stat w;
        w.show();
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *dialog) {
            auto *d = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(d);
            // A file where a folder should be: nothing can be written below it.
            typeFileName(d, m_dir.filePath(QStringLiteral("snmpd.conf/state.txt")));
            static_cast<QDialog *>(d)->done(QDialog::Accepted);
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_3")),
                          Qt::LeftButton);
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("ОШИБКА!"));
        QVERIFY(answerer.seen().at(1).text.startsWith(QStringLiteral("Ошибка записи файла")));
    }
};

ZELKON_NETNS_TEST_MAIN(QApplication, TestConsoleView, "--silent", "10.99.0.0/16")

#include "tst_consoleview.moc"
