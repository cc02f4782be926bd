#include "MainWindowTestAccess.h"
#include "platform/Registry.h"
#include "station/driver/StationSimProcess.h"

#include "FreshRegistry.h"
#include "LevelPoll.h"
#include "LevelWire.h"
#include "NetworkNamespace.h"
#include "TestAddresses.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QRandomGenerator>
#include <QTest>
#include <memory>
#include <qcustomplot.h>

using stationsim::StationSimProcess;

// One poll now, its answer handled (or dropped) before the test goes on.
#define POLL(w)                                                                                    \
    do {                                                                                           \
        pollOnce(w);                                                                               \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)
// A poll whose answer the window drops.
#define POLL_DROPPED(w)                                                                            \
    do {                                                                                           \
        pollOnce(w, true);                                                                         \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

const QString Base = QStringLiteral("1.3.6.1.4.1.52640.12.");
QString levelOid(int slot) { return Base + QStringLiteral("211.%1.0").arg(slot + 1); }
QString typeOid(int slot) { return Base + QStringLiteral("%1.1.0").arg(784 + 8 * slot); }
QString thresholdOid(int slot) { return Base + QStringLiteral("1667.%1.0").arg(slot + 1); }
const QString Threshold1539 = Base + QStringLiteral("1539.1.0");

// The poll as the station must receive it: 13 NULL bindings in table order.
QByteArray expectedPoll(const QString &community, int requestId)
{
    QStringList oids;
    for (int s = 0; s < 4; ++s)
        oids << levelOid(s);
    for (int s = 0; s < 4; ++s)
        oids << typeOid(s);
    oids << Threshold1539;
    for (int s = 0; s < 4; ++s)
        oids << thresholdOid(s);
    QByteArray bindings;
    for (const QString &o : oids)
        bindings += tlv(0x30, oid(o) + QByteArray::fromHex("0500"));
    return tlv(0x30, integer(1) + tlv(0x04, community.toLatin1())
                         + tlv(0xA0, integer(requestId) + integer(0) + integer(0)
                                         + tlv(0x30, bindings)));
}

// A station's answer to a write: a GetResponse with one binding of this value element.
QByteArray setAnswerOf(int requestId, const QString &name, const QByteArray &value)
{
    return tlv(0x30, integer(1) + tlv(0x04, "kestrel")
                         + tlv(0xA2, integer(requestId) + integer(0) + integer(0)
                                         + tlv(0x30, tlv(0x30, oid(name) + value))));
}
// The same with an INTEGER binding.
QByteArray setAnswer(int requestId, const QString &name, int value)
{
    return setAnswerOf(requestId, name, integer(value));
}

int visibleBoxes()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            ++n;
    return n;
}

} // namespace

class TestNoisetune : public QObject
{
    Q_OBJECT

private:
    QString m_station;
    QString m_other; // another address of the block
    std::unique_ptr<StationSimProcess> m_sim;
    FreshRegistry m_registry;

    QByteArray scenario(const QString &community = QStringLiteral("kestrel"))
    {
        QString values;
        for (int s = 0; s < 4; ++s)
            values += QStringLiteral("\"%1\": {\"type\": \"UInteger32\", \"value\": %2},")
                          .arg(levelOid(s))
                          .arg(10 * (s + 1));
        for (int s = 0; s < 4; ++s)
            values += QStringLiteral("\"%1\": 0,").arg(typeOid(s));
        values += QStringLiteral("\"%1\": {\"type\": \"UInteger32\", \"value\": 0},")
                      .arg(Threshold1539);
        for (int s = 0; s < 4; ++s)
            values += QStringLiteral("\"%1\": 0%2").arg(thresholdOid(s), s < 3 ? "," : "");
        return QStringLiteral("{\"community\": \"%1\", \"stations\": ["
                              "{\"address\": \"%2\", \"capture\": true, \"values\": {%3}},"
                              "{\"address\": \"%4\"}]}")
            .arg(community, m_station, values, m_other)
            .toUtf8();
    }

    // The test case's one simulator with the stations as the scenario begins them.
    void startSim(const QString &community = QStringLiteral("kestrel"))
    {
        QVERIFY2(m_sim->load(scenario(community)), qPrintable(m_sim->errorText()));
    }

    // The same, but slot 1's type-1 threshold takes noisetune's INTEGER as the stations do (an
    // unsigned object written as INTEGER), and starts at `value`.
    void startSimWritable1539(int value = 0)
    {
        QVERIFY(m_sim->load(QString::fromUtf8(scenario())
                                .replace(QStringLiteral("\"%1\": {\"type\": \"UInteger32\", "
                                                        "\"value\": 0}")
                                             .arg(Threshold1539),
                                         QStringLiteral("\"%1\": {\"type\": \"UInteger32\", "
                                                        "\"value\": %2, \"writableAs\": "
                                                        "[\"INTEGER\"]}")
                                             .arg(Threshold1539)
                                             .arg(value))
                                .toUtf8()));
    }

    // The window the tests poll by hand (its own period an hour); `ownPeriod` keeps its second.
    std::unique_ptr<MainWindow> window(const QStringList &extra = {}, bool ownPeriod = false)
    {
        auto w = std::make_unique<MainWindow>(LevelVariant::noisetune(),
                                              QStringList{"noisetune", m_station} + extra);
        if (!ownPeriod)
            at(w).setPollPeriod(3600 * 1000);
        w->show();
        return w;
    }

    void set(const QString &o, const QString &syntax, const QString &value)
    {
        setValue(*m_sim, m_station, o, syntax, value);
    }

    // Slot 1 of type 1 (its threshold the unsigned parameter, 60) and slot 4 of type 2 (15).
    void holdTwoThresholds()
    {
        set(typeOid(0), "INTEGER", "1");
        set(typeOid(3), "INTEGER", "2");
        set(thresholdOid(3), "INTEGER", "15");
        set(Threshold1539, "UInteger32", "60");
    }

    static QCustomPlot *plot(MainWindow &w, int slot)
    {
        return w.findChild<QCustomPlot *>(QStringLiteral("customPlot%1").arg(slot + 1));
    }
    static QGroupBox *group(MainWindow &w, int slot)
    {
        return w.findChild<QGroupBox *>(QStringLiteral("groupSlot%1").arg(slot + 1));
    }
    static QString field(MainWindow &w, const QString &name, int slot)
    {
        return w.findChild<QLineEdit *>(name + QString::number(slot + 1))->text();
    }

private slots:
    void initTestCase()
    {
        m_station = TestAddresses::address(0, 1);
        m_other = TestAddresses::address(0, 2);
        m_sim = std::make_unique<StationSimProcess>();
    }

    void cleanupTestCase() { m_sim.reset(); }

    void init()
    {
        qputenv("ZELKON_REGISTRY", m_registry.next().toUtf8());
    }

    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(w))
                delete w;
    }

    void titlesAndStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::newRow("address") << QStringList{"noisetune", "127.60.0.1"}
                                 << "Регулировка порогов ПШ: 127.60.0.1";
        QTest::newRow("address and name")
            << QStringList{"noisetune", "127.60.0.1", "Узел 7", "more"}
            << "Регулировка попрога ПШ: Узел 7";
        QTest::newRow("unparsable address") << QStringList{"noisetune", "300.1.2.x"}
                                            << "Регулировка порогов ПШ: ";
    }
    void titlesAndStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        MainWindow w(LevelVariant::noisetune(), arguments);
        QCOMPARE(w.windowTitle(), title);
        for (int s = 0; s < 4; ++s) {
            QCOMPARE(group(w, s)->title(), QStringLiteral("ПП%1: Свободно").arg(s + 1));
            QVERIFY(!group(w, s)->isEnabled());
            QCustomPlot *p = plot(w, s);
            QCOMPARE(p->graphCount(), 2);
            QCOMPARE(p->graph(0)->pen().color(), QColor(Qt::red));
            QCOMPARE(p->graph(0)->data()->size(), 2);
            QCOMPARE(p->graph(0)->data()->at(0)->value, 0.0);
            QCOMPARE(p->graph(0)->data()->at(1)->key, 100.0);
            QCOMPARE(p->graph(1)->data()->size(), 0);
            QCOMPARE(p->yAxis->label(), QStringLiteral("ПШ"));
            QCOMPARE(p->yAxis->range().upper, 255.0);
        }
        // An unparsable address sends nothing and polls on.
        w.MainTimerEvent();
        QCOMPARE(at(w).getRequestId(), quint16(1));
    }

    void missingAddressCloses()
    {
        MainWindow w(LevelVariant::noisetune(), {"noisetune"});
        w.show();
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(at(w).getRequestId(), quint16(0));
    }

    void firstRequest_data()
    {
        QTest::addColumn<QString>("registryCommunity");
        QTest::addColumn<QString>("community");
        QTest::newRow("no registry file") << QString() << "kestrel";
        QTest::newRow("registry value") << "falcon" << "falcon";
    }
    void firstRequest()
    {
        QFETCH(QString, registryCommunity);
        QFETCH(QString, community);
        if (!registryCommunity.isNull())
            Registry::setValue("Zelkon", "SnmpCommunity", registryCommunity);
        startSim(community);
        auto w = window({}, true);
        QCOMPARE(at(w).localPort(), quint16(49078));
        QVector<StationSimProcess::Datagram> got;
        // The first poll leaves one period after start.
        QTRY_VERIFY_WITH_TIMEOUT((m_sim->capture(m_station, got), got.size() >= 2), 5000);
        QVERIFY(!got.at(0).sent);
        QCOMPARE(got.at(0).fromPort, quint16(49078));
        QCOMPARE(got.at(0).octets.toHex(), expectedPoll(community, 1).toHex());
        // The answer with the configured community is taken.
        QTRY_COMPARE(field(*w, "edtCurrPSH", 3), QStringLiteral("40"));
    }

    void idsWrap()
    {
        startSim();
        auto w = window();
        at(w).presetRequestCounter(65534);
        QVector<StationSimProcess::Datagram> got;
        QVERIFY(m_sim->capture(m_station, got, true));
        for (int i = 0; i < 3; ++i) {
            set(levelOid(0), "UInteger32", QString::number(100 + i));
            POLL(*w);
            QCOMPARE(field(*w, "edtCurrPSH", 0), QString::number(100 + i));
        }
        QVERIFY(m_sim->capture(m_station, got));
        QStringList sent;
        for (const auto &d : got)
            if (!d.sent)
                sent << d.octets.toHex();
        QCOMPARE(sent, QStringList({expectedPoll("kestrel", 65535).toHex(),
                                    expectedPoll("kestrel", 1).toHex(), // 0 is never used
                                    expectedPoll("kestrel", 2).toHex()}));
    }

    void valuesReachTheViews()
    {
        startSim();
        auto w = window();
        set(levelOid(0), "UInteger32", "300");
        set(levelOid(1), "UInteger32", "77");
        set(typeOid(0), "INTEGER", "1");
        set(typeOid(1), "INTEGER", "2");
        set(typeOid(2), "INTEGER", "5");
        set(typeOid(3), "INTEGER", "0x00000116"); // 278: its low 8 bits are 22
        set(Threshold1539, "UInteger32", "120");
        set(thresholdOid(0), "INTEGER", "33");
        set(thresholdOid(1), "INTEGER", "90");
        set(thresholdOid(2), "INTEGER", "251");
        POLL(*w);
        QCOMPARE(field(*w, "edtCurrPSH", 0), QStringLiteral("300"));
        QCOMPARE(at(w).history(0).last(), quint16(300 & 0xFF));
        QCOMPARE(at(w).history(1).last(), quint16(77));
        QCOMPARE(at(w).typeSlot(3), quint8(22));
        // Shown at the next refresh.
        w->Update_Slot_Views();
        QCOMPARE(group(*w, 0)->title(), QStringLiteral("ПП1: КВ"));
        QCOMPARE(group(*w, 1)->title(), QStringLiteral("ПП2: УКВ"));
        QCOMPARE(group(*w, 2)->title(), QStringLiteral("ПП3: УКВ в режиме ДМР"));
        QCOMPARE(group(*w, 3)->title(), QStringLiteral("ПП4: Мост УКВ передатчик"));
        QCOMPARE(field(*w, "edtLimPSH", 0), QStringLiteral("120")); // type 1 shows .1539
        QCOMPARE(field(*w, "edtLimPSH", 1), QStringLiteral("90"));
        QCOMPARE(field(*w, "edtLimPSH", 2), QStringLiteral("251"));
        QCOMPARE(plot(*w, 0)->graph(0)->data()->at(0)->value, 120.0);
        QCOMPARE(plot(*w, 1)->graph(0)->data()->at(1)->value, 90.0);
        QCOMPARE(plot(*w, 0)->graph(1)->data()->at(100)->value, 44.0);

        // Slot 1 of type 2 shows .1667.1, the same station values being read.
        set(typeOid(0), "INTEGER", "2");
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(field(*w, "edtLimPSH", 0), QStringLiteral("33"));
        QCOMPARE(plot(*w, 0)->graph(0)->data()->at(0)->value, 33.0);

        // A silent station: the fields stay, the curves repeat their last level.
        QVERIFY(m_sim->send(QStringLiteral("silent %1 on").arg(m_station)));
        const qint64 silenced = m_sim->counter(m_station, "silenced");
        w->MainTimerEvent();
        QTRY_VERIFY(m_sim->counter(m_station, "silenced") > silenced);
        QCOMPARE(field(*w, "edtCurrPSH", 1), QStringLiteral("77"));
        QCOMPARE(at(w).history(1).at(99), quint16(77));
        QCOMPARE(at(w).history(1).at(100), quint16(77));
    }

    void foreignRepliesChangeNothing_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        QTest::newRow("another community") << "replycommunity @ hawk" << "replycommunity @ off";
        QTest::newRow("another port") << "wrongport @ on" << "wrongport @ off";
        QTest::newRow("another sender") << "replyfrom @ " + TestAddresses::address(0, 2)
                                        << "replyfrom @ off";
        QTest::newRow("inverted request-id") << "wrongid @ on" << "wrongid @ off";
        QTest::newRow("late") << "hold @ on" << "hold @ off";
        QTest::newRow("undecodable from another sender")
            << "replyfrom @ " + TestAddresses::address(0, 2) << "replyfrom @ off";
    }
    void foreignRepliesChangeNothing()
    {
        QFETCH(QString, on);
        QFETCH(QString, off);
        startSim();
        auto w = window();
        POLL(*w);
        QCOMPARE(field(*w, "edtCurrPSH", 0), QStringLiteral("10"));
        set(levelOid(0), "UInteger32", "99");
        if (QString(QTest::currentDataTag()).startsWith("undecodable"))
            set(levelOid(0), "raw", "4705");
        QVERIFY(m_sim->send(on.replace('@', m_station)));
        if (on.startsWith("hold")) {
            const qint64 held = m_sim->counter(m_station, "held");
            w->MainTimerEvent();
            QTRY_VERIFY(m_sim->counter(m_station, "held") > held);
            // The next poll has gone out meanwhile.
            at(w).presetGetRequestId(quint16(at(w).getRequestId() + 1));
            const quint64 before = at(w).datagramsRead();
            QVERIFY(m_sim->send(off.replace('@', m_station)));
            QTRY_VERIFY(at(w).datagramsRead() > before);
        } else {
            POLL_DROPPED(*w);
        }
        QCoreApplication::processEvents();
        QCOMPARE(field(*w, "edtCurrPSH", 0), QStringLiteral("10"));
        QCOMPARE(at(w).history(0).last(), quint16(10));
        QCOMPARE(visibleBoxes(), 0);
    }

    void errorBoxes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString unknown = QStringLiteral("Неопознанная ошибка № %1 с индексом № 3");
        QTest::newRow("1") << 1 << "Клиент не может поместить отклик в одно сообщение";
        QTest::newRow("2") << 2 << "Несуществующая переменная";
        QTest::newRow("3") << 3 << "Недопустимое значение";
        QTest::newRow("4") << 4 << "Параметр только для чтения";
        QTest::newRow("5") << 5 << "Неопознанная ошибка с индексом: 3";
        for (int s = 6; s <= 16; ++s)
            QTest::newRow(qPrintable(QString::number(s))) << s << unknown.arg(s);
        QTest::newRow("17") << 17 << "Параметр только для чтения";
        QTest::newRow("18") << 18 << unknown.arg(18);
    }
    void errorBoxes()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        startSim();
        // The first binding names the parameter.
        QVERIFY(m_sim->send(QStringLiteral("errornull %1 on").arg(m_station)));
        QVERIFY(m_sim->send(QStringLiteral("error %1 %2 3").arg(m_station).arg(status)));
        auto w = window();
        POLL(*w);
        QTRY_VERIFY(at(w).packetBox().isOpen());
        QMessageBox *box = at(w).packetBox().box();
        QCOMPARE(box->windowTitle(), QStringLiteral("Прием/передача пакета"));
        QCOMPARE(box->text(), "Ошибка в Уровень ПШ(ПП1)." + message);
        QCOMPARE(at(w).typeSlot(0), quint8(0));
    }

    void decodeFaultBoxAndOneAtATime()
    {
        startSim();
        set(levelOid(1), "raw", "4705");
        auto w = window();
        POLL_DROPPED(*w);
        QTRY_VERIFY(at(w).packetBox().isOpen());
        QCOMPARE(at(w).packetBox().box()->text(), QStringLiteral("Ошибка в 'Уровень ПШ(ПП1)' №2"));
        QCOMPARE(field(*w, "edtCurrPSH", 0), QStringLiteral("0"));
        // Every poll fails; one box stays open while the polls go on.
        for (int i = 0; i < 3; ++i)
            POLL_DROPPED(*w);
        QVERIFY(at(w).getRequestId() >= 4);
        QCOMPARE(visibleBoxes(), 1);
        QVERIFY(at(w).packetBox().unshown() >= 3);
        // Closed by the operator, the next fault opens a new one.
        at(w).packetBox().box()->close();
        POLL_DROPPED(*w);
        QTRY_VERIFY(at(w).packetBox().isOpen());
        QCOMPARE(visibleBoxes(), 1);
    }

    void slotTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("slot1Usable");
        QTest::addColumn<bool>("othersUsable");
        QTest::newRow("0") << 0 << "Свободно" << false << false;
        QTest::newRow("1") << 1 << "КВ" << true << false;
        QTest::newRow("2") << 2 << "УКВ" << true << true;
        QTest::newRow("3") << 3 << "ДМР ПРС инд.канал" << false << false;
        QTest::newRow("4") << 4 << "DMR ПРС групповой канал" << false << false;
        QTest::newRow("5") << 5 << "УКВ в режиме ДМР" << true << true;
        QTest::newRow("6") << 6 << "УКВ репитер приемник" << false << false;
        QTest::newRow("7") << 7 << "УКВ репитер передатчик" << false << false;
        QTest::newRow("8") << 8 << "ДМР репитер приемник" << false << false;
        QTest::newRow("9") << 9 << "ДМР репитер передатчик" << false << false;
        QTest::newRow("10") << 10 << "ДМР передача данных" << false << false;
        QTest::newRow("11") << 11 << "ДМР СРС приемопередатчик" << false << false;
        QTest::newRow("12") << 12 << "ДМР СРС приемопередатчик" << false << false;
        QTest::newRow("13") << 13 << "ДМР передача данных(тест)" << false << false;
        QTest::newRow("14") << 14 << "ДМР Tier3 приемник" << false << false;
        QTest::newRow("15") << 15 << "ДМР Tier3 передатчик" << false << false;
        QTest::newRow("16") << 16 << "ДМР аудиоканал Tier3 приемник" << false << false;
        QTest::newRow("17") << 17 << "ДМР аудиоканал Tier3 передатчик" << false << false;
        QTest::newRow("18") << 18 << "ДМР Tier2 приемник" << false << false;
        QTest::newRow("19") << 19 << "ДМР Tier2 передатчик" << false << false;
        QTest::newRow("20") << 20 << "ДМР Репитер Вельдор приемник" << false << false;
        QTest::newRow("21") << 21 << "ДМР Репитер Вельдор передатчик" << false << false;
        QTest::newRow("22") << 22 << "Мост УКВ передатчик" << true << true;
        QTest::newRow("23") << 23 << "Неизвестный тип" << false << false;
        QTest::newRow("255") << 255 << "Неизвестный тип" << false << false;
    }
    void slotTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, slot1Usable);
        QFETCH(bool, othersUsable);
        startSim();
        auto w = window();
        for (int s = 0; s < 4; ++s)
            set(typeOid(s), "INTEGER", QString::number(type));
        POLL(*w);
        w->Update_Slot_Views();
        for (int s = 0; s < 4; ++s) {
            const bool usable = s == 0 ? slot1Usable : othersUsable;
            QCOMPARE(group(*w, s)->title(), QStringLiteral("ПП%1: ").arg(s + 1) + text);
            QCOMPARE(group(*w, s)->isEnabled(), usable);
            QCOMPARE(plot(*w, s)->graph(1)->data()->size(), usable ? 101 : 0);
        }
    }

    // A threshold is kept, shown and compared as the station reports it, so one that does not
    // fit a byte is read once as a change and then stays put.
    void thresholdsInTheStationsRange_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QString>("value");
        QTest::newRow("slot 1 type 1, 300") << 0 << 1 << Threshold1539 << "UInteger32" << "300";
        QTest::newRow("slot 1 type 1, largest")
            << 0 << 1 << Threshold1539 << "UInteger32" << "4294967295";
        QTest::newRow("slot 1 type 2, 256") << 0 << 2 << thresholdOid(0) << "INTEGER" << "256";
        QTest::newRow("slot 2 type 2, 1000") << 1 << 2 << thresholdOid(1) << "INTEGER" << "1000";
        QTest::newRow("slot 4 type 5, negative") << 3 << 5 << thresholdOid(3) << "INTEGER" << "-5";
        QTest::newRow("slot 3 type 2, 255") << 2 << 2 << thresholdOid(2) << "INTEGER" << "255";
    }
    void thresholdsInTheStationsRange()
    {
        QFETCH(int, slot);
        QFETCH(int, type);
        QFETCH(QString, parameter);
        QFETCH(QString, syntax);
        QFETCH(QString, value);
        startSim();
        auto w = window();
        set(typeOid(slot), "INTEGER", QString::number(type));
        set(parameter, syntax, value);
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(field(*w, "edtLimPSH", slot), value);
        QCOMPARE(plot(*w, slot)->graph(0)->data()->at(0)->value, value.toDouble());
        // Wide enough to be read whole, not only its last digits.
        auto *shown = w->findChild<QLineEdit *>(QStringLiteral("edtLimPSH%1").arg(slot + 1));
        QTRY_VERIFY(shown->width() > shown->fontMetrics().horizontalAdvance(value));
        // Unchanged at the station, it is no change: the field is not written again.
        shown->setText(QStringLiteral("-"));
        for (int i = 0; i < 2; ++i) {
            POLL(*w);
            w->Update_Slot_Views();
        }
        QCOMPARE(shown->text(), QStringLiteral("-"));
        QCOMPARE(plot(*w, slot)->graph(0)->data()->at(1)->value, value.toDouble());
        // A change at the station is shown at the next refresh.
        set(parameter, syntax, QStringLiteral("7"));
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(shown->text(), QStringLiteral("7"));
        QCOMPARE(plot(*w, slot)->graph(0)->data()->at(0)->value, 7.0);
    }

    void curveGoesLineStays()
    {
        startSim();
        auto w = window();
        set(typeOid(1), "INTEGER", "2");
        set(thresholdOid(1), "INTEGER", "80");
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(plot(*w, 1)->graph(1)->data()->size(), 101);
        QCOMPARE(plot(*w, 1)->graph(1)->data()->at(100)->value, 20.0);
        set(typeOid(1), "INTEGER", "0");
        POLL(*w);
        w->Update_Slot_Views();
        QVERIFY(!group(*w, 1)->isEnabled());
        QCOMPARE(plot(*w, 1)->graph(1)->data()->size(), 0);
        QCOMPARE(plot(*w, 1)->graph(0)->data()->at(0)->value, 80.0);
        QCOMPARE(plot(*w, 1)->graph(0)->data()->at(1)->value, 80.0);
    }

    void damagedReplies()
    {
        startSim();
        auto w = window();
        QVector<StationSimProcess::Datagram> got;
        POLL(*w);
        QVERIFY(m_sim->capture(m_station, got));
        QByteArray reply;
        for (const auto &d : got)
            if (d.sent)
                reply = d.octets;
        QVERIFY(!reply.isEmpty());
        const QHostAddress station(m_station);
        // Every truncation fails to decode and stores nothing. Compared right after each one:
        // polling goes on meanwhile and moves the history on its own.
        for (int n = 0; n < reply.size(); ++n) {
            const QVector<quint16> before = at(w).history(0);
            at(w).handleDatagram(reply.left(n), station, 161);
            QCOMPARE(at(w).history(0), before);
            QCoreApplication::processEvents();
            QVERIFY(visibleBoxes() <= 1);
        }
        QCOMPARE(field(*w, "edtCurrPSH", 0), QStringLiteral("10"));
        QVERIFY(at(w).packetBox().isOpen());
        // Mutations: never a crash, never more than one box.
        QRandomGenerator random(60);
        for (int i = 0; i < 3000; ++i) {
            QByteArray bad = reply;
            for (int k = 0, n = 1 + random.bounded(4); k < n; ++k)
                bad[random.bounded(bad.size())] = char(random.bounded(256));
            at(w).handleDatagram(bad, station, 161);
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QCOMPARE(visibleBoxes(), 1);
    }

    // The SetRequests the station received since the last look.
    QVector<SetSeen> writes()
    {
        QVector<StationSimProcess::Datagram> got;
        if (!m_sim->capture(m_station, got, true))
            return {};
        QVector<SetSeen> out;
        for (const auto &d : got) {
            const SetSeen seen = readSet(d.octets);
            if (!d.sent && seen.pdu == 0xA3)
                out.append(seen);
        }
        return out;
    }

    // The slot's button with a value in its spin box: by its slot, which works while the group
    // is still disabled until the next refresh, or (`mouse`) by a click on the enabled button.
    void click(MainWindow &w, int slot, int value, bool mouse = false)
    {
        w.findChild<QSpinBox *>(QStringLiteral("spnLimPSH%1").arg(slot + 1))->setValue(value);
        auto *button = w.findChild<QPushButton *>(QStringLiteral("btnLimPSH%1").arg(slot + 1));
        if (mouse) {
            QVERIFY(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QVERIFY(QMetaObject::invokeMethod(
                &w, qPrintable(QStringLiteral("on_btnLimPSH%1_clicked").arg(slot + 1))));
        }
    }

    void thresholdButtons_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written"); // empty: nothing is sent
        for (int slot = 0; slot < 4; ++slot)
            for (int type : {0, 1, 2, 5, 22}) {
                QString written;
                if (slot == 0 && type == 1)
                    written = Threshold1539;
                else if (type == 2 || type == 5)
                    written = thresholdOid(slot);
                QTest::newRow(qPrintable(QStringLiteral("slot %1 type %2").arg(slot + 1).arg(type)))
                    << slot << type << written;
            }
    }
    void thresholdButtons()
    {
        QFETCH(int, slot);
        QFETCH(int, type);
        QFETCH(QString, written);
        startSim();
        auto w = window();
        set(typeOid(slot), "INTEGER", QString::number(type));
        POLL(*w);
        at(w).presetRequestCounter(41); // as after many polls: the write takes the next id
        writes();
        click(*w, slot, 253); // above the table's 250: sent as it is
        QCOMPARE(field(*w, "edtLimPSH", slot), written.isEmpty() ? QStringLiteral("0")
                                                                 : QStringLiteral("253"));
        // The poll after the click shows every datagram the click sent before it.
        POLL(*w);
        const QVector<SetSeen> seen = writes();
        if (written.isEmpty()) {
            QCOMPARE(seen.size(), 0);
            QCOMPARE(at(w).pendingOid(), QString());
            return;
        }
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.at(0).ok);
        QCOMPARE(seen.at(0).community, QStringLiteral("kestrel"));
        QCOMPARE(seen.at(0).requestId, 42);
        QCOMPARE(at(w).setRequestId(), quint16(42));
        QCOMPARE(seen.at(0).oid, written);
        QCOMPARE(seen.at(0).valueTag, quint8(0x02));
        QCOMPARE(seen.at(0).value, 253);
    }

    void writeAnswerMovesTheLine()
    {
        startSim();
        auto w = window();
        set(typeOid(2), "INTEGER", "2");
        set(thresholdOid(2), "INTEGER", "40");
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(field(*w, "edtLimPSH", 2), QStringLiteral("40"));
        click(*w, 2, 120, true);
        QTRY_COMPARE(at(w).threshold(2), 120);
        QCOMPARE(at(w).pendingOid(), QString());
        QCOMPARE(plot(*w, 2)->graph(0)->data()->at(0)->value, 120.0);
        QCOMPARE(plot(*w, 2)->graph(0)->data()->at(1)->value, 120.0);
        QCOMPARE(m_sim->command(QStringLiteral("get %1 %2").arg(m_station, thresholdOid(2))),
                 QStringLiteral("value %1 %2 INTEGER 120").arg(m_station, thresholdOid(2)));
        // Stored by the write, not marked as a change: the next poll reads what is stored.
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(field(*w, "edtLimPSH", 2), QStringLiteral("120"));
        QCOMPARE(visibleBoxes(), 0);
    }

    // A poll and a write are out together, the second of them sent where the counter comes
    // round to the first one's id (two counters of their own would have met there, and any
    // counter does after a wrap): each answer goes to its own request.
    void writeAnswerWhereTheCountersMeet_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<bool>("writeFirst");
        for (const bool writeFirst : {true, false}) {
            const char *order = writeFirst ? "poll after write" : "write after poll";
            QTest::newRow(qPrintable(QStringLiteral("%1, after a few polls").arg(order)))
                << 3 << writeFirst;
            QTest::newRow(qPrintable(QStringLiteral("%1, mid-range").arg(order)))
                << 41 << writeFirst;
            QTest::newRow(qPrintable(QStringLiteral("%1, before the wrap").arg(order)))
                << 65534 << writeFirst;
            QTest::newRow(qPrintable(QStringLiteral("%1, at the wrap").arg(order)))
                << 65535 << writeFirst;
        }
    }
    void writeAnswerWhereTheCountersMeet()
    {
        QFETCH(int, counter);
        QFETCH(bool, writeFirst);
        startSim();
        auto w = window();
        set(typeOid(2), "INTEGER", "2");
        set(thresholdOid(2), "INTEGER", "40");
        set(levelOid(2), "UInteger32", "30");
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(plot(*w, 2)->graph(0)->data()->at(0)->value, 40.0);
        // The station keeps its answers back until both requests are out.
        QVERIFY(m_sim->send(QStringLiteral("hold %1 on").arg(m_station)));
        set(levelOid(2), "UInteger32", "77");
        at(w).presetRequestCounter(quint16(counter));
        if (writeFirst) {
            click(*w, 2, 120, true);
            // The next poll would take the write's id if the counter merely stepped on.
            at(w).presetRequestCounter(quint16(at(w).setRequestId() - 1));
            w->MainTimerEvent();
        } else {
            w->MainTimerEvent();
            at(w).presetRequestCounter(quint16(at(w).getRequestId() - 1));
            click(*w, 2, 120, true);
        }
        QVERIFY(at(w).getRequestId() != at(w).setRequestId());
        QVERIFY(at(w).getRequestId() != 0);
        QVERIFY(at(w).setRequestId() != 0);
        const quint64 before = at(w).datagramsRead();
        QVERIFY(m_sim->send(QStringLiteral("hold %1 off").arg(m_station)));
        QTRY_VERIFY(at(w).datagramsRead() >= before + 2);
        // The write's answer moved the red line and ended the write...
        QCOMPARE(at(w).pendingOid(), QString());
        QCOMPARE(at(w).threshold(2), 120);
        QCOMPARE(plot(*w, 2)->graph(0)->data()->at(0)->value, 120.0);
        QCOMPARE(plot(*w, 2)->graph(0)->data()->at(1)->value, 120.0);
        // ...and the poll's answer reached the views.
        QCOMPARE(field(*w, "edtCurrPSH", 2), QStringLiteral("77"));
        QCOMPARE(at(w).history(2).last(), quint16(77));
        QCOMPARE(visibleBoxes(), 0);
    }

    void quickClicksOnlyTheLastCounts()
    {
        startSim();
        auto w = window();
        set(typeOid(1), "INTEGER", "5");
        POLL(*w);
        at(w).presetRequestCounter(1000);
        writes();
        // The station keeps both answers back until the second write has gone out.
        QVERIFY(m_sim->send(QStringLiteral("hold %1 on").arg(m_station)));
        click(*w, 1, 70);
        click(*w, 1, 90);
        const quint64 before = at(w).datagramsRead();
        QVERIFY(m_sim->send(QStringLiteral("hold %1 off").arg(m_station)));
        QTRY_COMPARE(at(w).pendingOid(), QString());
        QTRY_VERIFY(at(w).datagramsRead() >= before + 2);
        const QVector<SetSeen> seen = writes();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).requestId, 1001);
        QCOMPARE(seen.at(1).requestId, 1002);
        QCOMPARE(seen.at(1).value, 90);
        QCOMPARE(at(w).threshold(1), 90);
        QCOMPARE(plot(*w, 1)->graph(0)->data()->at(0)->value, 90.0);

        // An answer to a write that is no longer pending is dropped: the first answer again,
        // while a third write waits for a silent station.
        QVERIFY(m_sim->send(QStringLiteral("silent %1 on").arg(m_station)));
        click(*w, 1, 20);
        QCOMPARE(at(w).setRequestId(), quint16(1003));
        const QByteArray old = setAnswer(1001, thresholdOid(1), 70);
        at(w).handleDatagram(old, QHostAddress(m_station), 161);
        QCOMPARE(at(w).pendingOid(), thresholdOid(1));
        QCOMPARE(at(w).threshold(1), 90);
        // A lost write: the field shows the click, the line stays.
        QCOMPARE(field(*w, "edtLimPSH", 1), QStringLiteral("20"));
        QCOMPARE(plot(*w, 1)->graph(0)->data()->at(0)->value, 90.0);
        // The answer naming the pending id and parameter is applied.
        at(w).handleDatagram(setAnswer(1003, thresholdOid(1), 20), QHostAddress(m_station), 161);
        QCOMPARE(at(w).threshold(1), 20);
        QCOMPARE(at(w).pendingOid(), QString());
    }

    void writeAnswersThatDoNotApply()
    {
        startSim();
        auto w = window();
        holdTwoThresholds();
        POLL(*w);
        // An answer with the write's id that names another parameter first leaves it pending.
        QVERIFY(m_sim->send(QStringLiteral("silent %1 on").arg(m_station)));
        click(*w, 3, 30);
        at(w).handleDatagram(setAnswer(at(w).setRequestId(), thresholdOid(2), 30),
                          QHostAddress(m_station), 161);
        QCOMPARE(at(w).pendingOid(), thresholdOid(3));
        QCOMPARE(at(w).threshold(3), 15);
        QCOMPARE(at(w).threshold(2), 0);
        QVERIFY(m_sim->send(QStringLiteral("silent %1 off").arg(m_station)));
        // A station that refuses an INTEGER for its UInteger32 parameter: the box, and the old
        // value in the field as on the line; the write is over.
        click(*w, 0, 80);
        QTRY_VERIFY(at(w).packetBox().isOpen());
        QCOMPARE(at(w).packetBox().box()->text(),
                 QStringLiteral("Ошибка в Порог ПШ(ПП1).Неопознанная ошибка № 7 с индексом № 1"));
        QCOMPARE(at(w).threshold1539(), 60u);
        QCOMPARE(at(w).pendingOid(), QString());
        QCOMPARE(field(*w, "edtLimPSH", 0), QStringLiteral("60"));
        QCOMPARE(plot(*w, 0)->graph(0)->data()->at(0)->value, 60.0);
        QCOMPARE(visibleBoxes(), 1);
    }

    // A status-0 answer to the pending write whose binding does not echo the value written in
    // the parameter's syntax sets nothing: the write is over and the field shows the station's
    // threshold again, as the line does.
    void writeEchoesThatDoNotApply_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QByteArray>("value"); // the answer's value element
        QTest::addColumn<int>("held");
        const QByteArray unsigned30 = QByteArray::fromHex("47011e");
        QTest::newRow("NULL") << 3 << QByteArray::fromHex("0500") << 15;
        QTest::newRow("a text") << 3 << tlv(0x04, "30") << 15;
        QTest::newRow("UInteger32 for an INTEGER") << 3 << unsigned30 << 15;
        QTest::newRow("another number") << 3 << integer(31) << 15;
        QTest::newRow("slot 1: NULL") << 0 << QByteArray::fromHex("0500") << 60;
        QTest::newRow("slot 1: INTEGER for its UInteger32") << 0 << integer(30) << 60;
        QTest::newRow("slot 1: another number") << 0 << QByteArray::fromHex("47011f") << 60;
    }
    void writeEchoesThatDoNotApply()
    {
        QFETCH(int, slot);
        QFETCH(QByteArray, value);
        QFETCH(int, held);
        startSim();
        auto w = window();
        holdTwoThresholds();
        POLL(*w);
        w->Update_Slot_Views();
        QVERIFY(m_sim->send(QStringLiteral("silent %1 on").arg(m_station)));
        click(*w, slot, 30);
        const QString written = slot == 0 ? Threshold1539 : thresholdOid(slot);
        QCOMPARE(at(w).pendingOid(), written);
        QCOMPARE(field(*w, "edtLimPSH", slot), QStringLiteral("30"));
        at(w).handleDatagram(setAnswerOf(at(w).setRequestId(), written, value),
                             QHostAddress(m_station), 161);
        QCOMPARE(at(w).pendingOid(), QString());
        QCOMPARE(slot == 0 ? int(at(w).threshold1539()) : at(w).threshold(slot), held);
        QCOMPARE(field(*w, "edtLimPSH", slot), QString::number(held));
        QCOMPARE(plot(*w, slot)->graph(0)->data()->at(0)->value, double(held));
    }

    // Slot 1's threshold as the stations hold it, an unsigned object that takes noisetune's
    // INTEGER: the station holds what was clicked, and field and line show it. A write that the
    // station does not answer while it answers the poll after it set nothing: the field shows
    // the station's threshold again.
    void writtenThresholdIsWhatTheStationHolds()
    {
        startSimWritable1539(150);
        auto w = window();
        set(typeOid(0), "INTEGER", "1");
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(field(*w, "edtLimPSH", 0), QStringLiteral("150"));

        click(*w, 0, 170, true);
        QTRY_COMPARE(at(w).threshold1539(), 170u);
        QCOMPARE(at(w).pendingOid(), QString());
        QCOMPARE(m_sim->command(QStringLiteral("get %1 %2").arg(m_station, Threshold1539)),
                 QStringLiteral("value %1 %2 UInteger32 170").arg(m_station, Threshold1539));
        QCOMPARE(field(*w, "edtLimPSH", 0), QStringLiteral("170"));
        QCOMPARE(plot(*w, 0)->graph(0)->data()->at(0)->value, 170.0);
        QCOMPARE(visibleBoxes(), 0);

        // Lost: the write goes to a silent station, the next poll is answered.
        QVERIFY(m_sim->send(QStringLiteral("silent %1 on").arg(m_station)));
        click(*w, 0, 90, true);
        QCOMPARE(field(*w, "edtLimPSH", 0), QStringLiteral("90"));
        QVERIFY(m_sim->send(QStringLiteral("silent %1 off").arg(m_station)));
        POLL(*w);
        QCOMPARE(at(w).pendingOid(), QString());
        QCOMPARE(field(*w, "edtLimPSH", 0), QStringLiteral("170"));
        QCOMPARE(at(w).threshold1539(), 170u);
        QCOMPARE(m_sim->command(QStringLiteral("get %1 %2").arg(m_station, Threshold1539)),
                 QStringLiteral("value %1 %2 UInteger32 170").arg(m_station, Threshold1539));
    }

    // A slot's editor holds the station's threshold once a reply brought it, follows it while
    // the operator leaves it alone, and takes it again after each write: «Установить» untouched
    // writes back what the station holds. An editor that cannot hold the station's value (or
    // has none yet) writes nothing until the operator sets one.
    void untouchedButtonWritesWhatTheStationHolds_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("written"); // -1: nothing goes out untouched
        QTest::newRow("slot 1 type 1, unsigned 150")
            << 0 << 1 << Threshold1539 << "UInteger32" << "150" << 150;
        QTest::newRow("slot 1 type 2, 150") << 0 << 2 << thresholdOid(0) << "INTEGER" << "150" << 150;
        QTest::newRow("slot 2 type 5, 40") << 1 << 5 << thresholdOid(1) << "INTEGER" << "40" << 40;
        QTest::newRow("slot 4 type 2, 255") << 3 << 2 << thresholdOid(3) << "INTEGER" << "255" << 255;
        QTest::newRow("slot 3 type 2, 0") << 2 << 2 << thresholdOid(2) << "INTEGER" << "0" << 0;
        QTest::newRow("beyond the editor, 300") << 0 << 2 << thresholdOid(0) << "INTEGER" << "300" << -1;
        QTest::newRow("slot 1 type 1, beyond the editor")
            << 0 << 1 << Threshold1539 << "UInteger32" << "4294967295" << -1;
        QTest::newRow("negative") << 2 << 5 << thresholdOid(2) << "INTEGER" << "-5" << -1;
        QTest::newRow("a NULL") << 1 << 2 << thresholdOid(1) << "NULL" << "" << -1;
        QTest::newRow("a text") << 1 << 2 << thresholdOid(1) << "OctetString" << "150" << -1;
    }
    void untouchedButtonWritesWhatTheStationHolds()
    {
        QFETCH(int, slot);
        QFETCH(int, type);
        QFETCH(QString, parameter);
        QFETCH(QString, syntax);
        QFETCH(QString, value);
        QFETCH(int, written);
        startSimWritable1539();
        auto w = window();
        auto *editor = w->findChild<QSpinBox *>(QStringLiteral("spnLimPSH%1").arg(slot + 1));
        auto *button = w->findChild<QPushButton *>(QStringLiteral("btnLimPSH%1").arg(slot + 1));
        set(typeOid(slot), "INTEGER", QString::number(type));
        set(parameter, syntax, value);
        const QString held = m_sim->command(QStringLiteral("get %1 %2").arg(m_station, parameter));
        const auto slotClicked = [&] {
            QVERIFY(QMetaObject::invokeMethod(
                w.get(), qPrintable(QStringLiteral("on_btnLimPSH%1_clicked").arg(slot + 1))));
        };
        writes();
        // Nothing read yet: nothing to write. (The poll after it shows what the click sent.)
        slotClicked();
        POLL(*w);
        w->Update_Slot_Views();
        QCOMPARE(writes().size(), 0);
        QVERIFY(group(*w, slot)->isEnabled());

        if (written < 0) {
            QVERIFY(!button->isEnabled());
            slotClicked();
            POLL(*w);
            QCOMPARE(writes().size(), 0);
            QCOMPARE(m_sim->command(QStringLiteral("get %1 %2").arg(m_station, parameter)), held);
            // The operator's own value goes out.
            editor->setValue(100);
            QVERIFY(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(at(w).pendingOid(), parameter);
            QTRY_COMPARE(at(w).pendingOid(), QString());
            const QVector<SetSeen> seen = writes();
            QCOMPARE(seen.size(), 1);
            QCOMPARE(seen.at(0).value, 100);
            QCOMPARE(editor->value(), 100);
            return;
        }

        // Untouched: the station's own threshold goes out, and the station keeps it.
        QCOMPARE(editor->value(), written);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(at(w).pendingOid(), parameter);
        QTRY_COMPARE(at(w).pendingOid(), QString());
        QVector<SetSeen> seen = writes();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).oid, parameter);
        QCOMPARE(seen.at(0).value, written);
        QCOMPARE(m_sim->command(QStringLiteral("get %1 %2").arg(m_station, parameter)), held);
        QCOMPARE(field(*w, "edtLimPSH", slot), value);
        QCOMPARE(visibleBoxes(), 0);

        // Left alone, the editor follows the station.
        set(parameter, syntax, QStringLiteral("77"));
        POLL(*w);
        QCOMPARE(editor->value(), 77);
        // The operator's value stays while the station changes, goes out, and is then what the
        // station holds.
        editor->setValue(99);
        set(parameter, syntax, QStringLiteral("60"));
        POLL(*w);
        QCOMPARE(editor->value(), 99);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(at(w).pendingOid(), QString());
        seen = writes();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).value, 99);
        set(parameter, syntax, QStringLiteral("61"));
        POLL(*w);
        QCOMPARE(editor->value(), 61);
    }

    void secondCopyGetsItsOwnReplies()
    {
        startSim();
        auto first = window();
        auto second = window();
        QCOMPARE(at(first).localPort(), quint16(49078));
        QVERIFY(at(second).localPort() != 49078);
        POLL(*second);
        QCOMPARE(field(*second, "edtCurrPSH", 2), QStringLiteral("30"));
    }
};

ZELKON_NETNS_TEST_MAIN(QApplication, TestNoisetune)
#include "tst_noisetune.moc"
