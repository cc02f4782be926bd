#include "FormKeys.h"
#include "MainWindow.h"
#include "FormFixture.h"
#include "MainWindowTestAccess.h"
#include "QDigitLineWithConst.h"
#include "QDigitScroll.h"

#include "params/ParamRows.h"
#include "widgets/QDigitLine.h"

#include "FreshRegistry.h"

#include <QTest>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
using FormFixture::Texts;

using FormFixture::parameter;

QString className(QObject *o)
{
    return o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("-");
}

// What the row's editor shows of its configuration.
QString detail(QWidget *w)
{
    if (auto *digits = qobject_cast<QDigitLine *>(w)) {
        digits->Set_Value(-1000000);
        const qint64 low = digits->Get_Value();
        digits->Set_Value(1000000);
        const qint64 high = digits->Get_Value();
        digits->Set_Value(low + 7);
        return QStringLiteral("%1..%2 +7=%3").arg(low).arg(high).arg(digits->Get_Value() - low);
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    if (auto *check = qobject_cast<QCheckBox *>(w))
        return check->text();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(w))
        return QStringLiteral("%1..%2/%3").arg(spin->minimum()).arg(spin->maximum()).arg(spin->decimals());
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return QStringLiteral("mask[%1] length %2").arg(edit->inputMask()).arg(edit->maxLength());
    if (auto *scroll = qobject_cast<QDigitScroll *>(w))
        return QStringLiteral("%1..%2 step %3").arg(scroll->Get_Min()).arg(scroll->Get_Max()).arg(scroll->Get_Step());
    if (auto *withConst = qobject_cast<QDigitLineWithConst *>(w)) {
        withConst->Set_Value(1000000);
        const qint64 high = withConst->Get_Value();
        withConst->Set_Value(3);
        return QStringLiteral("..%1 3=%2").arg(high).arg(w->findChild<QComboBox *>()->currentText());
    }
    return QString();
}

// The classes of a layout's items from left to right ("stretch" for a spacer).
QStringList items(QLayout *layout)
{
    QStringList out;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            out << className(item->widget());
        else if (item->layout())
            out << QStringLiteral("layout");
        else
            out << QStringLiteral("stretch");
    }
    return out;
}
} // namespace

// One row per parameter: editors by type code and attributes, their records, placement, and the
// change marks that decide what the next write sends.
class TestStationSetupForm : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<QWidget> page;
    QVBoxLayout *column = nullptr;

    MainWindowTestAccess a() { return MainWindowTestAccess(*w); }

    // Puts the parameter on the form as parameter `position` of page 0 and builds its row.
    quint64 build(const OIDPrototipe &p, int position = 0)
    {
        const quint64 key = FormKeys::rowKey(position, 0);
        a().params().append(p);
        a().keys().append(key);
        w->Create_Param_Widget(a().params().last(), column, qint64(key), 0, page.get());
        return key;
    }

    QString mark(quint64 rowKey) { return a().marks().value(rowKey) ? a().marks().value(rowKey)->text() : "-"; }

private slots:
    void init()
    {
        QFile f(m_registry.next());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Zelkon]\nLocation=/opt/zelkon\n");
        f.close();
        w = std::make_unique<MainWindow>();
        page = std::make_unique<QWidget>();
        column = new QVBoxLayout(page.get());
    }
    void cleanup()
    {
        page.reset();
        w.reset();
    }

    void editors_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<bool>("groupItem"); // the OID switches a group of the group list
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("detail");
        const Texts none;
        QTest::newRow("code 1, no texts: signed default range")
            << 1 << none << false << "QDigitLine" << "-127..127 +7=7";
        QTest::newRow("code 6, no texts: unsigned default range")
            << 6 << none << false << "QDigitLine" << "0..255 +7=7";
        QTest::newRow("limits from +3, +4") << 15 << Texts{{258, "-5"}, {259, "20"}} << false
                                            << "QDigitLine" << "-5..20 +7=7";
        QTest::newRow("step 0") << 6 << Texts{{277, "0"}} << false << "QDigitLine" << "0..255 +7=7";
        QTest::newRow("step no number")
            << 6 << Texts{{277, "fast"}} << false << "QDigitLine" << "0..255 +7=7";
        QTest::newRow("value texts: combo") << 1 << Texts{{0, "Выкл"}, {1, "Вкл"}} << false
                                            << "QComboBox" << "Выкл|Вкл";
        QTest::newRow("bound to a group item: no lowest text")
            << 1 << Texts{{0, "Выкл"}, {1, "Вкл"}} << true << "QComboBox" << "Вкл";
        QTest::newRow("+24: check box captioned by the named text")
            << 7 << Texts{{0, "Нет"}, {1, "Да"}, {279, "1:0"}} << false << "QCheckBox" << "Да";
        QTest::newRow("real number") << 2 << none << false << "QDoubleSpinBox" << "-1e+09..1e+09/6";
        QTest::newRow("text with a length") << 3 << Texts{{259, "4"}} << false << "QLineEdit"
                                            << "mask[] length 4";
        QTest::newRow("text with length 0: no limit")
            << 3 << Texts{{259, "0"}} << false << "QLineEdit" << "mask[] length 32767";
        QTest::newRow("address") << 5 << none << false << "QLineEdit"
                                 << "mask[999.999.999.999] length 15";
        QTest::newRow("OID") << 10 << none << false << "QLineEdit" << "mask[] length 32767";
        QTest::newRow("MAC") << 12 << none << false << "QLineEdit"
                             << "mask[HH:HH:HH:HH:HH:HH] length 17";
        QTest::newRow("scroll with a constant")
            << 64 << Texts{{0, "Выкл"}, {277, "5"}} << false << "QDigitScroll"
            << "-127..127 step 5";
        QTest::newRow("scroll, step 0") << 64 << Texts{{277, "0"}} << false << "QDigitScroll"
                                        << "-127..127 step 1";
        QTest::newRow("scroll, step no number") << 64 << Texts{{277, "x"}, {258, "0"}} << false
                                                << "QDigitScroll" << "0..127 step 1";
        QTest::newRow("number with constants") << 66 << Texts{{3, "Три"}} << false
                                               << "QDigitLineWithConst" << "..127 3=Три";
        QTest::newRow("code outside the table") << 30 << none << false << "-" << "";
    }
    void editors()
    {
        QFETCH(int, type);
        QFETCH(Texts, texts);
        QFETCH(bool, groupItem);
        QFETCH(QString, editor);
        QFETCH(QString, detail);
        const OIDPrototipe p = parameter(type, 255, texts);
        if (groupItem)
            a().groupItems().insert(p.Get_OID(), nullptr);
        const quint64 key = build(p);
        QWidget *widget = a().widgets().value(key);
        QCOMPARE(className(widget), editor);
        if (editor == QLatin1String("-")) {
            QVERIFY(a().marks().isEmpty());
            QVERIFY(a().names().isEmpty());
            QCOMPARE(column->count(), 1); // the empty row is still placed
            return;
        }
        QCOMPARE(mark(key), QStringLiteral(" "));
        if (editor == QLatin1String("QCheckBox"))
            QCOMPARE(a().names().value(key)->text(), QString());
        QCOMPARE(::detail(widget), detail);
    }

    // A read-only row shows a disabled editor and reports nothing; a hidden one is built,
    // recorded and connected but not shown.
    void readOnlyAndHidden_data()
    {
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("markAfterChange");
        QTest::newRow("plain") << Texts{} << true << true << "*";
        QTest::newRow("read-only") << Texts{{262, "1"}} << false << true << " ";
        QTest::newRow("+9") << Texts{{264, ""}} << true << false << "*";
        QTest::newRow("+19") << Texts{{274, "x"}} << true << false << "*";
    }
    void readOnlyAndHidden()
    {
        QFETCH(Texts, texts);
        QFETCH(bool, enabled);
        QFETCH(bool, shown);
        QFETCH(QString, markAfterChange);
        const quint64 key = build(parameter(6, 255, texts));
        page->show();
        auto *digits = qobject_cast<QDigitLine *>(a().widgets().value(key));
        QVERIFY(digits);
        QCOMPARE(digits->isEnabled(), enabled);
        QCOMPARE(digits->isVisible(), shown);
        QCOMPARE(a().marks().value(key)->isVisible(), shown);
        QCOMPARE(a().names().value(key)->isVisible(), shown);
        digits->Set_Value(12);
        QCOMPARE(mark(key), markAfterChange);
    }

    // A text row of length 4 loses a blank that fills it, with the cursor left where it was; a
    // read-only row keeps its corrector.
    void lineEditCorrector_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("cursorAfter");
        QTest::newRow("trailing blank removed") << false << "ab " << 1 << "c" << "acb" << 2;
        QTest::newRow("blank inside kept") << false << "a b" << 3 << "c" << "a bc" << 4;
        QTest::newRow("shorter text kept") << false << "a" << 1 << " " << "a " << 2;
        QTest::newRow("read-only row too") << true << "ab " << 1 << "c" << "acb" << 2;
    }
    void lineEditCorrector()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, inserted);
        QFETCH(QString, left);
        QFETCH(int, cursorAfter);
        Texts texts{{259, "4"}};
        if (readOnly)
            texts.insert(262, "1");
        const quint64 key = build(parameter(3, 255, texts));
        auto *edit = qobject_cast<QLineEdit *>(a().widgets().value(key));
        QCOMPARE(edit->maxLength(), 4);
        edit->setText(start);
        edit->setCursorPosition(cursor);
        edit->insert(inserted);
        QCOMPARE(edit->text(), left);
        QCOMPARE(edit->cursorPosition(), cursorAfter);
    }

    void spinBoxStandsLeft()
    {
        build(parameter(2, 255, {}));
        QLayout *row = column->itemAt(0)->layout();
        QCOMPARE(items(row), QStringList({"QDoubleSpinBox", "QLabel", "QLabel", "stretch"}));
        QCOMPARE(qobject_cast<QBoxLayout *>(row)->stretch(0), 2);
        QCOMPARE(qobject_cast<QBoxLayout *>(row)->stretch(3), 3);
    }

    void pushButtons_data()
    {
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QStringList>("commands");
        const Texts buttons{{1, "Пуск"}, {2, "Стоп"}};
        QTest::newRow("own OID") << buttons
                                 << QStringList{"1.3.6.1.4.1.99.1.0::1", "1.3.6.1.4.1.99.1.0::2"};
        Texts other = buttons;
        other.insert(265, "0:1.3.6.1.4.1.99.7.0");
        QTest::newRow("+10 names the OID") << other
                                           << QStringList{"1.3.6.1.4.1.99.7.0::1", "1.3.6.1.4.1.99.7.0::2"};
        Texts master = buttons;
        master.insert(265, "1:1.3.6.1.4.1.99.7.0");
        QTest::newRow("+10 of a master") << master
                                         << QStringList{"1.3.6.1.4.1.99.1.0::1", "1.3.6.1.4.1.99.1.0::2"};
    }
    void pushButtons()
    {
        QFETCH(Texts, texts);
        QFETCH(QStringList, commands);
        const quint64 key = build(parameter(65, 255, texts));
        QVERIFY(!a().widgets().contains(key));
        QVERIFY(!a().marks().contains(key));
        QStringList captions, sent;
        for (auto it = a().buttons().cbegin(); it != a().buttons().cend(); ++it) {
            captions << it.key()->text();
            sent << it.value();
        }
        captions.sort();
        sent.sort();
        QCOMPARE(captions, QStringList({"Пуск", "Стоп"}));
        QCOMPARE(sent, commands);
        auto *row = qobject_cast<QBoxLayout *>(column->itemAt(0)->layout());
        QCOMPARE(items(row), QStringList({"QLabel", "QLabel", "QPushButton", "QPushButton", "stretch"}));
        QCOMPARE(row->stretch(2), 3);
        QCOMPARE(row->stretch(3), 4);
        QCOMPARE(row->stretch(4), 5);
    }

    // Elements of a container under their element keys, read from the right tables, two levels
    // deep; an edit of an element marks the container's row.
    void containers()
    {
        OIDPrototipe p = parameter(4, 255, {{1, "100"}, {2, "200"}, {256, "Контейнер"}, {17, "300"}});
        // Element 1: itself a container (table 1) with element 17; element 2: a number line.
        p.Add_Sub_Text(105, QStringLiteral("4"), 1);
        p.Add_Sub_Text(101, QStringLiteral("Вложенный"), 1);
        p.Add_Sub_Text(17, QStringLiteral("x"), 1);
        p.Add_Sub_Text(205, QStringLiteral("6"), 2);
        p.Add_Sub_Text(201, QStringLiteral("Число"), 2);
        p.Add_Sub_Text(305, QStringLiteral("10"), 17);
        p.Add_Sub_Text(301, QStringLiteral("Глубокий"), 17);
        const quint64 key = build(p, 3);
        const quint64 e1 = ParamRows::elementKey(key, 1);
        const quint64 e2 = ParamRows::elementKey(key, 2);
        const quint64 e17 = ParamRows::elementKey(e1, 17);
        QCOMPARE(e2, (quint64(2) << 24) | 0x0300);
        QCOMPARE(className(a().widgets().value(key)), QStringLiteral("QGroupBox"));
        QCOMPARE(className(a().widgets().value(e1)), QStringLiteral("QGroupBox"));
        QCOMPARE(className(a().widgets().value(e2)), QStringLiteral("QDigitLine"));
        QCOMPARE(className(a().widgets().value(e17)), QStringLiteral("QLineEdit"));
        QCOMPARE(a().names().value(e2)->text(), QStringLiteral("Число"));
        // An OID element is named by its container.
        QCOMPARE(a().names().value(e17)->text(), QStringLiteral("Контейнер"));
        QVERIFY(!a().names().contains(key));

        // A letter typed into the OID element goes again; the container's row is marked.
        auto *oid = qobject_cast<QLineEdit *>(a().widgets().value(e17));
        QTest::keyClicks(oid, QStringLiteral("1.3a"));
        QCOMPARE(oid->text(), QStringLiteral("1.3"));
        QCOMPARE(mark(key), QStringLiteral("*"));
    }

    // An OID is digits and dots: a letter typed into it goes again, and the row is marked.
    void oidKeepsDigitsAndDots()
    {
        const quint64 key = build(parameter(10, 255, {{256, "Адрес OID"}}));
        auto *edit = qobject_cast<QLineEdit *>(a().widgets().value(key));
        QTest::keyClicks(edit, QStringLiteral("1.3x.6"));
        QCOMPARE(edit->text(), QStringLiteral("1.3.6"));
        QCOMPARE(mark(key), QStringLiteral("*"));
        QCOMPARE(a().names().value(key)->text(), QStringLiteral("Адрес OID"));
    }

    // A key with all bits set reads its texts from the next table.
    void allOnesKey()
    {
        OIDPrototipe p = parameter(6, -1, {{0, "в своей таблице"}});
        p.Add_Sub_Text(5, QStringLiteral("Выкл"), 1);
        p.Add_Sub_Text(6, QStringLiteral("Вкл"), 1);
        const quint64 key = build(p);
        QCOMPARE(className(a().widgets().value(key)), QStringLiteral("QComboBox"));
        QCOMPARE(::detail(a().widgets().value(key)), QStringLiteral("Выкл|Вкл"));
    }

    // Bits under their bit keys; toggling any of them marks the bit group's parameter, and only
    // it. Without "mask" the type writes no ticked bits, and the boxes only show the station's.
    void bitGroups()
    {
        build(parameter(6, 255, {}), 0);
        const quint64 key = build(parameter(13, 255, {{0, "Бит 0"}, {1, "Бит 1"}, {2, "Бит 2"},
                                                      {257, "mask"}},
                                            QStringLiteral("1.3.6.1.4.1.99.2.0")),
                                  1);
        const quint64 shown = build(parameter(13, 255, {{0, "Бит 0"}, {1, "Бит 1"}},
                                              QStringLiteral("1.3.6.1.4.1.99.3.0")),
                                    2);
        for (int j = 0; j < 2; ++j)
            QVERIFY(!a().widgets().value(ParamRows::bitKey(shown, j))->isEnabled());
        for (int j = 0; j < 3; ++j) {
            QCOMPARE(className(a().widgets().value(ParamRows::bitKey(key, j))), QStringLiteral("QCheckBox"));
            QCOMPARE(a().names().value(ParamRows::bitKey(key, j))->text(), QStringLiteral("Бит %1").arg(j));
        }
        qobject_cast<QCheckBox *>(a().widgets().value(ParamRows::bitKey(key, 2)))->click();
        QCOMPARE(mark(key), QStringLiteral("*"));
        QCOMPARE(mark(FormKeys::rowKey(0, 0)), QStringLiteral(" "));
    }

    // Rows into their declared boxes and tab pages, or their column when the id is not declared.
    void placement()
    {
        auto *box = new QGroupBox(QStringLiteral("Рамка"), page.get());
        auto *boxLayout = new QVBoxLayout;
        a().boxes().insert(2, box);
        a().boxLayouts().insert(2, boxLayout);
        auto *tabs = new QTabWidget(page.get());
        tabs->addTab(new QWidget, QStringLiteral("А"));
        tabs->addTab(new QWidget, QStringLiteral("Б"));
        a().tabWidgets().insert(7, tabs);
        auto *tabLayout = new QVBoxLayout;
        a().tabLayouts().insert((quint64(1) << 8) | 7, tabLayout);

        build(parameter(6, 255, {{270, "0:2"}}), 0);           // member of box 2
        build(parameter(6, 255, {{263, "0:7:1"}}), 1);         // tab 1 of set 7
        const quint64 lost = build(parameter(6, 255, {{263, "0:7:5"}}), 2); // no tab 5
        build(parameter(6, 255, {{270, "0:9"}}), 3);           // box 9 undeclared
        build(parameter(6, 255, {{263, "0:8:0"}}), 4);         // set 8 undeclared
        build(parameter(6, 255, {{263, "1:2:7:А:Б"}}), 5);     // declares set 7
        build(parameter(6, 255, {{270, "1:2:Рамка"}}), 6);     // declares box 2

        QCOMPARE(boxLayout->count(), 2);
        QCOMPARE(box->layout(), boxLayout);
        QCOMPARE(tabLayout->count(), 1);
        QCOMPARE(tabs->widget(1)->layout(), tabLayout);
        QVERIFY(a().widgets().value(lost)->isHidden());
        QVERIFY(a().marks().value(lost)->isHidden());
        // In the column: the undeclared two, the tab set's declaring row with its tabs, and the
        // box's declaring row holding the box; each with its position as stretch.
        QCOMPARE(column->count(), 4);
        QCOMPARE(column->stretch(0), 3);
        QCOMPARE(column->stretch(1), 4);
        QCOMPARE(column->stretch(2), 5);
        QCOMPARE(column->stretch(3), 6);
        QLayout *tabColumn = column->itemAt(2)->layout();
        QCOMPARE(items(tabColumn), QStringList({"layout", "QTabWidget"}));
        QLayout *boxHolder = column->itemAt(3)->layout();
        QCOMPARE(items(boxHolder->itemAt(0)->layout()), QStringList({"QLabel", "QGroupBox"}));
    }

    QDigitLine *line(quint64 key) { return qobject_cast<QDigitLine *>(a().widgets().value(key)); }

    // An enable group: the master's listed values disable the members and clear their marks.
    void enableGroup()
    {
        const quint64 master = build(parameter(6, 255, {{268, "1:4:0 2"}}, "1.3.6.1.4.1.99.1.0"), 0);
        const quint64 member = build(parameter(6, 255, {{268, "0:4"}}, "1.3.6.1.4.1.99.2.0"), 1);
        const quint64 other = build(parameter(6, 255, {{268, "0:5"}}, "1.3.6.1.4.1.99.3.0"), 2);
        line(member)->Set_Value(9);
        QCOMPARE(mark(member), QStringLiteral("*"));
        line(master)->Set_Value(2);
        QVERIFY(!line(member)->isEnabled());
        QCOMPARE(mark(member), QStringLiteral(" "));
        QVERIFY(line(other)->isEnabled());
        line(master)->Set_Value(1);
        QVERIFY(line(member)->isEnabled());
        QCOMPARE(mark(member), QStringLiteral(" "));
    }

    // Show groups: members follow their master's value with their labels; a member that becomes
    // visible and masters a group of its own takes its members along.
    void showGroups()
    {
        const quint64 a1 = build(parameter(6, 255, {{271, "1:5"}}, "1.3.6.1.4.1.99.1.0"), 0);
        const quint64 b = build(parameter(6, 255, {{271, "0:5:1 3+1:6"}}, "1.3.6.1.4.1.99.2.0"), 1);
        const quint64 c = build(parameter(6, 255, {{271, "0:6:7"}}, "1.3.6.1.4.1.99.3.0"), 2);
        line(b)->Set_Value(7);
        line(a1)->Set_Value(2);
        QVERIFY(line(b)->isHidden());
        QVERIFY(a().names().value(b)->isHidden());
        QVERIFY(a().marks().value(b)->isHidden());
        line(c)->show();
        line(a1)->Set_Value(3);
        QVERIFY(!line(b)->isHidden());
        QVERIFY(!a().marks().value(b)->isHidden());
        QVERIFY(!line(c)->isHidden()); // b is 7
        line(b)->Set_Value(1);
        QVERIFY(line(c)->isHidden());
    }

    // A check box stands for the values its +24 names; one without them (the first bit of a bit
    // group) drives show groups with 1 and 0, and no enable group.
    void checkBoxMasters()
    {
        const quint64 box = build(parameter(6, 255, {{0, "Нет"}, {1, "Да"}, {279, "1:0"},
                                                     {271, "1:5"}, {268, "1:4:0"}},
                                            "1.3.6.1.4.1.99.1.0"),
                                  0);
        const quint64 bits = build(parameter(13, 255, {{0, "Бит 0"}, {1, "Бит 1"}, {257, "mask"},
                                                       {271, "1:6"}, {268, "1:8:0"}},
                                             "1.3.6.1.4.1.99.4.0"),
                                   1);
        const quint64 shown = build(parameter(6, 255, {{271, "0:5:1"}}, "1.3.6.1.4.1.99.2.0"), 2);
        const quint64 enabled = build(parameter(6, 255, {{268, "0:4"}}, "1.3.6.1.4.1.99.3.0"), 3);
        const quint64 bitShown = build(parameter(6, 255, {{271, "0:6:1"}}, "1.3.6.1.4.1.99.5.0"), 4);
        const quint64 bitEnabled = build(parameter(6, 255, {{268, "0:8"}}, "1.3.6.1.4.1.99.6.0"), 5);
        auto *check = qobject_cast<QCheckBox *>(a().widgets().value(box));
        check->setChecked(true);
        QVERIFY(!line(shown)->isHidden());
        QVERIFY(line(enabled)->isEnabled());
        check->setChecked(false);
        QVERIFY(line(shown)->isHidden());
        QVERIFY(!line(enabled)->isEnabled());

        auto *bit0 = qobject_cast<QCheckBox *>(a().widgets().value(bits));
        bit0->click();
        QVERIFY(!line(bitShown)->isHidden());
        bit0->click();
        QVERIFY(line(bitShown)->isHidden());
        QVERIFY(line(bitEnabled)->isEnabled());
    }

    // The value of a propagation master gives its members the text paired with it.
    void propagation()
    {
        const quint64 master = build(parameter(1, 255, {{0, "Ноль"}, {1, "Один"}, {3, "Три"},
                                                        {263, "1:0:частоты"}},
                                               "1.3.6.1.4.1.99.1.0"),
                                     0);
        const quint64 member =
            build(parameter(6, 1000, {{1009, "частоты:1 100:3 250:3 999"}}, "1.3.6.1.4.1.99.2.0"), 1);
        const quint64 stranger =
            build(parameter(6, 1000, {{1009, "другие:3 555"}}, "1.3.6.1.4.1.99.3.0"), 2);
        qobject_cast<QComboBox *>(a().widgets().value(master))->setCurrentText(QStringLiteral("Три"));
        QCOMPARE(line(member)->text(), QStringLiteral("250"));
        QCOMPARE(mark(member), QStringLiteral("*"));
        QCOMPARE(mark(stranger), QStringLiteral(" "));
    }

    // Show groups that lead round in a circle end (each master is followed once per change).
    void cyclicShowGroups()
    {
        const quint64 first = build(parameter(6, 255, {{271, "1:1+0:2:0"}}, "1.3.6.1.4.1.99.1.0"), 0);
        const quint64 second = build(parameter(6, 255, {{271, "1:2+0:1:0"}}, "1.3.6.1.4.1.99.2.0"), 1);
        line(second)->Set_Value(0);
        line(first)->Set_Value(1);
        line(first)->Set_Value(0);
        QVERIFY(!line(second)->isHidden());
        QVERIFY(!line(first)->isHidden());
    }

    // The marks of the written parameter and of the parameters its link attribute names.
    void clearWriteMarks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("marks");
        QTest::newRow("master") << "1:1.3.6.1.4.1.99.2.0:1.3.6.1.4.1.99.9.0:1.3.6.1.4.1.99.3.0"
                                << "   ";
        QTest::newRow("slave") << "0:1.3.6.1.4.1.99.2.0" << " **";
        QTest::newRow("no link") << "" << " **";
    }
    void clearWriteMarks()
    {
        QFETCH(QString, link);
        QFETCH(QString, marks);
        Texts texts;
        if (!link.isEmpty())
            texts.insert(265, link);
        QList<quint64> keys;
        keys << build(parameter(6, 255, texts, "1.3.6.1.4.1.99.1.0"), 0)
             << build(parameter(6, 255, {}, "1.3.6.1.4.1.99.2.0"), 1)
             << build(parameter(6, 255, {}, "1.3.6.1.4.1.99.3.0"), 2);
        for (quint64 key : keys)
            qobject_cast<QDigitLine *>(a().widgets().value(key))->Set_Value(5);
        a().setExchangeAt(0, keys.at(0));
        w->Clear_Write_Marks();
        QString now;
        for (quint64 key : keys)
            now += mark(key);
        QCOMPARE(now, marks);
    }

    // Marks are cleared on the leaves one, three, five ... levels below the root only.
    void clearChangeMarks()
    {
        QWidget root;
        auto *one = new QLabel(QStringLiteral("*"), &root);
        auto *level1 = new QWidget(&root);
        auto *two = new QLabel(QStringLiteral("*"), level1);
        auto *level2 = new QWidget(level1);
        auto *three = new QLabel(QStringLiteral("*"), level2);
        auto *other = new QLabel(QStringLiteral("x"), &root);
        w->Clear_Change_Marks(&root);
        QCOMPARE(one->text(), QStringLiteral(" "));
        QCOMPARE(two->text(), QStringLiteral("*"));
        QCOMPARE(three->text(), QStringLiteral(" "));
        QCOMPARE(other->text(), QStringLiteral("x"));
    }

    void widgetValueText_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("type");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QString>("text");
        QTest::newRow("unchecked check box") << "" << 7 << Texts{{0, "Нет"}, {1, "Да"}, {256, "Питание"}, {279, "1"}}
                                             << "Группа>Питание=uncheck; ";
        QTest::newRow("combo on a named station")
            << "Южная" << 1 << Texts{{0, "Выкл"}, {1, "Вкл"}, {256, "Режим"}}
            << "Южная>Группа>Режим=Выкл; ";
        QTest::newRow("line on a tab in a box")
            << "" << 6 << Texts{{256, "Частота"}, {263, "0:7:1"}, {270, "0:2"}}
            << "Группа>Вторая>Рамка>Частота=0; ";
        QTest::newRow("declaring box") << "" << 6 << Texts{{256, "Частота"}, {270, "1:4:Своя"}}
                                       << "Группа>Своя>Частота=0; ";
    }
    void widgetValueText()
    {
        QFETCH(QString, station);
        QFETCH(int, type);
        QFETCH(Texts, texts);
        QFETCH(QString, text);
        StationPrototype station_type;
        station_type.Set_Group_Name(3, QStringLiteral("Группа"));
        OIDPrototipe tabSet = parameter(6, 255, {{263, "1:2:7:Первая:Вторая"}, {270, "1:2:Рамка"}},
                                        "1.3.6.1.4.1.99.8.0");
        tabSet.Set_Group(3);
        OIDPrototipe p = parameter(type, 255, texts);
        p.Set_Group(3);
        station_type.Add_Parameter(tabSet);
        station_type.Add_Parameter(p);
        a().setOpenType(station_type);
        if (!station.isEmpty()) {
            auto *names = w->findChild<QComboBox *>(QStringLiteral("comboNameRVS"));
            names->addItem(station);
            names->setCurrentIndex(1);
        }
        build(p);
        QCOMPARE(w->Widget_Value_Text(p.Get_OID()), text);
    }
};

QTEST_MAIN(TestStationSetupForm)
#include "tst_stationsetupform.moc"
