#include "PowertrimFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>

using namespace powertrimtest;

class TestPowertrimLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PowerStation> m_station;
    std::unique_ptr<MainWindow> m_window;

    void start()
    {
        m_station = startStation();
        m_window = connectedWindow(*m_station);
    }

private slots:
    void cleanup()
    {
        m_window.reset();
        m_station.reset();
    }

    // Without answers a read goes out three times about a second apart, then the failure box;
    // an answer between the second and third transmission ends it without a box.
    void pendingRequestResends_data()
    {
        QTest::addColumn<bool>("answerAfterSecond");
        QTest::addColumn<bool>("disconnect");
        QTest::newRow("no answer") << false << false;
        QTest::newRow("answer between second and third") << true << false;
        QTest::newRow("disconnected while pending") << false << true;
    }

    void pendingRequestResends()
    {
        QFETCH(bool, answerAfterSecond);
        QFETCH(bool, disconnect);
        start();
        MainWindow &w = *m_window;
        MainWindowTestAccess access(w);
        ModalAnswerer answerer;
        m_station->setSilent(2, true);
        m_station->clearCaptured();
        child<QTabWidget>(w, "tabWidget")->setCurrentIndex(1);
        button(w, "bUpdateP2")->click();
        if (disconnect) {
            button(w, "bConnect")->click();
            QVERIFY(!access.socket());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_station->capturedCommand(0).size(), 2, 3000);
        if (answerAfterSecond) {
            QVERIFY(m_station->sendFrom(3002, m_station->readAnswer(2),
                                        TestAddresses::hostAddress(0, 1), access.localPort()));
            QTRY_COMPARE(access.attempts(), quint8(0));
            QSignalSpy received(m_station.get(), &PowerStation::received);
            QVERIFY(!received.wait(1500));
            QVERIFY(answerer.seen().isEmpty());
            QVERIFY(!button(w, "bUpdateP2")->isChecked());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 3000);
        const QList<PowerStation::Capture> reads = m_station->capturedCommand(0);
        QCOMPARE(reads.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(reads[i].slot, 2);
        // About a second apart, as the kernel stamped their arrival (the station's loop may come
        // to read them late on a loaded machine; the stamps are not).
        for (int i = 1; i < 3; ++i) {
            const qint64 gap = reads[i].msecs - reads[i - 1].msecs;
            QVERIFY2(gap >= 700 && gap < 2500, qPrintable(QString::number(gap)));
        }
        QVERIFY(reads[2].msecs - reads[0].msecs >= 1700);
        QCOMPARE(answerer.seen()[0].title, QStringLiteral("Установка коэфициентов"));
        QCOMPARE(answerer.seen()[0].text,
                 QStringLiteral("Ошибка установки. Устройство не отвечает."));
        QCOMPARE(access.attempts(), quint8(0));
        // The failed read keeps its button until the user or an answer ends it.
        QVERIFY(button(w, "bUpdateP2")->isChecked());
    }

    // The gaps above are the station's stamps: a datagram is stamped when it arrives, not when
    // the station's loop (on this same thread, maybe late on a busy machine) comes to read it.
    // Two reads sent 400 ms apart while the loop is held: 400 ms apart, not read together.
    void stationStampsArrivalNotReading()
    {
        m_station = startStation();
        QUdpSocket client;
        QVERIFY(client.bind(TestAddresses::hostAddress(0, 1), 0));
        const QHostAddress station = TestAddresses::hostAddress(0, 1);
        m_station->setSilent(1, true);
        // The two sends lie at least 400 ms and at most `within` apart, however busy the
        // machine.
        QElapsedTimer sending;
        sending.start();
        client.writeDatagram(bytes("808a00"), station, 3001);
        QThread::msleep(400); // the loop is held: nothing is read meanwhile
        client.writeDatagram(bytes("808a00"), station, 3001);
        const qint64 within = sending.elapsed();
        QTRY_COMPARE(m_station->capturedCommand(0).size(), 2);
        const QList<PowerStation::Capture> reads = m_station->capturedCommand(0);
        const qint64 gap = reads[1].msecs - reads[0].msecs;
        QVERIFY2(gap >= 400 - 2 && gap <= within + 2,
                 qPrintable(QStringLiteral("%1 ms stamped, sent 400 to %2 ms apart")
                                .arg(gap)
                                .arg(within)));
    }

    // Regulation without echoes: ten datagrams, from the second on each from a new local port,
    // then the box and the disconnection.
    void regulationLosesContact()
    {
        start();
        MainWindow &w = *m_window;
        ModalAnswerer answerer;
        m_station->setRegulationEcho(PowerStation::RegulationEcho::None);
        m_station->clearCaptured();
        QCheckBox *chk = child<QCheckBox>(w, "chkR1");
        chk->setChecked(true);
        child<QSpinBox>(w, "spinP1R")->setValue(173);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 20000);
        QCOMPARE(answerer.seen()[0].title, QStringLiteral("Регулировка мощности"));
        QCOMPARE(answerer.seen()[0].text, QStringLiteral("Устройство не отвечает"));
        const QList<PowerStation::Capture> sent = m_station->capturedCommand(1);
        QCOMPARE(sent.size(), 10);
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(sent[i].bytes, bytes("808a01ad"));
            QCOMPARE(sent[i].slot, 1);
            if (i > 0)
                QVERIFY2(sent[i].sourcePort != sent[i - 1].sourcePort,
                         qPrintable(QString::number(i)));
        }
        QTRY_VERIFY(!button(w, "bConnect")->isChecked());
        QCOMPARE(button(w, "bConnect")->text(), QStringLiteral("Подключить"));
        QVERIFY(!chk->isChecked());
        QVERIFY(child<QLineEdit>(w, "eIP")->isEnabled());
        QVERIFY(!MainWindowTestAccess(w).tickTimer()->isActive());
        QSignalSpy received(m_station.get(), &PowerStation::received);
        QVERIFY(!received.wait(1500));
    }

    // With echoes the regulation runs 300 transmitting ticks, then switches itself off.
    void regulationStopsAfterItsLimit()
    {
        start();
        MainWindow &w = *m_window;
        MainWindowTestAccess access(w);
        ModalAnswerer answerer;
        m_station->setRegulationEcho(PowerStation::RegulationEcho::Right);
        child<QTabWidget>(w, "tabWidget")->setCurrentIndex(3);
        QCheckBox *chk = child<QCheckBox>(w, "chkR4");
        chk->setChecked(true);
        m_station->clearCaptured();
        access.setRegulationTicks(298);
        QTRY_VERIFY_WITH_TIMEOUT(!chk->isChecked(), 5000);
        // Ticks 299 and 300 sent; the 301st sent nothing.
        const QList<PowerStation::Capture> sent = m_station->capturedCommand(1);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].slot, 4);
        QCOMPARE(sent[0].bytes, bytes("808a0182")); // 130, the form's value
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(button(w, "bConnect")->isChecked());
        QCOMPARE(access.unansweredTicks(), quint8(1));
        QVERIFY(access.socket());
    }

    // A box held open inside reception while the tick replaces the socket: the reception ends
    // without reading the closed socket, and that socket lives until the reception has returned
    // (Qt's own frames of its read notification are below the box; the sanitizers do not see
    // into Qt, so the test looks at the socket's life itself).
    void boxDuringReceptionWhileTheTickClosesTheSocket()
    {
        start();
        MainWindow &w = *m_window;
        MainWindowTestAccess access(w);
        m_station->setWriteEcho(PowerStation::WriteEcho::None);
        m_station->setRegulationEcho(PowerStation::RegulationEcho::None);
        button(w, "bWriteP1")->click();
        QVERIFY(access.writePending(1));
        QPointer<QUdpSocket> first = access.socket();
        QVERIFY(first);
        child<QCheckBox>(w, "chkR1")->setChecked(true);
        bool replaced = false;
        bool keptUnderTheBox = false;
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *box) {
            // Held open until the tick has closed the socket the box was opened from and sent
            // from a new one.
            replaced = QTest::qWaitFor(
                [&] { return access.socket() && access.socket() != first.data(); }, 30000);
            keptUnderTheBox = !first.isNull();
            static_cast<QMessageBox *>(box)->accept();
        });
        // The echo and a datagram behind it, both waiting on the same socket.
        const QHostAddress me = TestAddresses::hostAddress(0, 1);
        QVERIFY(m_station->sendFrom(3001, bytes("808a02") + pageSet(w, 1), me, access.localPort()));
        QVERIFY(m_station->sendFrom(3002, m_station->readAnswer(2), me, access.localPort()));
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 3000);
        QVERIFY(replaced);
        QVERIFY(keptUnderTheBox);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(answerer.seen()[0].text,
                 QStringLiteral("Установка коэфициентов слота 1 прошла успешно"));
        QVERIFY(access.socket());
    }
};

QTEST_MAIN(TestPowertrimLink)
#include "tst_powertrimlink.moc"
