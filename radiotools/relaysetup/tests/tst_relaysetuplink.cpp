#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "NetworkNamespace.h"
#include "RepeaterPacket.h"
#include "RepeaterSimulator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QSignalSpy>

namespace {
const QHostAddress kRepeater(QStringLiteral("10.77.0.2"));
const QHostAddress kOther(QStringLiteral("10.77.0.3"));

QString statusText(MainWindow &w)
{
    const QList<QLabel *> labels = w.statusBar()->findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

void click(MainWindow &w, const char *button)
{
    QTest::mouseClick(w.findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
}

QStringList boxes(const ModalAnswerer &answerer)
{
    QStringList seen;
    for (const ModalAnswerer::Seen &s : answerer.seen())
        seen << s.title + QStringLiteral(" / ") + s.text;
    return seen;
}

// The repeater's own address and a mask in the window, so that a write keeps it where it is.
void keepItsAddress(MainWindow &w)
{
    w.findChild<QLineEdit *>(QStringLiteral("e_IP"))->setText(kRepeater.toString());
    w.findChild<QLineEdit *>(QStringLiteral("e_Mask"))->setText(QStringLiteral("255.255.255.0"));
}
} // namespace

// relaysetup against the simulated repeater in the device namespace: both hold UDP port 4000.
class TestRelaysetupLink : public QObject
{
    Q_OBJECT

    RepeaterSimulator *m_sim = nullptr;
    FreshRegistry m_registry;

    // The window talking to the simulated repeater, after its first read has been answered.
    static bool readRepeater(MainWindow &w, ModalAnswerer &answerer)
    {
        if (!MainWindowTestAccess(w).startWithoutLog())
            return false;
        w.Set_Repiter_IP(kRepeater.toString());
        click(w, "b_Read");
        return answerer.waitHandled(1);
    }

private slots:
    void initTestCase() { QVERIFY(MainWindowTestAccess::useRegistry(m_registry)); }

    void init()
    {
        m_sim = new RepeaterSimulator(this);
        QString error;
        const qintptr fd =
            NetworkNamespace::deviceUdpSocket(kRepeater, RepeaterSimulator::kPort, &error);
        QVERIFY2(fd >= 0 && m_sim->adopt(fd, &error), qPrintable(error));
        const qintptr other =
            NetworkNamespace::deviceUdpSocket(kOther, RepeaterSimulator::kPort, &error);
        QVERIFY2(other >= 0 && m_sim->adoptForeign(other, &error), qPrintable(error));
        // A repeater holds the address it answers on, and a gateway in its subnet.
        m_sim->setAddress(8, kRepeater.toString());
        m_sim->setAddress(16, QStringLiteral("10.77.0.1"));
    }

    void cleanup() { delete m_sim; }

    void readFillsTheWindow()
    {
        MainWindow w;
        ModalAnswerer answerer;
        QVERIFY(readRepeater(w, answerer));
        QCOMPARE(boxes(answerer), QStringList{"Чтение конфигурации / Чтение прошло успешно"});
        QCOMPARE(m_sim->captured().size(), 1);
        QCOMPARE(m_sim->captured().first().bytes, QByteArray::fromHex("80880100"));
        QCOMPARE(m_sim->captured().first().port, quint16(4000));
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("e_IP"))->text(), m_sim->address(8));
        QCOMPARE(w.config().Get_Number(), quint16(m_sim->number(6, 2)));
        QCOMPARE(w.config().Get_Frec_In(), m_sim->number(25, 4));
        QCOMPARE(w.config().Change_Summary(), QString());
        QCOMPARE(statusText(w), QStringLiteral("Состояние: Готов"));
        MainWindowTestAccess access(w);
        QVERIFY(!access.reading());
        QVERIFY(!access.linkOpen());
        QCOMPARE(access.attemptCounter(), quint8(0));
    }

    void writeSendsTheRecord()
    {
        MainWindow w;
        ModalAnswerer answerer;
        QVERIFY(readRepeater(w, answerer));
        w.findChild<QSpinBox *>(QStringLiteral("s_PSh"))->setValue(12);
        QByteArray expected;
        w.Encoding_Packet(&expected);
        click(w, "b_Write");
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(boxes(answerer).last(),
                 QStringLiteral("Запись конфигурации / Запись прошла успешно"));
        QCOMPARE(m_sim->captured().size(), 2);
        const QByteArray sent = m_sim->captured().last().bytes;
        QCOMPARE(sent, expected);
        QCOMPARE(sent.size(), 52);
        QCOMPARE(sent.left(4), QByteArray::fromHex("80890100"));
        QCOMPARE(m_sim->number(34, 1), 12u);
        // The row names the address, the mask and the channel besides what was changed.
        QCOMPARE(w.changeSummary(),
                 QStringLiteral("IP: 10.77.0.2; Маска подсети: 255.255.0.0; Частота "
                                "приема: 151.2500 МГц; Частота передачи: 156.8000 МГц; ПШ: 12; "));
        QCOMPARE(w.config().Change_Summary(), QString());
        QCOMPARE(statusText(w), QStringLiteral("Состояние: Готов"));
    }

    // A write that moves the repeater to another address is asked about first, naming it;
    // "Нет" (the default, also Escape) sends nothing and leaves the window as it was, "Да"
    // sends it. An address written with leading zeros is the one it answers on: no question.
    void writeToAnotherAddressAsksFirst_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("another address")
            << "10.77.0.9"
            << QStringList{" - IP-адрес 10.77.0.9: репитер отвечает по адресу 10.77.0.2"};
        QTest::newRow("as it goes out") << "010.077.000.002" << QStringList();
    }

    void writeToAnotherAddressAsksFirst()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, named);
        MainWindow w;
        ModalAnswerer answerer;
        QVERIFY(readRepeater(w, answerer));
        answerer.clear();
        w.findChild<QLineEdit *>(QStringLiteral("e_IP"))->setText(address);
        const QString summary = w.config().Change_Summary();
        if (!named.isEmpty()) {
            QString defaultButton;
            answerer.answerWith([&defaultButton](QWidget *box) {
                auto *question = qobject_cast<QMessageBox *>(box);
                QVERIFY(question);
                defaultButton = question->defaultButton()->text();
                QTest::keyClick(question, Qt::Key_Escape);
            });
            click(w, "b_Write");
            QVERIFY(answerer.waitHandled(1));
            QCOMPARE(defaultButton, QStringLiteral("Нет"));
            QCOMPARE(boxes(answerer),
                     QStringList{QStringLiteral("Запись конфигурации / ВНИМАНИЕ!\nВы пытаетесь "
                                                "изменить важные параметры репитера "
                                                "(10.77.0.2):\n\n") +
                                 named.join('\n') +
                                 QStringLiteral("\n\nПосле записи репитер может перестать "
                                                "отвечать по сети.\nУверены, что хотите "
                                                "записать конфигурацию?")});
            QCOMPARE(m_sim->captured().size(), 1);
            QCOMPARE(statusText(w), QStringLiteral("Состояние: Готов"));
            QVERIFY(!MainWindowTestAccess(w).writing());
            QCOMPARE(w.config().Change_Summary(), summary);
            answerer.clear();
            answerer.answerMessageBoxText(QStringLiteral("Да"));
        }
        click(w, "b_Write");
        QVERIFY(answerer.waitHandled(named.isEmpty() ? 1 : 2));
        QCOMPARE(boxes(answerer).last(),
                 QStringLiteral("Запись конфигурации / Запись прошла успешно"));
        QCOMPARE(m_sim->captured().size(), 2);
        QCOMPARE(m_sim->captured().last().bytes.mid(8, 4), RepeaterPacket::addressBytes(address));
    }

    void silentRepeaterIsAskedAsOftenAsConfigured_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("read, 0 attempts") << 0 << 1 << "b_Read"
                                          << "Чтение конфигурации";
        QTest::newRow("read, 1 attempt") << 1 << 1 << "b_Read"
                                         << "Чтение конфигурации";
        QTest::newRow("read, 3 attempts") << 3 << 3 << "b_Read"
                                          << "Чтение конфигурации";
        QTest::newRow("write, 2 attempts") << 2 << 2 << "b_Write"
                                           << "Запись конфигурации";
    }

    void silentRepeaterIsAskedAsOftenAsConfigured()
    {
        QFETCH(int, attempts);
        QFETCH(int, sends);
        QFETCH(QString, button);
        QFETCH(QString, title);
        m_sim->setMode(RepeaterSimulator::Mode::Silent);
        MainWindow w;
        QVERIFY(MainWindowTestAccess(w).startWithoutLog());
        w.Set_Repiter_IP(kRepeater.toString());
        keepItsAddress(w);
        MainWindowTestAccess access(w);
        access.setLink(150, quint8(attempts));
        QList<QUdpSocket *> sockets;
        connect(m_sim, &RepeaterSimulator::requestReceived, this,
                [&] { sockets << access.socket(); });
        ModalAnswerer answerer;
        click(w, button.toLatin1().constData());
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(boxes(answerer), QStringList{title + " / Устройство не ответило вовремя"});
        QCOMPARE(m_sim->captured().size(), sends);
        for (const RepeaterSimulator::Capture &c : m_sim->captured())
            QCOMPARE(c.port, quint16(4000));
        QCOMPARE(QSet<QUdpSocket *>(sockets.begin(), sockets.end()).size(), sends);
        QCOMPARE(statusText(w), QStringLiteral("Состояние: Готов"));
        QCOMPARE(w.outgoingPacket(), QByteArray());
        QCOMPARE(access.attemptCounter(), quint8(0));
    }

    // Wrong kind, short, or from another address: nothing is taken, and the exchange runs on to
    // its give-up.
    void foreignAndDamagedAnswersAreIgnored_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("wrong kind") << int(RepeaterSimulator::Mode::WrongKind);
        QTest::newRow("short") << int(RepeaterSimulator::Mode::Short);
        QTest::newRow("another address") << int(RepeaterSimulator::Mode::Foreign);
    }

    void foreignAndDamagedAnswersAreIgnored()
    {
        QFETCH(int, mode);
        m_sim->setMode(RepeaterSimulator::Mode(mode));
        MainWindow w;
        QVERIFY(MainWindowTestAccess(w).startWithoutLog());
        w.Set_Repiter_IP(kRepeater.toString());
        MainWindowTestAccess(w).setLink(300, 2);
        const QByteArray before = [&] {
            QByteArray b;
            w.Encoding_Packet(&b);
            return b;
        }();
        ModalAnswerer answerer;
        click(w, "b_Read");
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(boxes(answerer),
                 QStringList{"Чтение конфигурации / Устройство не ответило вовремя"});
        QCOMPARE(m_sim->answersSent(), 2);
        QByteArray after;
        w.Encoding_Packet(&after);
        QCOMPARE(after, before);
        QCOMPARE(w.packetId(), quint16(1));
    }

    // Answered on the second attempt: one success box, and the late answer to the second send
    // finds the exchange over. The first send's answer comes halfway through the second
    // attempt, a whole attempt before the third: a machine that holds the test's thread for a
    // third of a second (the suite beside it) does not move it past the last attempt.
    void lateAnswerEndsTheExchangeOnce()
    {
        m_sim->setMode(RepeaterSimulator::Mode::Late);
        m_sim->setLateDelay(1500);
        MainWindow w;
        QVERIFY(MainWindowTestAccess(w).startWithoutLog());
        w.Set_Repiter_IP(kRepeater.toString());
        MainWindowTestAccess access(w);
        access.setLink(1000, 3);
        ModalAnswerer answerer;
        QSignalSpy answers(m_sim, &RepeaterSimulator::answered);
        click(w, "b_Read");
        QVERIFY(answerer.waitHandled(1, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(boxes(answerer), QStringList{"Чтение конфигурации / Чтение прошло успешно"});
        QCOMPARE(m_sim->captured().size(), 2);
        QCOMPARE(access.attemptCounter(), quint8(0));
        QVERIFY(!access.linkOpen());
    }

    // A button pressed during an exchange starts a fresh count of its own.
    void newExchangeGetsItsOwnAttempts()
    {
        m_sim->setMode(RepeaterSimulator::Mode::Silent);
        MainWindow w;
        QVERIFY(MainWindowTestAccess(w).startWithoutLog());
        w.Set_Repiter_IP(kRepeater.toString());
        keepItsAddress(w);
        MainWindowTestAccess(w).setLink(200, 3);
        QSignalSpy requests(m_sim, &RepeaterSimulator::requestReceived);
        ModalAnswerer answerer;
        click(w, "b_Read");
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 2, 10000);
        click(w, "b_Write");
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(boxes(answerer),
                 QStringList{"Запись конфигурации / Устройство не ответило вовремя"});
        QCOMPARE(m_sim->captured().size(), 5);
        QCOMPARE(m_sim->captured().at(1).bytes.size(), 4);
        for (int i = 2; i < 5; ++i)
            QCOMPARE(m_sim->captured().at(i).bytes.size(), 52);
    }

    void manyResendsLeaveOneSocket()
    {
        m_sim->setMode(RepeaterSimulator::Mode::Silent);
        MainWindow w;
        QVERIFY(MainWindowTestAccess(w).startWithoutLog());
        w.Set_Repiter_IP(kRepeater.toString());
        MainWindowTestAccess(w).setLink(10, 15);
        ModalAnswerer answerer;
        for (int round = 0; round < 4; ++round) {
            click(w, "b_Read");
            QVERIFY(answerer.waitHandled(round + 1, 10000));
        }
        QCOMPARE(m_sim->captured().size(), 60);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.findChildren<QUdpSocket *>().size(), 1);
    }

    // Port 4000 held by another program: the request still goes out from a port the platform
    // picks, and the window keeps trying to bind until the port is free.
    void takenPortIsRetried()
    {
        QUdpSocket blocker;
        QVERIFY(blocker.bind(QHostAddress::AnyIPv4, 4000, QUdpSocket::DontShareAddress));
        MainWindow w;
        QVERIFY(MainWindowTestAccess(w).startWithoutLog());
        w.Set_Repiter_IP(kRepeater.toString());
        MainWindowTestAccess access(w);
        access.setLink(60000, 1);
        click(w, "b_Read");
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->captured().size(), 1, 10000);
        QVERIFY(m_sim->captured().first().port != 4000);
        QVERIFY(!access.linkOpen());
        // The answer went to port 4000, which the window does not hold.
        QTRY_VERIFY_WITH_TIMEOUT(blocker.hasPendingDatagrams(), 10000);
        blocker.close();
        ModalAnswerer answerer;
        QTRY_VERIFY_WITH_TIMEOUT(access.linkOpen(), 10000);
        QCOMPARE(access.socket()->localPort(), quint16(4000));
        QCOMPARE(w.packetId(), quint16(1));
        QCOMPARE(answerer.seen().size(), 0);
    }
};

ZELKON_NETNS_TEST_MAIN(QApplication, TestRelaysetupLink, "--device", "10.77.0.1/24",
                       "10.77.0.2,10.77.0.3")
#include "tst_relaysetuplink.moc"
