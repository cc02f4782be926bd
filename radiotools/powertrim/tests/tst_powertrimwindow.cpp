#include "PowertrimFixture.h"

#include "CutTexts.h"
#include "DesktopFont.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolButton>

using namespace powertrimtest;

namespace {

enum Kind { Read, Regulation, Write, Other };

// Bytes of a set by wire position.
using Positions = QMap<int, int>;

// A valid set unlike any the station holds.
const QByteArray kForeignSet = QByteArray::fromHex("5b8fbf52cbf59a6f");

} // namespace

// A style of the kind some desktops bring: tabs that do not fit are shortened, no arrows.
class ShorteningStyle : public QProxyStyle
{
public:
    ShorteningStyle() : QProxyStyle(QStringLiteral("fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_TabBar_ElideMode)
            return Qt::ElideMiddle;
        if (hint == SH_TabBar_PreferNoArrows)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

class TestPowertrimWindow : public QObject
{
    Q_OBJECT

private slots:
    // A data-driven test shares one station and window between its rows.
    void init()
    {
        if (m_sharedBy != QTest::currentTestFunction()) {
            m_window.reset();
            m_answerer.reset();
            m_station.reset();
            m_sharedBy = QTest::currentTestFunction();
        }
    }

    void cleanup()
    {
        QVERIFY(QTest::qWaitFor([] { return ModalAnswerer::visibleMessageBoxes() == 0; }, 2000));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_answerer.reset();
        m_station.reset();
    }

    void formWithoutAddressSendsNothing()
    {
        auto station = startStation();
        MainWindow w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Настройка коэффициентов мощности"));
        QCOMPARE(child<QLineEdit>(w, "eIP")->text(), QStringLiteral("192.168.137.1"));
        QCOMPARE(button(w, "bConnect")->text(), QStringLiteral("Подключить"));
        QVERIFY(!child<QTabWidget>(w, "tabWidget")->isEnabled());
        QCOMPARE(child<QTabWidget>(w, "tabWidget")->currentIndex(), 0);
        for (int n = 1; n <= 4; ++n) {
            QVERIFY(!child<QWidget>(w, QStringLiteral("tabSlot%1").arg(n))->isEnabled());
            for (const char *row : kNames) {
                QPushButton *set = button(w, QStringLiteral("bSetP%1%2").arg(n).arg(row));
                QVERIFY(set->text().isEmpty());
                QVERIFY(!set->isEnabled());
            }
            // The page exceptions of the ranges.
            QCOMPARE(spin(w, n, "A3")->minimum(), n == 1 ? 80 : 60);
            QCOMPARE(spin(w, n, "D1")->maximum(), n == 3 ? 250 : 255);
        }
        QSignalSpy received(station.get(), &PowerStation::received);
        QVERIFY(!received.wait(600));
        QVERIFY(!MainWindowTestAccess(w).socket());
    }

    // One read to each slot, in port order, one pause apart; a silent slot's page stays off.
    void startupReadsEverySlot()
    {
        auto station = startStation();
        station->setSilent(3, true);
        auto w = connectedWindow(*station, 3);
        QCOMPARE(child<QLineEdit>(*w, "eIP")->text(), TestAddresses::address(0, 1));
        QVERIFY(!child<QLineEdit>(*w, "eIP")->isEnabled());
        const QList<PowerStation::Capture> reads = station->capturedCommand(0);
        QCOMPARE(reads.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(reads[i].slot, i + 1);
            QCOMPARE(reads[i].bytes, bytes("808a00"));
        }
        // Three 200 ms pauses between the first and the fourth, as the kernel stamped their
        // arrival (a pause can only run long); without the pauses all four come within a few
        // milliseconds.
        QVERIFY2(reads[3].msecs - reads[0].msecs >= 3 * 200 - 3,
                 qPrintable(QString::number(reads[3].msecs - reads[0].msecs)));
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(child<QWidget>(*w, QStringLiteral("tabSlot%1").arg(n))->isEnabled(), n != 3);
            if (n != 3)
                QCOMPARE(pageSet(*w, n), station->current(n));
        }
        // The silent slot's page keeps the form's values.
        QCOMPARE(spin(*w, 3, "A1")->value(), 180);
    }

    // A stored coefficient a field cannot show is named in the page's note (the field at its
    // nearest end) and never written back as that end: an untouched write of such a slot sends
    // nothing and says why; a slot whose values all show goes back byte for byte.
    void storedValuesOutsideTheFields_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<Positions>("stored"); // wire position -> value
        QTest::addColumn<QStringList>("shown");     // "row=value" of the fields it changes
        QTest::addColumn<QStringList>("note");
        QTest::addColumn<QStringList>("operatorSets"); // "row=value", then a write goes
        QTest::newRow("slot 1 in range") << 1 << Positions{} << QStringList{}
                                         << QStringList{} << QStringList{};
        QTest::newRow("slot 1 analog 70..250")
            << 1 << Positions{{0, 70}, {2, 250}} << QStringList{"A3=80", "A1=210"}
            << QStringList{"Максимальный (Аналоговые каналы): 250",
                           "Минимальный (Аналоговые каналы): 70"}
            << QStringList{"A3=90", "A1=200"};
        QTest::newRow("slot 2 analog minimum 50")
            << 2 << Positions{{0, 50}} << QStringList{"A3=60"}
            << QStringList{"Минимальный (Аналоговые каналы): 50"} << QStringList{"A3=61"};
        QTest::newRow("slot 3 digital maximum 255")
            << 3 << Positions{{5, 255}} << QStringList{"D1=250"}
            << QStringList{"Максимальный (Цифровые каналы): 255"} << QStringList{"D1=249"};
        QTest::newRow("slot 4 digital maximum 255 shows")
            << 4 << Positions{{5, 255}} << QStringList{"D1=255"} << QStringList{}
            << QStringList{};
        QTest::newRow("slot 4 reduced 2 at 30")
            << 4 << Positions{{7, 30}} << QStringList{"D5=90"}
            << QStringList{"Пониженный 2 (Цифровые каналы): 30"} << QStringList{"D5=100"};
    }

    void storedValuesOutsideTheFields()
    {
        QFETCH(int, slot);
        QFETCH(Positions, stored);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, note);
        QFETCH(QStringList, operatorSets);
        auto station = startStation();
        QByteArray set = station->current(slot);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            set[it.key()] = char(it.value());
        QVERIFY(station->setCurrent(slot, set));
        auto w = connectedWindow(*station);
        for (const QString &field : shown)
            QCOMPARE(spin(*w, slot, field.section('=', 0, 0).toLatin1())->value(),
                     field.section('=', 1).toInt());
        auto *shownNote =
            w->findChild<QLabel *>(QStringLiteral("lblUnshown_tabSlot%1").arg(slot));
        // A page not in view is hidden with its tab: the note's own state tells.
        QCOMPARE(shownNote && !shownNote->isHidden(), !note.isEmpty());
        for (const QString &line : note)
            QVERIFY2(shownNote->text().contains(line), qPrintable(shownNote->text()));
        child<QTabWidget>(*w, "tabWidget")->setCurrentIndex(slot - 1);

        station->clearCaptured();
        ModalAnswerer answerer;
        button(*w, QStringLiteral("bWriteP%1").arg(slot))->click();
        QTRY_COMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].title, QStringLiteral("Установка коэфициентов"));
        if (note.isEmpty()) {
            // Byte for byte what the slot holds.
            QCOMPARE(station->capturedCommand(2).size(), 1);
            QCOMPARE(station->capturedCommand(2)[0].bytes, bytes("808a0200") + set);
            QCOMPARE(answerer.seen()[0].text,
                     QStringLiteral("Установка коэфициентов слота %1 прошла успешно").arg(slot));
            QCOMPARE(station->current(slot), set);
            return;
        }
        for (const QString &line : note)
            QVERIFY2(answerer.seen()[0].text.contains(line), qPrintable(answerer.seen()[0].text));
        QVERIFY(!button(*w, QStringLiteral("bWriteP%1").arg(slot))->isChecked());
        QCOMPARE(MainWindowTestAccess(*w).attempts(), quint8(0));
        QSignalSpy received(station.get(), &PowerStation::received);
        QVERIFY(!received.wait(300));
        QVERIFY(station->capturedCommand(2).isEmpty());
        QCOMPARE(station->current(slot), set);

        // Set by the operator, each such field is written as set, and the note goes.
        for (const QString &field : operatorSets)
            spin(*w, slot, field.section('=', 0, 0).toLatin1())
                ->setValue(field.section('=', 1).toInt());
        QVERIFY(shownNote->isHidden());
        button(*w, QStringLiteral("bWriteP%1").arg(slot))->click();
        QTRY_COMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen()[1].text,
                 QStringLiteral("Установка коэфициентов слота %1 прошла успешно").arg(slot));
        QCOMPARE(station->capturedCommand(2).size(), 1);
        QCOMPARE(station->capturedCommand(2)[0].bytes, bytes("808a0200") + pageSet(*w, slot));
    }

    // A factory set outside the fields goes to the slot as read, named on the page, and the
    // slot's echo of it is a success.
    void factorySetOutsideTheFields()
    {
        auto station = startStation();
        QByteArray factory = station->factory(1);
        factory[0] = char(70);
        QVERIFY(station->setFactory(1, factory));
        auto w = connectedWindow(*station);
        station->clearCaptured();
        ModalAnswerer answerer;
        button(*w, "bSetDefaultP1")->click();
        QTRY_COMPARE(answerer.seen().size(), 1);
        QCOMPARE(station->capturedCommand(2)[0].bytes, bytes("808a0201") + factory);
        QCOMPARE(answerer.seen()[0].text,
                 QStringLiteral("Установка коэфициентов слота 1 прошла успешно"));
        QCOMPARE(spin(*w, 1, "A3")->value(), 80);
        auto *note = w->findChild<QLabel *>(QStringLiteral("lblUnshown_tabSlot1"));
        QVERIFY(note && !note->isHidden());
        QVERIFY2(note->text().contains(QStringLiteral("Минимальный (Аналоговые каналы): 70")),
                 qPrintable(note->text()));
    }

    void classification_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("other");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("pendingWrite");
        QTest::addColumn<bool>("accepted");
        const QByteArray set = kForeignSet;
        const QByteArray read = bytes("808a00") + set + set;
        const QByteArray write = bytes("808a02") + set;
        const QByteArray regulation = bytes("808a0196"); // 150, the last value sent
        // clang-format off
        QTest::newRow("read answer, 19 bytes, 3001") << 3001 << false << read << int(Read) << 1 << false << true;
        QTest::newRow("read answer, 3002") << 3002 << false << read << int(Read) << 2 << false << true;
        QTest::newRow("read answer, 3003") << 3003 << false << read << int(Read) << 3 << false << true;
        QTest::newRow("read answer, 3004") << 3004 << false << read << int(Read) << 4 << false << true;
        QTest::newRow("read answer from 3005") << 3005 << false << read << int(Read) << 1 << false << false;
        QTest::newRow("read answer from another address") << 3001 << true << read << int(Read) << 1 << false << false;
        QTest::newRow("read answer, 18 bytes") << 3001 << false << read.left(18) << int(Read) << 1 << false << false;
        QTest::newRow("read answer, 20 bytes") << 3001 << false << read + '\0' << int(Read) << 1 << false << false;
        QTest::newRow("read command, 3 bytes") << 3001 << false << bytes("808a00") << int(Read) << 1 << false << false;
        QTest::newRow("byte 0 not 80") << 3001 << false << bytes("818a00") + set + set << int(Read) << 1 << false << false;
        QTest::newRow("byte 1 not 8A") << 3001 << false << bytes("808b00") + set + set << int(Read) << 1 << false << false;
        QTest::newRow("regulation echo, the value sent") << 3002 << false << regulation << int(Regulation) << 2 << false << true;
        QTest::newRow("regulation echo with more bytes") << 3004 << false << regulation + "xy" << int(Regulation) << 4 << false << true;
        QTest::newRow("regulation echo, another value") << 3001 << false << bytes("808a0197") << int(Regulation) << 1 << false << false;
        QTest::newRow("regulation echo from 3005") << 3005 << false << regulation << int(Regulation) << 1 << false << false;
        QTest::newRow("regulation echo from another address") << 3001 << true << regulation << int(Regulation) << 1 << false << false;
        QTest::newRow("write echo, write pending") << 3001 << false << write << int(Write) << 1 << true << true;
        QTest::newRow("write echo, no write pending") << 3001 << false << write << int(Write) << 1 << false << false;
        QTest::newRow("write echo, 12 bytes") << 3002 << false << write + '\0' << int(Write) << 2 << true << false;
        QTest::newRow("write echo, 10 bytes") << 3002 << false << write.left(10) << int(Write) << 2 << true << false;
        QTest::newRow("write echo from another address") << 3001 << true << write << int(Write) << 1 << true << false;
        QTest::newRow("command 03") << 3001 << false << bytes("808a03") + set << int(Other) << 1 << false << false;
        QTest::newRow("command FF") << 3001 << false << bytes("808aff") + set + set << int(Other) << 1 << false << false;
        // clang-format on
    }

    // Exactly the datagrams the protocol accepts change anything: a marker that is always
    // accepted follows each one, so once the marker shows, the datagram before it was handled.
    void classification()
    {
        QFETCH(int, port);
        QFETCH(bool, other);
        QFETCH(QByteArray, datagram);
        QFETCH(int, kind);
        QFETCH(int, slot);
        QFETCH(bool, pendingWrite);
        QFETCH(bool, accepted);

        if (!m_station) {
            m_station = startStation();
            m_window = connectedWindow(*m_station);
            MainWindowTestAccess(*m_window).tickTimer()->stop();
            m_answerer = std::make_unique<ModalAnswerer>();
        }
        MainWindow &w = *m_window;
        MainWindowTestAccess access(w);
        QVERIFY(access.socket());
        // A write echo is judged against the page: the page holds what the echo carries.
        if (kind == Write)
            setPage(w, slot, kForeignSet);
        const QByteArray before[4] = {pageSet(w, 1), pageSet(w, 2), pageSet(w, 3), pageSet(w, 4)};
        access.setLastRegulationValue(150);
        access.setUnansweredTicks(5);
        access.setWritePending(slot, pendingWrite);
        const int boxes = m_answerer->seen().size();

        const QHostAddress me = TestAddresses::hostAddress(0, 1);
        QVERIFY(m_station->sendFrom(quint16(port), datagram, me, access.localPort(), other));
        // The marker: a read answer of another slot with a set of its own.
        const int markerSlot = slot == 4 ? 1 : 4;
        QByteArray marker = m_station->current(markerSlot);
        marker[1] = char(107 + (m_round++ % 40));
        QVERIFY(m_station->sendFrom(quint16(3000 + markerSlot), bytes("808a00") + marker + marker,
                                    me, access.localPort()));
        QTRY_COMPARE(pageSet(w, markerSlot), marker);

        const bool readTaken = kind != Write && pageSet(w, slot) == kForeignSet;
        const bool regulationTaken = access.unansweredTicks() == 0;
        const bool writeTaken = m_answerer->seen().size() > boxes;
        QCOMPARE(readTaken, kind == Read && accepted);
        QCOMPARE(regulationTaken, kind == Regulation && accepted);
        QCOMPARE(writeTaken, kind == Write && accepted);
        if (writeTaken) {
            QCOMPARE(m_answerer->seen().last().text,
                     QStringLiteral("Установка коэфициентов слота %1 прошла успешно").arg(slot));
            QVERIFY(!access.writePending(slot));
        }
        for (int n = 1; n <= 4; ++n)
            if (n != markerSlot && !(readTaken && n == slot))
                QCOMPARE(pageSet(w, n), before[n - 1]);
        // Put the station's own sets back for the next row.
        setPage(w, slot, m_station->current(slot));
        access.setWritePending(slot, false);
    }

    // Write sends mode 0 with the page in wire order after switching the slot's regulation off;
    // factory reset sends mode 1 with the factory set as read; each slot reports in its own text.
    void writeAndFactoryReset()
    {
        auto station = startStation();
        auto w = connectedWindow(*station);
        ModalAnswerer answerer;
        // The page's regulation box as it stood when each write reached the station.
        QList<bool> regulationWhenSent;
        QCheckBox *watched = child<QCheckBox>(*w, "chkR1");
        connect(station.get(), &PowerStation::received, this, [&](const PowerStation::Capture &c) {
            if (c.bytes.size() > 2 && c.bytes[2] == 2)
                regulationWhenSent << watched->isChecked();
        });
        watched->setChecked(true);
        const QByteArray entered = bytes("5a8cbe50c8f09670");
        setPage(*w, 1, entered);
        station->clearCaptured();
        button(*w, "bWriteP1")->click();
        QTRY_COMPARE(answerer.seen().size(), 1);
        QCOMPARE(station->capturedCommand(2).size(), 1);
        QCOMPARE(station->capturedCommand(2)[0].bytes, bytes("808a0200") + entered);
        QCOMPARE(station->capturedCommand(2)[0].slot, 1);
        QCOMPARE(regulationWhenSent, QList<bool>{false});
        QCOMPARE(answerer.seen()[0].title, QStringLiteral("Установка коэфициентов"));
        QCOMPARE(answerer.seen()[0].text,
                 QStringLiteral("Установка коэфициентов слота 1 прошла успешно"));
        QVERIFY(!button(*w, "bWriteP1")->isChecked());
        QVERIFY(button(*w, "bUpdateP3")->isEnabled());
        QCOMPARE(pageSet(*w, 1), entered);

        // One byte altered by the station: slot 2's own text.
        station->setWriteEcho(PowerStation::WriteEcho::Altered);
        child<QTabWidget>(*w, "tabWidget")->setCurrentIndex(1);
        button(*w, "bWriteP2")->click();
        QTRY_COMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen()[1].text,
                 QStringLiteral("Установка коэфициентов слота 2 прошла с ошибками"));

        // Factory reset of slot 3: the factory set as read, the page loaded with it.
        station->setWriteEcho(PowerStation::WriteEcho::Held);
        const QByteArray factory = station->factory(3);
        child<QTabWidget>(*w, "tabWidget")->setCurrentIndex(2);
        watched = child<QCheckBox>(*w, "chkR3");
        watched->setChecked(true);
        station->clearCaptured();
        regulationWhenSent.clear();
        button(*w, "bSetDefaultP3")->click();
        QTRY_COMPARE(answerer.seen().size(), 3);
        QCOMPARE(station->capturedCommand(2)[0].bytes, bytes("808a0201") + factory);
        QCOMPARE(station->capturedCommand(2)[0].slot, 3);
        QCOMPARE(regulationWhenSent, QList<bool>{false});
        QCOMPARE(pageSet(*w, 3), factory);
        QCOMPARE(answerer.seen()[2].text,
                 QStringLiteral("Установка коэфициентов слота 3 прошла успешно"));
        QVERIFY(!button(*w, "bSetDefaultP3")->isChecked());
        QVERIFY(button(*w, "bWriteP3")->isEnabled());
    }

    // Clicking the checked action button again cancels; unchecking a read by hand frees the
    // buttons on every page and leaves the read pending.
    void cancelAndBusyState_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("slot");
        QTest::newRow("write 1") << "bWriteP" << 1;
        QTest::newRow("write 4") << "bWriteP" << 4;
        QTest::newRow("factory reset 2") << "bSetDefaultP" << 2;
        QTest::newRow("read 3") << "bUpdateP" << 3;
        QTest::newRow("read 4") << "bUpdateP" << 4;
    }

    void cancelAndBusyState()
    {
        QFETCH(QString, action);
        QFETCH(int, slot);
        auto station = startStation();
        auto w = connectedWindow(*station);
        MainWindowTestAccess access(*w);
        for (int n = 1; n <= 4; ++n)
            station->setSilent(n, true);
        child<QTabWidget>(*w, "tabWidget")->setCurrentIndex(slot - 1);
        QPushButton *own = button(*w, action + QString::number(slot));
        own->click();
        QVERIFY(own->isChecked());
        QVERIFY(own->isEnabled());
        QCOMPARE(access.attempts(), quint8(1));
        QCOMPARE(access.writePending(slot), action != QStringLiteral("bUpdateP"));
        for (const char *a : {"bWriteP", "bSetDefaultP", "bUpdateP"})
            for (int n = 1; n <= 4; ++n) {
                QPushButton *b = button(*w, QLatin1String(a) + QString::number(n));
                QCOMPARE(b->isEnabled(), b == own);
            }
        own->click();
        QVERIFY(!own->isChecked());
        for (const char *a : {"bWriteP", "bSetDefaultP", "bUpdateP"})
            for (int n = 1; n <= 4; ++n)
                QVERIFY(button(*w, QLatin1String(a) + QString::number(n))->isEnabled());
        QCOMPARE(access.writePending(slot), false);
        QCOMPARE(access.attempts(), quint8(action == QStringLiteral("bUpdateP") ? 1 : 0));
        if (action == QStringLiteral("bUpdateP")) {
            // Still pending: the station's late answer ends it.
            station->setSilent(slot, false);
            QVERIFY(station->sendFrom(quint16(3000 + slot), station->readAnswer(slot),
                                      TestAddresses::hostAddress(0, 1), access.localPort()));
            QTRY_COMPARE(access.attempts(), quint8(0));
        }
    }

    void validation_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        struct Row
        {
            const char *first, *second;
            int value;
            const char *equal, *greater;
        };
        const Row rows[] = {
            {"A1", "A2", 158,
             "Максимальный коэффициент аналогового канала не должен быть равен номинальному",
             "Максимальный коэффициент аналогового канала должен быть больше номинального"},
            {"A2", "A3", 106,
             "Номинальный коэффициент аналогового канала не должен быть равен минимальному",
             "Номинальный коэффициент аналогового канала должен быть больше минимального"},
            {"D1", "D2", 210,
             "Максимальный коэффициент цифрового канала не должен быть равен номинальному",
             "Максимальный коэффициент цифрового канала должен быть больше номинального"},
            {"D2", "D4", 158,
             "Номинальный коэффициент цифрового канала не должен быть равен 'Пониженный 1'",
             "Номинальный коэффициент цифрового канала должен быть больше 'Пониженный 1'"},
            {"D4", "D5", 115,
             "Коэффициент 'Пониженный 1' цифрового канала не должен быть равен 'Пониженный 2'",
             "Коэффициент 'Пониженный 1' цифрового канала должен быть больше 'Пониженный 2'"},
            {"D5", "D3", 90,
             "Коэффициент 'Пониженный 2' цифрового канала не должен быть равен минимальному",
             "Коэффициент 'Пониженный 2' цифрового канала должен быть больше минимального"},
        };
        int other = 2;
        for (const Row &r : rows) {
            QTest::addRow("%s=%s slot 1", r.first, r.second)
                << 1 << r.first << r.second << r.value << QString::fromUtf8(r.equal);
            QTest::addRow("%s=%s slot %d", r.first, r.second, other)
                << other << r.first << r.second << r.value << QString::fromUtf8(r.greater);
            other = other == 4 ? 2 : other + 1;
        }
    }

    // A refused write shows its box, unchecks the button and sends nothing.
    void validation()
    {
        QFETCH(int, slot);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, value);
        QFETCH(QString, text);
        if (!m_station) {
            m_station = startStation();
            m_window = connectedWindow(*m_station);
        }
        MainWindow &w = *m_window;
        ModalAnswerer answerer;
        setPage(w, slot, m_station->current(slot));
        spin(w, slot, first.toLatin1())->setValue(value);
        spin(w, slot, second.toLatin1())->setValue(value);
        child<QTabWidget>(w, "tabWidget")->setCurrentIndex(slot - 1);
        m_station->clearCaptured();
        button(w, QStringLiteral("bWriteP%1").arg(slot))->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].title, QStringLiteral("Установка коэфициентов"));
        QCOMPARE(answerer.seen()[0].text, text);
        QVERIFY(!button(w, QStringLiteral("bWriteP%1").arg(slot))->isChecked());
        QCOMPARE(MainWindowTestAccess(w).attempts(), quint8(0));
        QSignalSpy received(m_station.get(), &PowerStation::received);
        QVERIFY(!received.wait(300));
        QVERIFY(m_station->capturedCommand(2).isEmpty());
        setPage(w, slot, m_station->current(slot));
    }

    void setButtons_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("60") << 2 << 60 << QStringList{"A3", "D3"};
        QTest::newRow("90, shared end") << 2 << 90 << QStringList{"A3", "D3", "D5"};
        QTest::newRow("91") << 3 << 91 << QStringList{"A3", "D5"};
        QTest::newRow("106, shared end") << 4 << 106 << QStringList{"A2", "A3", "D5"};
        QTest::newRow("115, shared end") << 1 << 115 << QStringList{"A2", "D4", "D5"};
        QTest::newRow("130") << 2 << 130 << QStringList{"A2", "D4"};
        QTest::newRow("158, shared end") << 1 << 158 << QStringList{"A1", "A2", "D2", "D4"};
        QTest::newRow("210, shared end") << 3 << 210 << QStringList{"A1", "D1", "D2"};
        QTest::newRow("211") << 4 << 211 << QStringList{"D1"};
        QTest::newRow("255") << 1 << 255 << QStringList{"D1"};
    }

    // Each set button offers the regulated value inside its coefficient's range, both ends in.
    void setButtons()
    {
        QFETCH(int, slot);
        QFETCH(int, value);
        QFETCH(QStringList, enabled);
        MainWindow w;
        w.show();
        // As a connection and the slot's first answer leave them.
        child<QTabWidget>(w, "tabWidget")->setEnabled(true);
        child<QTabWidget>(w, "tabWidget")->setCurrentIndex(slot - 1);
        child<QWidget>(w, QStringLiteral("tabSlot%1").arg(slot))->setEnabled(true);
        QCheckBox *chk = child<QCheckBox>(w, QStringLiteral("chkR%1").arg(slot));
        QSlider *slider = child<QSlider>(w, QStringLiteral("sliderP%1R").arg(slot));
        QSpinBox *regulated = child<QSpinBox>(w, QStringLiteral("spinP%1R").arg(slot));
        chk->setChecked(true);
        QVERIFY(slider->isEnabled() && regulated->isEnabled());
        slider->setValue(value);
        QCOMPARE(regulated->value(), value);
        for (const char *row : kNames) {
            QPushButton *set = button(w, QStringLiteral("bSetP%1%2").arg(slot).arg(row));
            const bool in = enabled.contains(QLatin1String(row));
            QCOMPARE(set->isEnabled(), in);
            QCOMPARE(set->text(), in ? QStringLiteral("<- %1").arg(value) : QString());
        }
        // A set button takes the value into its own spin box.
        QPushButton *first = button(w, QStringLiteral("bSetP%1%2").arg(slot).arg(enabled[0]));
        first->click();
        QCOMPARE(spin(w, slot, enabled[0].toLatin1())->value(), value);
        // Moving the spin box moves the slider.
        regulated->setValue(value == 255 ? 254 : value + 1);
        QCOMPARE(slider->value(), regulated->value());
        chk->setChecked(false);
        QVERIFY(!slider->isEnabled() && !regulated->isEnabled());
        for (const char *row : kNames) {
            QPushButton *set = button(w, QStringLiteral("bSetP%1%2").arg(slot).arg(row));
            QVERIFY(!set->isEnabled());
            QVERIFY(set->text().isEmpty());
        }
    }

    // At the window's width the four slot titles do not fit side by side: the bar scrolls, and
    // the current title is shown whole, also under a style that would rather shorten them.
    void slotTitlesWholeAtTheWindowsWidth_data()
    {
        QTest::addColumn<bool>("shortening");
        QTest::newRow("the program's style") << false;
        QTest::newRow("a style that shortens tabs") << true;
    }

    void slotTitlesWholeAtTheWindowsWidth()
    {
        QFETCH(bool, shortening);
        QStyle *usual = QApplication::style();
        const QString usualName = usual->objectName();
        if (shortening)
            QApplication::setStyle(new ShorteningStyle);
        const auto restore = qScopeGuard([&] {
            if (shortening)
                QApplication::setStyle(usualName);
        });
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The window is as wide as its form asks, unless its pages need more in this font.
        QCOMPARE(w.width(), qMax(560, w.minimumSizeHint().width()));
        QTabWidget *tabs = child<QTabWidget>(w, "tabWidget");
        QTabBar *bar = tabs->tabBar();
        int together = 0;
        for (int i = 0; i < tabs->count(); ++i)
            together += bar->fontMetrics().horizontalAdvance(tabs->tabText(i));
        QVERIFY2(together > bar->width(), "the titles fit side by side: nothing to test");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            const QString title = QStringLiteral("Приемопередатчик  %1").arg(i + 1);
            QCOMPARE(tabs->tabText(i), title);
            const QRect shown = bar->tabRect(i);
            QVERIFY2(shown.width() >= bar->fontMetrics().horizontalAdvance(title),
                     qPrintable(title + QStringLiteral(" is shortened")));
            QVERIFY2(bar->rect().contains(shown), qPrintable(title + QStringLiteral(" is cut")));
            for (const QToolButton *arrow : bar->findChildren<QToolButton *>()) {
                if (arrow->isVisible())
                    QVERIFY2(!arrow->geometry().intersects(shown),
                             qPrintable(title + QStringLiteral(" is under an arrow")));
            }
        }
    }

    // At the desktop's fonts the window opens at its form's size or what its contents need,
    // says what it is doing while the four reads go out, and keeps its size and every text
    // whole when regulation labels the set buttons on any page. (The slot titles scroll in
    // their bar, the current one whole: slotTitlesWholeAtTheWindowsWidth.)
    void sizeAndTextsAtTheDesktopFonts_data()
    {
        QTest::addColumn<int>("pixels");
        for (const int pixels : {12, 13, 16})
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(pixels))) << pixels;
    }
    void sizeAndTextsAtTheDesktopFonts()
    {
        QFETCH(int, pixels);
        const DesktopFont font(pixels);
        auto station = startStation();
        auto w = std::make_unique<MainWindow>();
        QStringList captions;
        connect(station.get(), &PowerStation::received, w.get(),
                [&] { captions << button(*w, "bConnect")->text(); });
        w->setDeviceAddress(TestAddresses::address(0, 1));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QSize opened = w->size();
        QCOMPARE(opened, QSize(560, 411).expandedTo(w->minimumSizeHint()));
        QTRY_COMPARE(button(*w, "bConnect")->text(), QStringLiteral("Отключить"));
        const QString connecting = QStringLiteral("Подключение…");
        QCOMPARE(captions, QStringList({connecting, connecting, connecting, connecting}));
        const auto whole = [&w](const QString &when) {
            QApplication::processEvents();
            QStringList cut;
            for (const QString &text : cutTexts(w.get()))
                if (!text.startsWith(QLatin1String("tabWidget: tab bar")))
                    cut << when + QLatin1String(": ") + text;
            return cut;
        };
        QCOMPARE(whole(QStringLiteral("connected")).join(QLatin1Char('\n')), QString());
        QCOMPARE(w->size(), opened);
        QTabWidget *tabs = child<QTabWidget>(*w, "tabWidget");
        for (int n = 1; n <= 4; ++n) {
            tabs->setCurrentIndex(n - 1);
            child<QCheckBox>(*w, QStringLiteral("chkR%1").arg(n))->setChecked(true);
            for (const int value : {130, 255, 158, 60, 210}) {
                child<QSpinBox>(*w, QStringLiteral("spinP%1R").arg(n))->setValue(value);
                const QString when = QStringLiteral("page %1 at %2").arg(n).arg(value);
                QCOMPARE(whole(when).join(QLatin1Char('\n')), QString());
                QVERIFY2(w->size() == opened, qPrintable(when));
            }
        }
    }

    // Clicked while it says "Подключение…": disconnected, no further reads, no ticking, and the
    // button and the address field as before the connection.
    void clickWhileConnectingDisconnects()
    {
        auto station = startStation();
        MainWindow w;
        bool clicked = false;
        connect(station.get(), &PowerStation::received, &w, [&] {
            if (!clicked) {
                clicked = true;
                QTimer::singleShot(0, button(w, "bConnect"), &QPushButton::click);
            }
        });
        w.setDeviceAddress(TestAddresses::address(0, 1));
        w.show();
        QTRY_VERIFY(clicked);
        QTRY_VERIFY(child<QLineEdit>(w, "eIP")->isEnabled());
        QSignalSpy received(station.get(), &PowerStation::received);
        QVERIFY(!received.wait(1500));
        QVERIFY(station->capturedCommand(0).size() < 4);
        QCOMPARE(station->capturedCommand(1).size(), 0);
        QVERIFY(!button(w, "bConnect")->isChecked());
        QCOMPARE(button(w, "bConnect")->text(), QStringLiteral("Подключить"));
        QVERIFY(!MainWindowTestAccess(w).tickTimer()->isActive());
    }

    void changingPageSwitchesRegulationOff()
    {
        MainWindow w;
        w.show();
        QTabWidget *tabs = child<QTabWidget>(w, "tabWidget");
        for (int n = 1; n <= 4; ++n)
            child<QCheckBox>(w, QStringLiteral("chkR%1").arg(n))->setChecked(true);
        tabs->setCurrentIndex(2);
        for (int n = 1; n <= 4; ++n)
            QVERIFY(!child<QCheckBox>(w, QStringLiteral("chkR%1").arg(n))->isChecked());
    }

    // A text in the address field that is no address (the mask keeps none of "a.b.c.d") is
    // named at the connect and nothing is sent; it sent nothing before either, but unsaid.
    void addressThatIsNoAddress()
    {
        auto station = startStation();
        ModalAnswerer answerer;
        MainWindow w;
        w.setDeviceAddress(QStringLiteral("a.b.c.d"));
        w.show();
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.boxes(), QStringList(QStringLiteral("Подключение|Ничего не сохранено и "
                                                              "не отправлено:\nIP: группа 1 не "
                                                              "заполнена")));
        QCOMPARE(button(w, "bConnect")->text(), QStringLiteral("Подключить"));
        QVERIFY(!button(w, "bConnect")->isChecked());
        QVERIFY(child<QLineEdit>(w, "eIP")->isEnabled());
        QVERIFY(!child<QWidget>(w, "tabSlot1")->isEnabled());
        QVERIFY(!MainWindowTestAccess(w).socket());
        QVERIFY(station->captured().isEmpty());
    }

    // The socket error box waits for nobody and shows once at a time.
    void socketErrorBox()
    {
        MainWindow w;
        w.show();
        QMetaObject::invokeMethod(
            &w, "socketError", Q_ARG(QAbstractSocket::SocketError, QAbstractSocket::NetworkError));
        QMetaObject::invokeMethod(
            &w, "socketError",
            Q_ARG(QAbstractSocket::SocketError, QAbstractSocket::DatagramTooLargeError));
        QCOMPARE(ModalAnswerer::visibleMessageBoxes(), 1);
        QMessageBox *box = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(top); b && b->isVisible())
                box = b;
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Ошибка сокета"));
        // The latest error, not the first.
        QCOMPARE(box->text(),
                 QStringLiteral("Код ошибки%1").arg(int(QAbstractSocket::DatagramTooLargeError)));
        box->close();
        QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 0);
    }

    // Closing the window ends the program with the event loop's code.
    void closingTheWindowEndsTheProgram()
    {
        MainWindow w;
        w.show();
        QTimer::singleShot(0, &w, &QWidget::close);
        QCOMPARE(qApp->exec(), 0);
    }

private:
    std::unique_ptr<PowerStation> m_station;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ModalAnswerer> m_answerer;
    int m_round = 0;
    QString m_sharedBy;
};

QTEST_MAIN(TestPowertrimWindow)
#include "tst_powertrimwindow.moc"
