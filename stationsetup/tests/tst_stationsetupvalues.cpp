#include "FormKeys.h"
#include "MainWindow.h"
#include "FormFixture.h"
#include "MainWindowTestAccess.h"
#include "QDigitLineWithConst.h"
#include "QDigitScroll.h"

#include "params/ParamRows.h"
#include "platform/LegacyText.h"
#include "snmp/ProSNMP.h"
#include "widgets/QDigitLine.h"
#include "widgets/StoredValues.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "TestAddresses.h"
#include "station/driver/StationSimProcess.h"

#include <QUdpSocket>
#include <QTest>
#include <QSignalSpy>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace {
using FormFixture::Texts;
using Values = QMap<quint64, QVariant>;

const QString kOid = QStringLiteral("1.3.6.1.4.1.99.1.0");

OIDPrototipe parameter(int type, qint64 key, const Texts &texts, const QString &oid = kOid)
{
    return FormFixture::parameter(type, key, texts, oid);
}

// What a widget shows, in one text.
QString shown(QWidget *w)
{
    if (auto *check = qobject_cast<QCheckBox *>(w))
        return check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    if (auto *withConst = qobject_cast<QDigitLineWithConst *>(w))
        return QString::number(withConst->Get_Value());
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(w))
        return QString::number(spin->value());
    if (auto *scroll = qobject_cast<QDigitScroll *>(w))
        return QString::number(scroll->Get_Value());
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    return QStringLiteral("-");
}

QVariant u64(quint64 v)
{
    return QVariant::fromValue<qulonglong>(v);
}

struct ElementSpec
{
    quint32 k;
    quint64 mask;
    int type;
    Texts texts; // further texts of the element's table (value texts, attributes)
};

// A container parameter whose table 0 names its elements and their masks; an element whose
// mask has all bits set reads its texts from the next table.
OIDPrototipe container(int type, const QVector<ElementSpec> &elements, const QString &oid = kOid)
{
    OIDPrototipe p = parameter(type, 0x1000, {{0x1001, QStringLiteral("Запись")}}, oid);
    for (const ElementSpec &e : elements) {
        const quint32 table = e.mask == ~quint64(0) ? e.k + 1 : e.k;
        p.Add_Text(qint64(e.k), QString::number(e.mask));
        p.Add_Sub_Text(qint64(e.mask + 1), QStringLiteral("Элемент %1").arg(e.k), table);
        p.Add_Sub_Text(qint64(e.mask + 5), QString::number(e.type), table);
        for (auto it = e.texts.cbegin(); it != e.texts.cend(); ++it)
            p.Add_Sub_Text(it.key(), it.value(), table);
    }
    return p;
}

// One element of every kind an operator edits: a one-octet number, a choice, a check box with
// its two values, a bit group, a two-octet number, a text of four octets, an address, a hardware
// address, an OID of five octets and a real.
QVector<ElementSpec> everyKind()
{
    return {
        {1, 0xFF, 6, {}},
        {2, 0xFF, 1, {{0, "Выкл"}, {3, "Вкл"}}},
        {3, 0xFF, 6, {{0, "Нет"}, {5, "Да"}, {0xFF + 24, "5:9"}}},
        {4, 0xFF, 13, {{1, "A"}, {2, "B"}, {4, "C"}}},
        {5, 0xFFFF, 7, {}},
        {6, 0xFFFFFFFF, 3, {}},
        {7, 0xFFFFFFFF, 5, {}},
        {8, 0xFFFFFFFFFFFFull, 12, {}},
        {9, 0xFFFFFFFFFFull, 10, {}},
        {10, ~quint64(0), 2, {}},
    };
}

// The octets of everyKind(), written out: 7, key 3, 5, bits 1 and 4, 0x1234, "ab", 192.168.0.1,
// 00:1A:2B:3C:4D:5E, 1.3.6.1.4.1, 1.0.
const QByteArray kEveryKind = QByteArray::fromHex(
    "07" "03" "05" "05" "3412" "61620000" "c0a80001" "001a2b3c4d5e" "2b06010401"
    "000000000000f03f");
} // namespace

Q_DECLARE_METATYPE(Texts)
Q_DECLARE_METATYPE(Values)

// Putting a value map into the configurator form, and container values between the station's
// octets and the element widgets.
class TestStationSetupValues : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<QWidget> page;
    std::unique_ptr<QScrollArea> m_area;
    QVBoxLayout *column = nullptr;

    MainWindowTestAccess a() { return MainWindowTestAccess(*w); }

    quint64 build(const OIDPrototipe &p, int position = 0)
    {
        const quint64 key = FormKeys::rowKey(position, 0);
        a().params().append(p);
        a().keys().append(key);
        w->Create_Param_Widget(a().params().last(), column, qint64(key), 0, page.get());
        return key;
    }
    QString mark(quint64 rowKey)
    {
        return a().marks().value(rowKey) ? a().marks().value(rowKey)->text() : QStringLiteral("-");
    }
    void openType(const QString &codec = QString())
    {
        StationPrototype t;
        t.Set_Codec(codec);
        a().setOpenType(t);
    }

private slots:
    void init()
    {
        QFile f(m_registry.next());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // No server: the window's own start-up asks for one and is declined at once.
        f.write("[Zelkon]\nLocation=/opt/zelkon\niphost=0.0.0.0\n");
        f.close();
        w = std::make_unique<MainWindow>();
        QVERIFY(ModalAnswerer::escapeUntil([this] { return a().startupRan(); }));
        page = std::make_unique<QWidget>();
        column = new QVBoxLayout(page.get());
        openType();
    }
    void cleanup()
    {
        page.reset();
        m_area.reset();
        w.reset();
    }

    // Each widget class shows the value in the form the read gives it, and a read clears the
    // mark of what it showed.
    void widgetClasses_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");

        const Texts none;
        QTest::newRow("combo by key") << 1 << Texts{{0, "Выкл"}, {1, "Вкл"}, {2, "Авто"}} << ""
                                      << QVariant(2) << "Авто";
        QTest::newRow("number line") << 1 << none << "" << QVariant(-56) << "-56";
        QTest::newRow("real") << 2 << none << "" << QVariant(2.5) << "2.5";
        QTest::newRow("scroll: low 32 bits") << 64 << Texts{{258, "-100000"}, {259, "100000"}}
                                             << "" << u64(0x100000007ull) << "7";
        QTest::newRow("number with constants") << 66 << Texts{{3, "Три"}} << "" << QVariant(3) << "3";
        QTest::newRow("address from its number") << 5 << none << "" << u64(0xC0A80101u)
                                                 << "192.168.1.1";
        QTest::newRow("address from decimal text") << 5 << none << "" << QVariant("167772161")
                                                   << "10.0.0.1";
        QTest::newRow("MAC without leading zeros")
            << 12 << none << "" << QVariant(QByteArray::fromHex("001a2b030405")) << "0:1A:2B:3:4:5";
        QTest::newRow("MAC short") << 12 << none << "" << QVariant(QByteArray::fromHex("ab"))
                                   << "AB:0:0:0:0:0";
        QTest::newRow("Windows-1251 text as read")
            << 3 << none << "" << QVariant(QString::fromUtf8("Привет")) << "Привет";
        QTest::newRow("text octets in the type's codec")
            << 3 << none << "KOI8-R" << QVariant(QByteArray::fromHex("f0d2")) << "Пр";
        QTest::newRow("an unknown codec is Windows-1251")
            << 3 << none << "no-such-codec" << QVariant(QByteArray::fromHex("cff0")) << "Пр";
        QTest::newRow("OID") << 10 << none << "" << QVariant("1.3.6.1") << "1.3.6.1";
        QTest::newRow("check box values 1 and 2: 2")
            << 6 << Texts{{1, "Да"}, {279, "1:2"}} << "" << QVariant(2) << "unchecked";
        QTest::newRow("check box values 1 and 2: 1")
            << 6 << Texts{{1, "Да"}, {279, "1:2"}} << "" << QVariant(1) << "checked";
        QTest::newRow("check box value without a second field")
            << 6 << Texts{{1, "Да"}, {279, "7"}} << "" << QVariant(7) << "checked";
    }
    void widgetClasses()
    {
        QFETCH(int, type);
        QFETCH(Texts, texts);
        QFETCH(QString, codec);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        openType(codec);
        const quint64 key = build(parameter(type, 255, texts));
        QWidget *editor = a().widgets().value(key);
        QVERIFY(editor);
        a().marks().value(key)->setText(QStringLiteral("*"));
        ModalAnswerer answerer;
        w->Apply_Values_To_Form(Values{{key, value}}, true);
        QCOMPARE(answerer.seen().size(), 0);
        if (shown != QLatin1String("-"))
            QCOMPARE(::shown(editor), shown);
        QCOMPARE(mark(key), QStringLiteral(" "));
        // A text is shown from its start.
        if (type == 3 || type == 10)
            QCOMPARE(qobject_cast<QLineEdit *>(editor)->cursorPosition(), 0);
    }

    // A stored number its field cannot show (a threshold of 70000 in a field of 0..250) is
    // named as stored in its page's note, without a box, and its row stays unmarked: nothing is
    // written unless the operator changes it. Shown again within the range, the note goes.
    void numbersBeyondTheirField_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Texts>("texts");
        const Texts range{{256, "Порог"}, {258, "0"}, {259, "250"}};
        Texts constants = range;
        constants.insert(3, "Три");
        QTest::newRow("number line") << 1 << range;
        QTest::newRow("scroll") << 64 << range;
        QTest::newRow("number with constants") << 66 << constants;
    }
    void numbersBeyondTheirField()
    {
        QFETCH(int, type);
        QFETCH(Texts, texts);
        const quint64 key = build(parameter(type, 255, texts));
        // The page as the form holds it: inside its scroll area.
        page->setObjectName(QStringLiteral("threshold"));
        QWidget *held = page.get();
        m_area = std::make_unique<QScrollArea>();
        m_area->setWidget(page.release());
        a().pageAreas() << m_area.get();
        const QString name = a().names().value(key)->text();
        ModalAnswerer answerer;
        for (int round = 0; round < 2; ++round) {
            w->Apply_Values_To_Form(Values{{key, 70000}}, true);
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(mark(key), QStringLiteral(" "));
            auto *note = held->findChild<QLabel *>(QStringLiteral("lblUnshown_threshold"));
            QVERIFY(note && !note->isHidden());
            QVERIFY2(note->text().endsWith(QLatin1Char('\n') + UnshownNote::captionOf(
                                               a().names().value(key)) +
                                           QStringLiteral(": 70000")),
                     qPrintable(note->text() + QLatin1Char('|') + name));
            w->Apply_Values_To_Form(Values{{key, 200}}, true);
            QCOMPARE(shown(a().widgets().value(key)), QStringLiteral("200"));
            QVERIFY(note->isHidden());
        }
    }

    // A check box without values (the first box of a bit field, under the row key) shows the
    // value's truth.
    void checkBoxTruth()
    {
        const quint64 key = build(parameter(13, 255, {{1, "A"}, {2, "B"}}));
        auto *check = qobject_cast<QCheckBox *>(a().widgets().value(key));
        QVERIFY(check);
        w->Apply_Values_To_Form(Values{{key, 5}}, true);
        QVERIFY(check->isChecked());
        w->Apply_Values_To_Form(Values{{key, 0}}, true);
        QVERIFY(!check->isChecked());
    }

    // A value a check box or combo box cannot show: the widget keeps what it shows, the parameter
    // is marked for writing, and a scalar parameter (OID ending in ".0") says so once.
    void invalidValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QString>("oid");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("box"); // empty: no box and no mark

        const QString tail = QStringLiteral(" имеет не корректное значение.\n Значение параметра "
                                            "изменено на корректное ");
        const Texts combo{{0, "Выкл"}, {1, "Вкл"}, {256, "Режим"}};
        const Texts check{{1, "Да"}, {256, "Флаг"}, {279, "1:2"}};
        QTest::newRow("combo without a text for 7")
            << 1 << combo << kOid << QVariant(7)
            << QStringLiteral("Параметр \"Режим\"") + tail + QStringLiteral("и помечено \"*\"");
        QTest::newRow("combo, OID ending in .3") << 1 << combo << "1.3.6.1.4.1.99.1.3"
                                                 << QVariant(7) << QString();
        QTest::newRow("check box neither value")
            << 6 << check << kOid << QVariant(3)
            << QStringLiteral("Параметр \"Да\"") + tail + QStringLiteral("\n и помечено \"*\"");
        QTest::newRow("check box without a second field")
            << 6 << Texts{{1, "Да"}, {279, "1"}} << kOid << QVariant(0)
            << QStringLiteral("Параметр \"Да\"") + tail + QStringLiteral("\n и помечено \"*\"");
        QTest::newRow("check box, OID ending in .3") << 6 << check << "1.3.6.1.4.1.99.1.3"
                                                     << QVariant(3) << QString();
    }
    void invalidValues()
    {
        QFETCH(int, type);
        QFETCH(Texts, texts);
        QFETCH(QString, oid);
        QFETCH(QVariant, value);
        QFETCH(QString, box);
        const quint64 key = build(parameter(type, 255, texts, oid));
        QWidget *editor = a().widgets().value(key);
        const QString before = shown(editor);
        for (bool clear : {true, false}) {
            a().marks().value(key)->setText(QStringLiteral(" "));
            ModalAnswerer answerer;
            w->Apply_Values_To_Form(Values{{key, value}}, clear);
            QCOMPARE(shown(editor), before);
            if (box.isEmpty()) {
                QCOMPARE(answerer.seen().size(), 0);
                QCOMPARE(mark(key), QStringLiteral(" "));
                continue;
            }
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Некорректные данные"));
            QCOMPARE(answerer.seen().at(0).text, box);
            QCOMPARE(mark(key), QStringLiteral("*"));
        }
    }

    // Without mark clearing (a template, a file) the widgets the map changes end marked through
    // the change slot; unchanged widgets keep their marks.
    void marksWithoutClearing()
    {
        const quint64 changed = build(parameter(1, 255, {{0, "Выкл"}, {1, "Вкл"}}), 0);
        const quint64 same = build(parameter(1, 255, {{0, "Выкл"}, {1, "Вкл"}}, "1.3.6.1.4.1.99.2.0"), 1);
        const quint64 marked = build(parameter(1, 255, {}, "1.3.6.1.4.1.99.3.0"), 2);
        a().marks().value(marked)->setText(QStringLiteral("*"));
        w->Apply_Values_To_Form(Values{{changed, 1}, {same, 0}}, false);
        QCOMPARE(mark(changed), QStringLiteral("*"));
        QCOMPARE(mark(same), QStringLiteral(" "));
        QCOMPARE(mark(marked), QStringLiteral("*"));
        // An empty map changes nothing.
        w->Apply_Values_To_Form(Values{}, true);
        QCOMPARE(mark(changed), QStringLiteral("*"));
    }

    // A group switch is set without its handler (which marks the parameter); the handler still
    // answers the operator afterwards.
    void groupSwitch()
    {
        auto *list = new QListWidget(page.get());
        auto *pages = new QStackedWidget(page.get());
        pages->addWidget(new QWidget);
        const quint64 key = build(parameter(1, 255, {{0, "Выкл"}, {1, "Вкл"}}));
        a().widgets().remove(key); // only the group item shows this parameter
        auto *item = new QListWidgetItem(QStringLiteral("Каналы"), list);
        item->setData(Qt::CheckStateRole, Qt::Unchecked);
        a().groupItems().insert(kOid, item);
        a().setGroupList(list, pages, {QStringLiteral("Каналы")}, {kOid});

        w->Apply_Values_To_Form(Values{{key, 5}}, false);
        QCOMPARE(item->checkState(), Qt::Checked);
        QCOMPARE(mark(key), QStringLiteral(" "));
        w->Apply_Values_To_Form(Values{{key, 0}}, false);
        QCOMPARE(item->checkState(), Qt::Unchecked);
        QCOMPARE(mark(key), QStringLiteral(" "));
        item->setCheckState(Qt::Checked); // the operator
        QCOMPARE(mark(key), QStringLiteral("*"));
    }

    // The boxes of a bit field: the first stands under the row key and shows the truth of its
    // entry; the others show their own entries (mend), and a read clears the field's mark.
    void bitBoxes()
    {
        const quint64 key = build(parameter(13, 255, {{1, "A"}, {2, "B"}, {4, "C"}}));
        a().marks().value(key)->setText(QStringLiteral("*"));
        const auto box = [this, key](int j) {
            return qobject_cast<QCheckBox *>(a().widgets().value(ParamRows::bitKey(key, j)));
        };
        QVERIFY(box(0) && box(1) && box(2));
        box(1)->setChecked(true);
        w->Apply_Values_To_Form(Values{{key, true},
                                       {ParamRows::bitKey(key, 1), false},
                                       {ParamRows::bitKey(key, 2), true}},
                                true);
        QVERIFY(box(0)->isChecked());
        QVERIFY(!box(1)->isChecked());
        QVERIFY(box(2)->isChecked());
        QCOMPARE(mark(key), QStringLiteral(" "));
    }

    // Container elements: the combo, +24 check box and bit boxes of an element show its value
    // (mend), and the element values encode back to the octets they came from.
    void containerElements_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QStringList>("shown"); // elements 1 to 10, then the bit boxes B and C

        QTest::newRow("flag 1") << 1 << kEveryKind
                                << QStringList{"7", "Вкл", "checked", "checked", "4660", "ab",
                                               "192.168.0.1", "0:1A:2B:3C:4D:5E", "1.3.6.1.4.1",
                                               "1", "unchecked", "checked"};
        // With flag 0 a set bit shows as an empty box.
        QTest::newRow("flag 0") << 0 << kEveryKind
                                << QStringList{"7", "Вкл", "checked", "unchecked", "4660", "ab",
                                               "192.168.0.1", "0:1A:2B:3C:4D:5E", "1.3.6.1.4.1",
                                               "1", "checked", "unchecked"};
    }
    void containerElements()
    {
        QFETCH(int, flag);
        QFETCH(QByteArray, octets);
        QFETCH(QStringList, shown);
        OIDPrototipe p = container(11, everyKind());
        p.Set_Flag(quint8(flag));
        const quint64 key = build(p);
        const auto element = [key](quint32 k) { return ParamRows::elementKey(key, k); };

        QByteArray received = octets;
        w->Decode_Container_Value(received, a().params()[0], qint64(key), 0);
        w->Apply_Values_To_Form(a().values(), true);
        QStringList got;
        for (quint32 k = 1; k <= 10; ++k)
            got << ::shown(a().widgets().value(element(k)));
        got << ::shown(a().widgets().value(ParamRows::bitKey(element(4), 1)))
            << ::shown(a().widgets().value(ParamRows::bitKey(element(4), 2)));
        QCOMPARE(got, shown);
        QCOMPARE(mark(key), QStringLiteral(" "));

        QByteArray written;
        int bitPosition = 0;
        w->Encode_Container_Value(&written, a().params()[0], qint64(key), 0, &bitPosition);
        QCOMPARE(written.toHex(), octets.toHex());
        QCOMPARE(bitPosition, 0);

        // The +24 check box writes its unchecked value (mend), the combo its key.
        qobject_cast<QCheckBox *>(a().widgets().value(element(3)))->setChecked(false);
        qobject_cast<QComboBox *>(a().widgets().value(element(2)))->setCurrentText("Выкл");
        written.clear();
        w->Encode_Container_Value(&written, a().params()[0], qint64(key), 0, &bitPosition);
        QCOMPARE(written.left(3).toHex(), QByteArray("070009"));
        QCOMPARE(mark(key), QStringLiteral("*"));
    }

    // An element value the element's combo cannot show marks the container.
    void containerElementInvalid()
    {
        const quint64 key = build(container(11, everyKind()));
        ModalAnswerer answerer;
        w->Apply_Values_To_Form(Values{{ParamRows::elementKey(key, 2), 9}}, true);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Параметр \"Элемент 2\" имеет не корректное значение.\n Значение "
                                "параметра изменено на корректное и помечено \"*\""));
        QCOMPARE(mark(key), QStringLiteral("*"));
    }

    // Octets that end inside the elements store what they hold whole; a nested container's
    // elements are read from its own field.
    void containerShortAndNested()
    {
        const quint64 key = build(container(4, {{1, 0xFF, 6, {}}, {2, 0xFFFF, 6, {}},
                                                {3, 0xFFFF, 4, {}}, {49, 0xFF, 6, {}},
                                                {50, 0xFF, 6, {}}}));
        const auto element = [key](quint32 k) { return ParamRows::elementKey(key, k); };
        QByteArray octets = QByteArray::fromHex("0102");
        w->Decode_Container_Value(octets, a().params()[0], qint64(key), 0);
        QCOMPARE(a().values().value(element(1)), u64(1));
        QVERIFY(!a().values().contains(element(2)));

        octets = QByteArray::fromHex("01020309");
        w->Decode_Container_Value(octets, a().params()[0], qint64(key), 0);
        QCOMPARE(a().values().value(element(2)), u64(0x0302));
        QVERIFY(!a().values().contains(element(49)));
        octets = QByteArray::fromHex("010203090a");
        w->Decode_Container_Value(octets, a().params()[0], qint64(key), 0);
        QCOMPARE(a().values().value(element(49)), u64(9));
        QCOMPARE(a().values().value(element(50)), u64(10));
    }

    // A container answered by a simulated station shows its elements and, unedited, encodes
    // back to the octets the station sent.
    void containerFromStation_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("syntax");
        QTest::newRow("4, an octet string") << 4 << "OCTET STRING";
        QTest::newRow("11, an Opaque") << 11 << "Opaque";
    }
    void containerFromStation()
    {
        QFETCH(int, type);
        QFETCH(QString, syntax);
        const QByteArray octets = kEveryKind;
        const QString station = TestAddresses::address(0, 1);
        stationsim::StationSimProcess sim;
        const QString value = syntax == QLatin1String("Opaque")
                                  ? QString::fromLatin1(octets.toHex())
                                  : QStringLiteral("hex:") + QString::fromLatin1(octets.toHex());
        QVERIFY2(sim.start(QStringLiteral("{\"stations\": [{\"address\": \"%1\", \"values\": "
                                          "{\"%2\": {\"type\": \"%3\", \"value\": \"%4\"}}}]}")
                               .arg(station, kOid, syntax, value)
                               .toUtf8()),
                 qPrintable(sim.errorText()));

        StationPrototype t;
        t.Set_Codec(QStringLiteral("Windows-1251"));
        OIDPrototipe p = container(type, everyKind());
        p.Set_Flag(1);
        t.Add_Parameter(p);
        a().setOpenType(t);
        const quint64 key = build(p);

        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QSignalSpy arrived(&socket, &QUdpSocket::readyRead);
        socket.writeDatagram(ProSNMP::Build_Get_Request(kOid, QStringLiteral("kestrel"), 41, 1),
                             QHostAddress(station), 161);
        QVERIFY(arrived.wait(5000));
        QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(datagram.data(), datagram.size());
        ProSNMP reply;
        QCOMPARE(reply.Parse_Get_Response(datagram, t, 1), 0);
        QByteArray received = type == 4 ? LegacyText::encode(reply.Get_Text_T4(0))
                                        : reply.Get_Opaque_T11(0);
        QCOMPARE(received.toHex(), octets.toHex());

        w->Decode_Container_Value(received, a().params()[0], qint64(key), 0);
        w->Apply_Values_To_Form(a().values(), true);
        const auto element = [key](quint32 k) { return ParamRows::elementKey(key, k); };
        QCOMPARE(shown(a().widgets().value(element(6))), QStringLiteral("ab"));
        QCOMPARE(shown(a().widgets().value(element(7))), QStringLiteral("192.168.0.1"));
        QCOMPARE(shown(a().widgets().value(element(8))), QStringLiteral("0:1A:2B:3C:4D:5E"));
        QCOMPARE(shown(a().widgets().value(element(9))), QStringLiteral("1.3.6.1.4.1"));
        QCOMPARE(shown(a().widgets().value(element(10))), QStringLiteral("1"));

        QByteArray written;
        int bitPosition = 0;
        w->Encode_Container_Value(&written, a().params()[0], qint64(key), 0, &bitPosition);
        QCOMPARE(written.toHex(), octets.toHex());
    }

    // Update shows the values held again and clears the marks of what it shows.
    void update()
    {
        const quint64 key = build(parameter(1, 255, {}));
        a().values().insert(key, 42);
        a().marks().value(key)->setText(QStringLiteral("*"));
        w->Event_Conf_Update();
        QCOMPARE(shown(a().widgets().value(key)), QStringLiteral("42"));
        QCOMPARE(mark(key), QStringLiteral(" "));
    }
};

QTEST_MAIN(TestStationSetupValues)
#include "tst_stationsetupvalues.moc"
