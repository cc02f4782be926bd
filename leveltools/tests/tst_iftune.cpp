#include "MainWindowTestAccess.h"
#include "station/driver/StationSimProcess.h"

#include "FreshRegistry.h"
#include "LevelPoll.h"
#include "LevelWire.h"
#include "TestAddresses.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <memory>
#include <qcustomplot.h>

using stationsim::StationSimProcess;

namespace {

const QString Base = QStringLiteral("1.3.6.1.4.1.52640.12.");
QString levelOid(int slot) { return Base + QStringLiteral("212.%1.0").arg(slot + 1); }
QString noiseOid(int slot) { return Base + QStringLiteral("211.%1.0").arg(slot + 1); }
QString typeOid(int slot) { return Base + QStringLiteral("%1.1.0").arg(784 + 8 * slot); }

// The poll as the station must receive it: 8 NULL bindings in table order.
QByteArray expectedPoll(int requestId)
{
    QByteArray bindings;
    for (int s = 0; s < 4; ++s)
        bindings += tlv(0x30, oid(levelOid(s)) + QByteArray::fromHex("0500"));
    for (int s = 0; s < 4; ++s)
        bindings += tlv(0x30, oid(typeOid(s)) + QByteArray::fromHex("0500"));
    return tlv(0x30, integer(1) + tlv(0x04, "kestrel")
                         + tlv(0xA0, integer(requestId) + integer(0) + integer(0)
                                         + tlv(0x30, bindings)));
}

// One station's values: levels of both tools (base + 10 * slot for ПЧ, base + slot for ПШ),
// types and thresholds 0.
QString stationJson(const QString &address, int base)
{
    QString values;
    for (int s = 0; s < 4; ++s)
        values += QStringLiteral("\"%1\": {\"type\": \"UInteger32\", \"value\": %2},"
                                 "\"%3\": {\"type\": \"UInteger32\", \"value\": %4},")
                      .arg(levelOid(s))
                      .arg(base + 10 * (s + 1))
                      .arg(noiseOid(s))
                      .arg(base + s + 1);
    for (int s = 0; s < 4; ++s)
        values += QStringLiteral("\"%1\": 0, \"%2\": 0,")
                      .arg(typeOid(s), Base + QStringLiteral("1667.%1.0").arg(s + 1));
    // noisetune's own threshold parameter, so that a noisetune beside it is answered in full.
    values += QStringLiteral("\"%1\": {\"type\": \"UInteger32\", \"value\": 0}")
                  .arg(Base + QStringLiteral("1539.1.0"));
    return QStringLiteral("{\"address\": \"%1\", \"capture\": true, \"values\": {%2}}")
        .arg(address, values);
}

} // namespace

class TestIftune : public QObject
{
    Q_OBJECT

private:
    QString m_station;
    std::unique_ptr<StationSimProcess> m_sim;
    FreshRegistry m_registry;

    void startSim(const QStringList &addresses)
    {
        QStringList stations;
        for (int i = 0; i < addresses.size(); ++i)
            stations << stationJson(addresses.at(i), 1000 * i);
        // The test case's one simulator, with these stations as the scenario begins them.
        QVERIFY2(m_sim->load(QStringLiteral("{\"community\": \"kestrel\", \"stations\": [%1]}")
                                  .arg(stations.join(','))
                                  .toUtf8()),
                 qPrintable(m_sim->errorText()));
    }

    static std::unique_ptr<MainWindow> window(const LevelVariant &variant, const QString &station)
    {
        auto w = std::make_unique<MainWindow>(variant, QStringList{"tool", station});
        // Polled by hand: the window's own period out of the way.
        at(w).setPollPeriod(3600 * 1000);
        w->show();
        return w;
    }

    void set(const QString &o, const QString &syntax, const QString &value)
    {
        setValue(*m_sim, m_station, o, syntax, value);
    }

    static QString field(MainWindow &w, int slot)
    {
        return w.findChild<QLineEdit *>(QStringLiteral("edtCurrPSH%1").arg(slot + 1))->text();
    }
    static QCustomPlot *plot(MainWindow &w, int slot)
    {
        return w.findChild<QCustomPlot *>(QStringLiteral("customPlot%1").arg(slot + 1));
    }

private slots:
    void initTestCase()
    {
        m_station = TestAddresses::address(0, 1);
        m_sim = std::make_unique<StationSimProcess>();
    }

    void cleanupTestCase() { m_sim.reset(); }

    void init() { qputenv("ZELKON_REGISTRY", m_registry.next().toUtf8()); }

    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(w))
                delete w;
    }

    void formAndStart()
    {
        MainWindow w(LevelVariant::iftune(), {"iftune", "127.61.0.9", "Узел 3"});
        QCOMPARE(w.windowTitle(), QStringLiteral("Регулировка попрога ПЧ: Узел 3"));
        MainWindow plain(LevelVariant::iftune(), {"iftune", "127.61.0.9"});
        QCOMPARE(plain.windowTitle(), QStringLiteral("Регулировка порогов ПЧ: 127.61.0.9"));
        for (const char *absent : {"edtLimPSH1", "spnLimPSH2", "btnLimPSH3", "label_9", "label"})
            QVERIFY2(!w.findChild<QWidget *>(absent), absent);
        for (int s = 0; s < 4; ++s) {
            QCOMPARE(plot(w, s)->graphCount(), 1);
            QCOMPARE(plot(w, s)->graph(0)->data()->size(), 0);
            QCOMPARE(plot(w, s)->yAxis->label(), QStringLiteral("ПЧ"));
            QCOMPARE(plot(w, s)->yAxis->range().upper, 255.0);
            const auto *group = w.findChild<QGroupBox *>(QStringLiteral("groupSlot%1").arg(s + 1));
            QCOMPARE(group->title(), QStringLiteral("ПП%1: Свободно").arg(s + 1));
            QVERIFY(!group->isEnabled());
        }
    }

    void requestsAndWideLevels()
    {
        startSim({m_station});
        auto w = window(LevelVariant::iftune(), m_station);
        QVERIFY(at(w).localPort() != 0);
        QVERIFY(at(w).localPort() != 49078);
        set(levelOid(2), "UInteger32", "70000");
        set(typeOid(2), "INTEGER", "2");
        QVector<StationSimProcess::Datagram> got;
        QVERIFY(m_sim->capture(m_station, got, true));
        pollOnce(*w);
        QVERIFY(m_sim->capture(m_station, got));
        QByteArray last; // the poll just answered
        for (const auto &d : got)
            if (!d.sent) {
                QCOMPARE(d.fromPort, at(w).localPort());
                last = d.octets;
            }
        QCOMPARE(last.toHex(), expectedPoll(at(w).getRequestId()).toHex());
        QCOMPARE(field(*w, 2), QStringLiteral("70000"));
        QCOMPARE(at(w).history(2).last(), quint16(4464));
        w->Update_Slot_Views();
        QCOMPARE(plot(*w, 2)->graph(0)->data()->at(100)->value, 4464.0);
    }

    // The core's one counter serves iftune's polls too: past the wrap it goes on at 1, and an
    // answer that no poll asked for (none sent yet, id 0) is dropped.
    void pollIdsPassOverZero()
    {
        startSim({m_station});
        auto w = window(LevelVariant::iftune(), m_station);
        const QByteArray unasked =
            tlv(0x30, integer(1) + tlv(0x04, "kestrel")
                          + tlv(0xA2, integer(0) + integer(0) + integer(0)
                                          + tlv(0x30, tlv(0x30, oid(levelOid(0))
                                                                    + tlv(0x47, "\x07")))));
        at(w).handleDatagram(unasked, QHostAddress(m_station), 161);
        QCOMPARE(field(*w, 0), QStringLiteral("0"));
        at(w).presetRequestCounter(65535);
        QVector<StationSimProcess::Datagram> got;
        QVERIFY(m_sim->capture(m_station, got, true));
        pollOnce(*w);
        QCOMPARE(at(w).getRequestId(), quint16(1));
        QVERIFY(m_sim->capture(m_station, got));
        QVERIFY(!got.isEmpty());
        QCOMPARE(got.first().octets.toHex(), expectedPoll(1).toHex());
        QCOMPARE(field(*w, 0), QStringLiteral("10"));
    }

    void slot1RangeFollowsType_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QList<double>>("uppers"); // slot 1's y axis after each type
        QTest::addColumn<QList<bool>>("curves");
        QTest::newRow("1, 2, 1, 0, 5") << QList<int>{1, 2, 1, 0, 5}
                                       << QList<double>{65535, 255, 65535, 65535, 255}
                                       << QList<bool>{true, true, true, false, true};
        QTest::newRow("22 keeps what was") << QList<int>{22, 1, 22, 5, 22}
                                           << QList<double>{255, 65535, 65535, 255, 255}
                                           << QList<bool>{true, true, true, true, true};
    }
    void slot1RangeFollowsType()
    {
        QFETCH(QList<int>, types);
        QFETCH(QList<double>, uppers);
        QFETCH(QList<bool>, curves);
        startSim({m_station});
        auto w = window(LevelVariant::iftune(), m_station);
        for (int i = 0; i < types.size(); ++i) {
            set(typeOid(0), "INTEGER", QString::number(types.at(i)));
            set(typeOid(1), "INTEGER", QString::number(types.at(i)));
            pollOnce(*w);
            w->Update_Slot_Views();
            QCOMPARE(plot(*w, 0)->yAxis->range().upper, uppers.at(i));
            QCOMPARE(plot(*w, 0)->graph(0)->data()->isEmpty(), !curves.at(i));
            // The other slots keep 0..255 whatever their type.
            QCOMPARE(plot(*w, 1)->yAxis->range().upper, 255.0);
        }
    }

    void foreignOidIsADecodeFault()
    {
        startSim({m_station});
        auto w = window(LevelVariant::iftune(), m_station);
        pollOnce(*w);
        const QByteArray reply =
            tlv(0x30, integer(1) + tlv(0x04, "kestrel")
                          + tlv(0xA2, integer(at(w).getRequestId()) + integer(0) + integer(0)
                                          + tlv(0x30, tlv(0x30, oid(Base + "1539.1.0")
                                                                    + tlv(0x47, "\x05")))));
        at(w).handleDatagram(reply, QHostAddress(m_station), 161);
        QTRY_VERIFY(at(w).packetBox().isOpen());
        QCOMPARE(at(w).packetBox().box()->text(), QStringLiteral("Ошибка в 'Уровень ПЧ(ПП1)' №15"));
        QCOMPARE(at(w).history(0).last(), quint16(10));
        // A late answer to an earlier poll is dropped without a box, whatever its status.
        at(w).packetBox().box()->close();
        const QByteArray late =
            tlv(0x30, integer(1) + tlv(0x04, "kestrel")
                          + tlv(0xA2, integer(at(w).getRequestId() - 1) + integer(5) + integer(1)
                                          + tlv(0x30, tlv(0x30, oid(levelOid(0))
                                                                    + tlv(0x47, "\x07")))));
        at(w).handleDatagram(late, QHostAddress(m_station), 161);
        QCoreApplication::processEvents();
        QVERIFY(!at(w).packetBox().isOpen());
        QCOMPARE(at(w).history(0).last(), quint16(10));
    }

    void toolsSideBySide()
    {
        const QString second = TestAddresses::address(0, 2);
        const QString third = TestAddresses::address(0, 3);
        startSim({m_station, second, third});
        auto a = window(LevelVariant::iftune(), m_station);
        auto b = window(LevelVariant::iftune(), second);
        auto n = window(LevelVariant::noisetune(), third);
        QVERIFY(at(a).localPort() != at(b).localPort());
        for (int i = 0; i < 2; ++i) {
            a->MainTimerEvent();
            b->MainTimerEvent();
            n->MainTimerEvent();
        }
        QTRY_COMPARE(field(*a, 3), QStringLiteral("40"));
        QTRY_COMPARE(field(*b, 3), QStringLiteral("1040"));
        QTRY_COMPARE(field(*n, 3), QStringLiteral("2004"));
        QCoreApplication::processEvents();
        QCOMPARE(field(*a, 0), QStringLiteral("10"));
        QCOMPARE(field(*b, 0), QStringLiteral("1010"));
        QCOMPARE(at(a).packetBox().isOpen() || at(b).packetBox().isOpen() || at(n).packetBox().isOpen(),
                 false);
        // Nothing but GetRequests ever left an iftune window.
        QVector<StationSimProcess::Datagram> got;
        QVERIFY(m_sim->capture("*", got));
        int fromIftune = 0;
        for (const auto &d : got)
            if (!d.sent && (d.fromPort == at(a).localPort() || d.fromPort == at(b).localPort())) {
                ++fromIftune;
                QCOMPARE(readSet(d.octets).pdu, quint8(0xA0));
            }
        QVERIFY(fromIftune >= 4);
    }
};

QTEST_MAIN(TestIftune)
#include "tst_iftune.moc"
