#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"

#include "DesktopFont.h"
#include "ModalAnswerer.h"
#include "TestAddresses.h"
#include "map/QRVSMap.h"
#include "map/StationAddress.h"
#include "params/ParamRows.h"
#include "platform/LegacyText.h"
#include "station/driver/StationSimProcess.h"
#include "widgets/QDigitLine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <QTextCodec>
#include <QTimer>
#include <QUdpSocket>
#include <QTest>
#include <QSignalSpy>

#include <memory>

namespace {

// The station's address: the test's own agent or a simulated station listens there, port 161.
QString stationAddress()
{
    return TestAddresses::address(0, 1);
}
const QString kMap = QStringLiteral("Участок окна");
const QString kStationName = QStringLiteral("РС Окно");
const QString kCommunity = QStringLiteral("okno-7");

// The window's title: the page, and the station it talks to.
QString title(const QString &page)
{
    return page + QStringLiteral(": ") + kStationName + QStringLiteral(" - ") + stationAddress();
}

const QString kEditors = QStringLiteral("Редакторы");
const QString kPlacement = QStringLiteral("Размещение");
const QString kLists = QStringLiteral("Списки абонентов");
const QString kEmpty = QStringLiteral("Пустая страница");
const QString kValues = QStringLiteral("Значения");
enum Group {
    EditorsGroup = 10,
    PlacementGroup = 11,
    ListsGroup = 12,
    EmptyGroup = 13,
    ValuesGroup = 14
};

// The values page: an address, a short address, a MAC address, a text, a number line, a real
// number, a choice whose keys have gaps, a bit group, a list of carried and hand-held radios,
// and a number line whose value is never read.
enum ValueRow { Address, ShortAddress, Mac, Text, Number, Real, Choice, Bits, List, Unread };

const QString kFirstOid = QStringLiteral("1.3.6.1.4.1.46.10.1.0");

// One parameter of the editors' page and what its row must show.
struct EditorCase
{
    const char *tag;
    quint8 type;
    qint64 key;
    QMap<qint64, QString> texts; // table 0
    QString editorClass;         // "" = nothing registered
    QString name;                // a label of that text beside the editor
    QString mask;
    bool enabled;
};

QVector<EditorCase> editorCases()
{
    // Names live under key + 1; the others are written out.
    return {
        {"integer 65535", 1, 65535, {{65536, "Целое"}}, "QDigitLine", "Целое", "", true},
        {"unsigned 65535",
         6,
         65535,
         {{65536, "Беззнаковое"}},
         "QDigitLine",
         "Беззнаковое",
         "",
         true},
        {"choice with gaps",
         1,
         7,
         {{0, "выкл"}, {5, "вкл"}, {8, "Режим"}},
         "QComboBox",
         "Режим",
         "",
         true},
        {"read-only", 7, 255, {{256, "Счётчик"}, {262, "1"}}, "QDigitLine", "Счётчик", "", false},
        {"read-only other text",
         8,
         255,
         {{256, "Шкала"}, {262, "да"}},
         "QDigitLine",
         "Шкала",
         "",
         true},
        {"real", 2, 0, {{1, "Уровень"}}, "QDoubleSpinBox", "Уровень", "", true},
        {"text of 8", 3, 0, {{1, "Позывной"}, {4, "8"}}, "QLineEdit", "Позывной", "XXXXXXXX", true},
        {"text without length", 3, 0, {{1, "Примечание"}}, "QLineEdit", "Примечание", "", true},
        {"address",
         5,
         0,
         {{1, "Адрес шлюза"}},
         "QLineEdit",
         "Адрес шлюза",
         "999.999.999.999",
         true},
        {"oid", 10, 0, {{1, "Объект"}}, "QLineEdit", "Объект", "", true},
        {"mac", 12, 0, {{1, "MAC"}, {7, "1"}}, "QLineEdit", "MAC", "HH:HH:HH:HH:HH:HH", false},
        {"short address", 49, 0, {{1, "Абонент"}}, "QLineEdit", "Абонент", "999.999.99999", true},
        {"bits",
         17,
         7,
         {{1, "Авария"}, {2, "Перегрев"}, {4, "Питание"}, {8, "Состояние"}},
         "QCheckBox",
         "Перегрев",
         "",
         true},
        {"empty bit group", 18, 7, {}, "", "", "", true},
        {"code 0", 0, 0, {{1, "Пусто"}}, "", "", "", true},
        {"configurator's code 64", 64, 255, {{256, "Прокрутка"}}, "", "", "", true},
    };
}

// The container of the editors' page: elements 1 (a number line), 2 (a container of its own
// whose element 40 is an address), 3 (a code no editor has) and 5 (an OID); its name is shown by
// the address and the OID.
OIDPrototipe container()
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.46.10.99.0"));
    p.Set_Group(EditorsGroup);
    p.Set_Type(4);
    p.Set_Key(0x10);
    p.Set_Community(kCommunity);
    p.Add_Text(0x11, QStringLiteral("Блок"));
    p.Add_Text(1, QStringLiteral("100"));
    p.Add_Text(2, QStringLiteral("200"));
    p.Add_Text(3, QStringLiteral("300"));
    p.Add_Text(5, QStringLiteral("500"));
    p.Add_Text(40, QStringLiteral("400"));
    p.Add_Sub_Text(105, QStringLiteral("6"), 1);
    p.Add_Sub_Text(101, QStringLiteral("Первый элемент"), 1);
    p.Add_Sub_Text(205, QStringLiteral("33"), 2);
    p.Add_Sub_Text(201, QStringLiteral("Вложенный блок"), 2);
    p.Add_Sub_Text(40, QString(), 2);
    p.Add_Sub_Text(405, QStringLiteral("5"), 40);
    p.Add_Sub_Text(305, QStringLiteral("22"), 3);
    p.Add_Sub_Text(505, QStringLiteral("10"), 5);
    return p;
}

OIDPrototipe parameter(int group, int n, quint8 type, qint64 key,
                       const QMap<qint64, QString> &texts)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.46.%1.%2.0").arg(group).arg(n));
    p.Set_Group(group);
    p.Set_Type(type);
    p.Set_Key(key);
    p.Set_Community(kCommunity);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        p.Add_Text(it.key(), it.value());
    return p;
}

// The placement page, in order: 0 declares frame 1 (vertical), 1 in frame 1, 2 declares frame 2
// (horizontal), 3 in frame 2, 4 declares tab set 7 (pages "A" and "B"), 5 on page 1 of tab set 7,
// 6 on page 5 of tab set 7 (it has none), 7 in frame 9 and 8 on a page of tab set 8 (neither
// declared), 9 declares frame 5 without a title, 10 to 17 plain rows. Every row a number line.
QVector<OIDPrototipe> placementParameters()
{
    const QStringList frames{"1:1:Рамка В", "0:1", "1:2:Рамка Г:h", "0:2", "", "", "", "0:9", "",
                             "1:5"};
    const QStringList tabs{"", "", "", "", "1:2:7:A:B", "0:7:1", "0:7:5", "", "0:8:0", ""};
    QVector<OIDPrototipe> out;
    for (int i = 0; i < 18; ++i) {
        QMap<qint64, QString> texts{{256, QStringLiteral("Строка %1").arg(i)}};
        if (i < frames.size() && !frames.at(i).isEmpty())
            texts.insert(255 + 15, frames.at(i));
        if (i < tabs.size() && !tabs.at(i).isEmpty())
            texts.insert(255 + 8, tabs.at(i));
        out << parameter(PlacementGroup, i, 6, 255, texts);
    }
    return out;
}

QVector<StationPrototype> stationTypes()
{
    QVector<StationPrototype> types = MapFixture::stationTypes();
    for (StationPrototype &type : types) {
        if (type.Get_Type_Number() != MapFixture::TypeStation)
            continue;
        const QList<QPair<int, QString>> groups{{EditorsGroup, kEditors},
                                                {PlacementGroup, kPlacement},
                                                {ListsGroup, kLists},
                                                {EmptyGroup, kEmpty},
                                                {ValuesGroup, kValues}};
        for (const auto &g : groups) {
            type.Set_Group_Name(g.first, g.second);
            type.Set_Group_Purpose(g.first, StationPrototype::PurposeWindow);
        }
        const QVector<EditorCase> cases = editorCases();
        for (int i = 0; i < cases.size(); ++i) {
            OIDPrototipe p = parameter(EditorsGroup, i + 1, cases.at(i).type, cases.at(i).key,
                                       cases.at(i).texts);
            type.Add_Parameter(p);
        }
        type.Add_Parameter(container());
        for (const OIDPrototipe &p : placementParameters())
            type.Add_Parameter(p);
        const QList<QPair<quint8, qint64>> values{{5, 0}, {49, 0}, {12, 0}, {3, 0},  {6, 65535},
                                                  {2, 0}, {1, 9},  {17, 7}, {51, 0}, {7, 255}};
        for (int i = 0; i < values.size(); ++i) {
            const qint64 key = values.at(i).second;
            QMap<qint64, QString> texts{{key + 1, QStringLiteral("Значение %1").arg(i)}};
            if (i == Choice) {
                texts.insert(0, QStringLiteral("ноль"));
                texts.insert(5, QStringLiteral("пять"));
                texts.insert(9, QStringLiteral("девять"));
            }
            if (i == Bits) {
                texts.insert(1, QStringLiteral("Авария"));
                texts.insert(2, QStringLiteral("Перегрев"));
                texts.insert(4, QStringLiteral("Питание"));
            }
            type.Add_Parameter(parameter(ValuesGroup, i, values.at(i).first, key, texts));
        }
        for (int kind : {48, 50, 51}) {
            type.Add_Parameter(parameter(ListsGroup, kind, quint8(kind), 0,
                                         {{1, QStringLiteral("Список %1").arg(kind)}}));
        }
    }
    return types;
}

// Whether `w` lies inside `top`.
bool inside(const QWidget *w, const QWidget *top)
{
    return top && top->isAncestorOf(w);
}

QStringList labelTexts(const QWidget *parent)
{
    QStringList out;
    for (const QLabel *l : parent->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        out << l->text();
    return out;
}

bool layoutHolds(QLayout *layout, QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && layoutHolds(item->layout(), w)))
            return true;
    }
    return false;
}

// The stretch factor of the content layout's item that holds `w`; -1 when none does.
int contentStretch(QWidget *content, QWidget *w)
{
    auto *layout = qobject_cast<QBoxLayout *>(content->layout());
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && layoutHolds(item->layout(), w)))
            return layout->stretch(i);
    }
    return -1;
}

} // namespace

class TestParamWindow : public MapWindowTest
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("paramwindow")};
    // The station's agent: the test's own socket on the station's address, port 161.
    std::unique_ptr<QUdpSocket> m_agent;

    QListWidget *stationList() { return child<QListWidget>("lstRVS"); }

    // Opens the window of `group` through the station list's menu.
    void open(const QString &group)
    {
        ModalAnswerer answerer;
        answerer.pickMenuAction(group);
        stationList()->clearSelection();
        stationList()->item(0)->setSelected(true);
        emit stationList()->customContextMenuRequested(QPoint(2, 2));
        QCOMPARE(answerer.seen().size(), 1);
    }

    QWidget *editor(quint64 key) { return m_a->paramWidgets().value(key); }

    // The next datagram the agent receives, with its sender's port.
    QNetworkDatagram received()
    {
        if (!m_agent->hasPendingDatagrams())
            m_agent->waitForReadyRead(5000);
        return m_agent->hasPendingDatagrams() ? m_agent->receiveDatagram() : QNetworkDatagram();
    }

    void drainAgent()
    {
        while (m_agent->hasPendingDatagrams())
            m_agent->receiveDatagram();
    }

    int eventRows() { return EventCells(*m_w).rowCount(); }

    // Every column of a list table as wide as its header and its records; the first column
    // that is narrower, or -1.
    static int narrowColumn(const QTableWidget *table)
    {
        for (int c = 0; c < table->columnCount(); ++c) {
            int wanted = table->horizontalHeader()->sectionSizeHint(c);
            for (int r = 0; r < table->rowCount(); ++r) {
                if (const QTableWidgetItem *item = table->item(r, c))
                    wanted = qMax(wanted, QFontMetrics(item->font()).horizontalAdvance(item->text()));
            }
            if (table->columnWidth(c) < wanted)
                return c;
        }
        return -1;
    }

    void clickButton(const QString &text)
    {
        const auto buttons = m_a->paramDialog()->findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->text() == text)
                b->click();
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.setUp(&error), qPrintable(error));
        const quint32 map = m_f.addMap(kMap);
        QVERIFY(map > 0);
        MapFixture::Station s;
        s.name = kStationName;
        s.pos = QPoint(100, 100);
        s.namePos = QPoint(100, 140);
        s.ip1 = StationAddress::fromText(stationAddress());
        QVERIFY(m_f.addStation(map, s) > 0);
    }

    void init()
    {
        m_agent = std::make_unique<QUdpSocket>();
        QVERIFY2(m_agent->bind(QHostAddress(stationAddress()), 161),
                 qPrintable(m_agent->errorString()));
        m_w = std::make_unique<MainWindow>();
        m_a = std::make_unique<MainWindowTestAccess>(*m_w);
        QVERIFY(m_f.prepare(*m_w));
        m_a->prototypes() = stationTypes();
        ModalAnswerer answerer;
        MapFixture::chooseMap(answerer, kMap);
        child<QAction>("MAP_Open")->trigger();
        QVERIFY(m_a->mapOpen());
    }

    void cleanup()
    {
        m_a.reset();
        m_w.reset();
        m_agent.reset();
    }

    // The menu entry opens a window titled with the group's name and the station's name and
    // address, one editor per parameter,
    // each of the class, range, mask, state and name its type code and attributes ask for.
    void editorsByTypeCode()
    {
        open(kEditors);
        QDialog *dialog = m_a->paramDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), title(kEditors));
        QWidget *content = m_a->paramContent();

        const QVector<EditorCase> cases = editorCases();
        QCOMPARE(m_a->paramKeys().size(), cases.size() + 1);
        for (int i = 0; i < cases.size(); ++i) {
            const EditorCase &c = cases.at(i);
            const quint64 key = quint64(i) << 8;
            QCOMPARE(m_a->paramKeys().at(i), key);
            QWidget *w = editor(key);
            const QString seen = w ? QString::fromLatin1(w->metaObject()->className()) : "";
            QVERIFY2(seen == c.editorClass, c.tag);
            QVERIFY2(m_a->paramMarks().contains(key) == !c.editorClass.isEmpty(), c.tag);
            if (!w)
                continue;
            QVERIFY2(w->isEnabled() == c.enabled, c.tag);
            const QWidget *labelParent = c.type == 17 ? w->parentWidget() : content;
            QVERIFY2(labelTexts(labelParent).contains(c.name), c.tag);
            if (auto *line = qobject_cast<QLineEdit *>(w))
                QVERIFY2(line->inputMask().section(QLatin1Char(';'), 0, 0) == c.mask, c.tag);
        }

        // Ranges: the number lines clamp to them, the real numbers reach far.
        auto *integer = qobject_cast<QDigitLine *>(editor(0 << 8));
        integer->Set_Value(100000);
        QCOMPARE(integer->text(), QStringLiteral("32767"));
        integer->Set_Value(-100000);
        QCOMPARE(integer->text(), QStringLiteral("-32767"));
        auto *unsignedLine = qobject_cast<QDigitLine *>(editor(1 << 8));
        unsignedLine->Set_Value(100000);
        QCOMPARE(unsignedLine->text(), QStringLiteral("65535"));
        unsignedLine->Set_Value(-5);
        QCOMPARE(unsignedLine->text(), QStringLiteral("0"));
        auto *real = qobject_cast<QDoubleSpinBox *>(editor(5 << 8));
        QCOMPARE(real->minimum(), -1e9);
        QCOMPARE(real->maximum(), 1e9);
        QCOMPARE(real->decimals(), 6);
        real->setValue(123456.789012);
        QCOMPARE(real->value(), 123456.789012);
        // Items in key order, without the attributes above the key.
        auto *combo = qobject_cast<QComboBox *>(editor(2 << 8));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("выкл"));
        QCOMPARE(combo->itemText(1), QStringLiteral("вкл"));

        // A bit group: one check box per value text under key | (j << 16).
        const quint64 bits = 12 << 8;
        for (int j = 0; j < 3; ++j)
            QVERIFY(qobject_cast<QCheckBox *>(editor(ParamRows::bitKey(bits, j))));
        QVERIFY(!editor(ParamRows::bitKey(bits, 3)));
        QCOMPARE(labelTexts(editor(bits)->parentWidget()),
                 (QStringList{"Авария", "Перегрев", "Питание"}));
        QCOMPARE(qobject_cast<QGroupBox *>(editor(bits)->parentWidget())->title(),
                 QStringLiteral("Состояние"));

        // The container and its elements two levels deep; an element of an unknown code
        // builds an empty row.
        const quint64 box = quint64(cases.size()) << 8;
        auto *group = qobject_cast<QGroupBox *>(editor(box));
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("Блок"));
        QWidget *first = editor(ParamRows::elementKey(box, 1));
        QVERIFY(qobject_cast<QDigitLine *>(first));
        QVERIFY(labelTexts(group).contains(QStringLiteral("Первый элемент")));
        auto *inner = qobject_cast<QGroupBox *>(editor(ParamRows::elementKey(box, 2)));
        QVERIFY(inner && group->isAncestorOf(inner));
        auto *address = qobject_cast<QLineEdit *>(
            editor(ParamRows::elementKey(ParamRows::elementKey(box, 2), 40)));
        QVERIFY(address && inner->isAncestorOf(address));
        QCOMPARE(address->inputMask().section(QLatin1Char(';'), 0, 0),
                 QStringLiteral("999.999.999.999"));
        QVERIFY(labelTexts(inner).contains(QStringLiteral("Блок")));
        QVERIFY(!editor(ParamRows::elementKey(box, 3)));
        auto *oid = qobject_cast<QLineEdit *>(editor(ParamRows::elementKey(box, 5)));
        QVERIFY(oid && oid->inputMask().isEmpty());
    }

    // Frames and tab sets where the rows declare them, rows of undeclared ones in the content,
    // a row on a missing page left out, and the stretch of each row by its index.
    void framesTabsAndStretch()
    {
        open(kPlacement);
        QWidget *content = m_a->paramContent();
        auto row = [&](int i) { return editor(quint64(i) << 8); };

        QGroupBox *vertical = m_a->paramFrames().value(1);
        QGroupBox *horizontal = m_a->paramFrames().value(2);
        QVERIFY(vertical && horizontal);
        QCOMPARE(vertical->title(), QStringLiteral("Рамка В"));
        QVERIFY(qobject_cast<QVBoxLayout *>(vertical->layout()));
        QVERIFY(qobject_cast<QHBoxLayout *>(horizontal->layout()));
        QVERIFY(!m_a->paramFrames().contains(5)); // a declaration without its title
        for (int i : {0, 1})
            QVERIFY2(inside(row(i), vertical), qPrintable(QString::number(i)));
        for (int i : {2, 3})
            QVERIFY2(inside(row(i), horizontal), qPrintable(QString::number(i)));
        // The declaring rows leave their frames in their own places.
        QCOMPARE(contentStretch(content, vertical), 0);
        QCOMPARE(contentStretch(content, horizontal), 2);

        QTabWidget *tabs = m_a->paramTabs().value(7);
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("A"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("B"));
        QCOMPARE(m_a->paramTabPages().keys(), (QList<int>{7, 263}));
        QCOMPARE(m_a->paramTabPages().value(263), tabs->widget(1));
        QCOMPARE(contentStretch(content, tabs), 4);
        QCOMPARE(contentStretch(content, row(4)), 4); // above its tab set
        QVERIFY(inside(row(5), tabs->widget(1)));

        // Page 5 does not exist: built and registered, but shown nowhere.
        QVERIFY(row(6));
        QVERIFY(!inside(row(6), tabs));
        QCOMPARE(contentStretch(content, row(6)), -1);
        QVERIFY(row(6)->isHidden());

        // Undeclared frame and tab set, and the frame whose declaration fell short.
        for (int i : {7, 8, 9})
            QCOMPARE(contentStretch(content, row(i)), i);
        QCOMPARE(contentStretch(content, row(15)), 15);
        QCOMPARE(contentStretch(content, row(16)), 0);
        QCOMPARE(contentStretch(content, row(17)), 1);
    }

    void listTables()
    {
        open(kLists);
        struct Expect
        {
            int index;
            int kind;
            QList<int> columns;
            QString header; // of column `at`
            int at;
        };
        const QList<Expect> expected{
            {0, 48, {12}, QStringLiteral("Промежуточное\nустройство\nуправления"), 1},
            {1, 50, {14}, QStringLiteral("Координаты"), 13},
            {2, 51, {13, 11}, QStringLiteral("Устройство\nпринуд.\nторможения"), 1},
        };
        for (const Expect &e : expected) {
            const quint64 key = quint64(e.index) << 8;
            auto *table = qobject_cast<QTableWidget *>(editor(key));
            QVERIFY(table);
            QCOMPARE(table->columnCount(), e.columns.first());
            QCOMPARE(table->rowCount(), 0);
            QCOMPARE(table->minimumHeight(), 200);
            QCOMPARE(table->horizontalHeaderItem(e.at)->text(), e.header);
            QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("ДМР\nидентификатор"));
            QCOMPARE(narrowColumn(table), -1);
            auto *box = qobject_cast<QGroupBox *>(table->parentWidget());
            QCOMPARE(box->title(), QStringLiteral("Список %1").arg(e.kind));
            auto *caption = qobject_cast<QLabel *>(editor(key | 0x20000));
            QVERIFY(caption && caption->parentWidget() == box && caption->text().isEmpty());
            auto *second = qobject_cast<QTableWidget *>(editor(key | 0x10000));
            QCOMPARE(second != nullptr, e.columns.size() == 2);
            if (second) {
                QCOMPARE(second->columnCount(), 11);
                QCOMPARE(second->horizontalHeaderItem(5)->text(),
                         QStringLiteral("№\nрадиостанции"));
                QCOMPARE(narrowColumn(second), -1);
                QCOMPARE(labelTexts(box), (QStringList{"", "Список возимых радиостанций",
                                                       "Список носимых радиостанций"}));
            }
            QVERIFY(m_a->paramMarks().contains(key));
        }
    }

    // The first GetRequest: the first parameter's OID and community under the next value of
    // the counter polling also counts with, from the current station socket to port 161; the
    // window's id matches its reply at every counter value, skips 0, and polling goes on with
    // the next one.
    void firstRequestAndSharedCounter_data()
    {
        QTest::addColumn<qint32>("counter");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<quint32>("pollId");
        QTest::newRow("start") << 0 << 1u << 2u;
        QTest::newRow("above 2^31") << 0x7FFFFFFF << 0x80000000u << 0x80000001u;
        QTest::newRow("last") << qint32(0xFFFFFFFE) << 0xFFFFFFFFu << 1u;
        QTest::newRow("ran round") << qint32(0xFFFFFFFF) << 1u << 2u;
    }

    void firstRequestAndSharedCounter()
    {
        QFETCH(qint32, counter);
        QFETCH(quint32, id);
        QFETCH(quint32, pollId);
        // The simulated station takes the agent's place; it answers the window with an error
        // reply and records what reaches it.
        m_agent.reset();
        stationsim::StationSimProcess sim;
        const QString scenario =
            QStringLiteral("{\"community\":\"%1\",\"stations\":[{\"address\":\"%2\","
                           "\"capture\":true,\"error\":{\"status\":2,\"index\":1}}]}")
                .arg(kCommunity, stationAddress());
        QVERIFY2(sim.start(scenario.toUtf8()), qPrintable(sim.errorText()));
        using Datagram = stationsim::StationSimProcess::Datagram;
        // The datagrams the station received since the last look.
        auto received = [&sim](QVector<Datagram> &in) {
            QVector<Datagram> seen;
            if (!sim.capture(stationAddress(), seen, true))
                return false;
            for (const Datagram &d : seen) {
                if (!d.sent)
                    in << d;
            }
            return !in.isEmpty();
        };

        m_a->setRequestCounter(counter);
        const int rows = eventRows();
        open(kEditors);
        QCOMPARE(quint32(m_a->paramRequestId()), id);
        QVERIFY(m_a->paramTimer()->isActive());
        QVector<Datagram> requests;
        QTRY_VERIFY2(received(requests), qPrintable(sim.errorText()));
        QCOMPARE(requests.size(), 1);
        const Datagram &request = requests.first();
        QCOMPARE(request.to, QHostAddress(stationAddress()));
        QCOMPARE(request.toPort, quint16(161));
        QCOMPARE(request.fromPort, m_a->stationSocket()->localPort());
        qint32 sent = 0;
        QString oid, community;
        QVERIFY(PollFixture::requestId(request.octets, &sent, &oid, &community));
        QCOMPARE(quint32(sent), id);
        QCOMPARE(oid, QStringLiteral("1.3.6.1.4.1.46.10.1.0"));
        QCOMPARE(community, kCommunity);

        // The station's error reply under that id is the window's: the handler lists it.
        QTRY_COMPARE(eventRows(), rows + 1);

        // A polling round asks under the next id, from a socket of its own.
        m_w->Change_State_Monitoring(true);
        QVector<Datagram> polls;
        QTRY_VERIFY2(received(polls), qPrintable(sim.errorText()));
        qint32 polled = 0;
        QVERIFY(PollFixture::requestId(polls.first().octets, &polled));
        QCOMPARE(quint32(polled), pollId);
        QCOMPARE(polls.first().fromPort, m_a->stationSocket()->localPort());
        m_w->Change_State_Monitoring(false);
    }

    // Edits mark their parameter's row; an OID editor keeps digits and dots only; a bit box and
    // an element mark their parameter's own label.
    void editingMarks()
    {
        open(kEditors);
        const QVector<EditorCase> cases = editorCases();
        auto mark = [&](int i) { return m_a->paramMarks().value(quint64(i) << 8)->text(); };
        for (int i = 0; i <= cases.size(); ++i) {
            if (i == cases.size() || !cases.at(i).editorClass.isEmpty())
                QCOMPARE(mark(i), QStringLiteral(" "));
        }

        QTest::keyClicks(editor(1 << 8), "12");
        QCOMPARE(mark(1), QStringLiteral("*"));
        QCOMPARE(mark(0), QStringLiteral(" "));

        auto *oid = qobject_cast<QLineEdit *>(editor(9 << 8));
        QTest::keyClicks(oid, "1.3a.6");
        QCOMPARE(oid->text(), QStringLiteral("1.3.6"));
        QCOMPARE(mark(9), QStringLiteral("*"));
        // The cursor stays where the typing left it.
        QTest::keyClick(oid, Qt::Key_Home);
        QTest::keyClicks(oid, "x9");
        QCOMPARE(oid->text(), QStringLiteral("91.3.6"));
        QCOMPARE(oid->cursorPosition(), 1);

        qobject_cast<QCheckBox *>(editor(ParamRows::bitKey(12 << 8, 1)))->click();
        QCOMPARE(mark(12), QStringLiteral("*"));

        // An OID element of the container: filtered by the element's own type code.
        const quint64 box = quint64(cases.size()) << 8;
        auto *elementOid = qobject_cast<QLineEdit *>(editor(ParamRows::elementKey(box, 5)));
        QTest::keyClicks(elementOid, "4b2");
        QCOMPARE(elementOid->text(), QStringLiteral("42"));
        QCOMPARE(mark(cases.size()), QStringLiteral("*"));

        // Read-only editors have no change signal.
        qobject_cast<QDigitLine *>(editor(3 << 8))->Set_Value(5);
        QCOMPARE(mark(3), QStringLiteral(" "));
        // A text editor that is no OID keeps letters.
        QTest::keyClicks(editor(7 << 8), "ab1");
        QCOMPARE(qobject_cast<QLineEdit *>(editor(7 << 8))->text(), QStringLiteral("ab1"));
    }

    // "Выход" ends the exchange; a late reply to the last request is no longer the window's.
    void exitStopsTheExchange()
    {
        open(kEditors);
        const QNetworkDatagram request = received();
        qint32 sent = 0;
        QVERIFY(PollFixture::requestId(request.data(), &sent));
        QPointer<QDialog> dialog = m_a->paramDialog();
        const auto buttons = dialog->findChildren<QPushButton *>();
        QPushButton *exit = nullptr;
        for (QPushButton *b : buttons) {
            if (b->text() == QStringLiteral("Выход"))
                exit = b;
        }
        QVERIFY(exit);
        QTest::mouseClick(exit, Qt::LeftButton);
        QVERIFY(dialog && !dialog->isVisible());
        QVERIFY(!m_a->paramTimer()->isActive());
        QCOMPARE(m_a->paramRequestId(), 0);
        QCOMPARE(m_a->menuAddress(), QString());

        const int rows = eventRows();
        QSignalSpy readable(m_a->stationSocket(), &QUdpSocket::readyRead);
        m_agent->writeDatagram(PollFixture::response(sent, kFirstOid, 0, kCommunity, 2, 1),
                               request.senderAddress(), request.senderPort());
        // The 50 ms poll takes it in.
        QTRY_VERIFY(!m_a->stationSocket()->hasPendingDatagrams() && !readable.isEmpty());
        QCOMPARE(eventRows(), rows);
        QVERIFY(!m_a->paramTimer()->isActive());
    }

    // A second opening closes and removes the first window; its keys are the new window's.
    void secondOpeningClosesTheFirst()
    {
        open(kEditors);
        QPointer<QDialog> first = m_a->paramDialog();
        QPointer<QWidget> firstEditor = editor(0);
        open(kLists);
        QVERIFY(m_a->paramDialog() != first);
        QCOMPARE(m_a->paramDialog()->windowTitle(), title(kLists));
        QVERIFY(m_a->paramDialog()->isVisible());
        QTRY_VERIFY(first.isNull());
        QVERIFY(firstEditor.isNull());
        QCOMPARE(m_a->paramKeys().size(), 3);
    }

    // The window opens as wide as its rows need beside its scroll bar, at the desktop fonts, and
    // stays so when the values shown need more (a list's caption): no editor, box or name lies
    // under the bar or past the window's edge, no name is cut.
    void opensWideEnough_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("group");
        for (int pixels : {12, 13, 16}) {
            for (const QString &group : {kEditors, kValues})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 px").arg(group).arg(pixels)))
                    << pixels << group;
        }
    }
    void opensWideEnough()
    {
        QFETCH(int, pixels);
        QFETCH(QString, group);
        DesktopFont font(pixels);
        open(group);
        QDialog *dialog = m_a->paramDialog();
        QVERIFY(dialog && dialog->isVisible());
        if (group == kValues) {
            // A list whose caption names both channels, wider than any row.
            QByteArray carried(34, '\0');
            carried[3] = 1;
            const QByteArray list =
                "<DMRPRSAbList frq='451.2' power='1' error='1' errorafu='1' frqi1='451.225' "
                "poweri1='2' errori1='1' errorafui1='1'>" +
                carried.toBase64() + "</DMRPRSAbList>";
            QMap<quint64, QVariant> &values = m_a->paramValues();
            values.insert(quint64(List) << 8, list);
            clickButton(QStringLiteral("Обновить"));
        }
        QApplication::processEvents();
        dialog->layout()->activate();
        auto *scroll = dialog->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QWidget *content = m_a->paramContent();
        QWidget *viewport = scroll->viewport();
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("%1 px wide, the rows need %2")
                                .arg(viewport->width())
                                .arg(content->minimumSizeHint().width())));
        const auto inTable = [content](QWidget *w) {
            for (QWidget *p = w; p && p != content; p = p->parentWidget()) {
                if (qobject_cast<QAbstractItemView *>(p))
                    return true;
            }
            return false;
        };
        int checked = 0;
        for (QWidget *w : content->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(content) || inTable(w) ||
                !(qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) ||
                  qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                  qobject_cast<QCheckBox *>(w) || qobject_cast<QGroupBox *>(w)))
                continue;
            const QRect at(w->mapTo(content, QPoint(0, 0)), w->size());
            QVERIFY2(at.right() < viewport->width(),
                     qPrintable(QStringLiteral("%1 \"%2\" ends at %3, the rows' room at %4")
                                    .arg(QString::fromLatin1(w->metaObject()->className()))
                                    .arg(w->objectName())
                                    .arg(at.right())
                                    .arg(viewport->width())));
            // An editor as wide as it asks to be: squeezed beside the bar, it would cut its text.
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                qobject_cast<QAbstractSpinBox *>(w)) {
                QVERIFY2(w->width() >= w->sizeHint().width(),
                         qPrintable(QStringLiteral("%1 is %2 px wide, asks %3")
                                        .arg(QString::fromLatin1(w->metaObject()->className()))
                                        .arg(w->width())
                                        .arg(w->sizeHint().width())));
            }
            if (auto *label = qobject_cast<QLabel *>(w)) {
                // A wrapping label is whole when it has the height its lines take.
                QVERIFY2(label->wordWrap()
                             ? label->height() >= label->heightForWidth(label->width())
                             : label->width() >= label->sizeHint().width(),
                         qPrintable(QStringLiteral("\"%1\" is cut").arg(label->text())));
            }
            ++checked;
        }
        QVERIFY(checked > 10);
        // A list shows every column of its records, or the window is as wide as the screen
        // lets it be (the list then scrolls sideways).
        const int screenWidth = dialog->screen()->availableGeometry().width();
        int lists = 0;
        for (QTableWidget *table : content->findChildren<QTableWidget *>()) {
            if (!table->isVisibleTo(content))
                continue;
            ++lists;
            QVERIFY2(table->horizontalHeader()->length() <= table->viewport()->width() ||
                         dialog->width() >= screenWidth - 32,
                     qPrintable(QStringLiteral("the columns take %1 px, the list shows %2, the "
                                               "window is %3 px wide on a screen of %4")
                                    .arg(table->horizontalHeader()->length())
                                    .arg(table->viewport()->width())
                                    .arg(dialog->width())
                                    .arg(screenWidth)));
        }
        QVERIFY(group != kValues || lists > 0);
        // The title, which names the station, is shown whole beside a title bar's buttons.
        const QFontMetrics metrics(dialog->font());
        const int titleNeeds =
            metrics.horizontalAdvance(dialog->windowTitle()) + 6 * metrics.height();
        QVERIFY2(dialog->width() >= qMin(titleNeeds, screenWidth - 32),
                 qPrintable(QStringLiteral("\"%1\" needs %2 px, the window is %3 px wide")
                                .arg(dialog->windowTitle())
                                .arg(titleNeeds)
                                .arg(dialog->width())));
        // The window stays within a desktop's width.
        QVERIFY2(dialog->width() <= 1280, qPrintable(QString::number(dialog->width())));
    }

    // A window whose size after a change of its contents reaches past the screen's right edge
    // (one that grew where it stood; here one standing past the edge) moves back, so its whole
    // frame (its close button with it) is on the screen after the values are shown.
    void staysOnScreenAfterItsContentsChange()
    {
        open(kValues);
        QDialog *dialog = m_a->paramDialog();
        QVERIFY(dialog && dialog->isVisible());
        QApplication::processEvents();
        const QRect area = dialog->screen()->availableGeometry();
        const int before = dialog->frameGeometry().width();
        dialog->move(area.right() + 1 - before + 14, area.top() + 20);
        QVERIFY(dialog->frameGeometry().right() > area.right());

        QByteArray carried(34, '\0');
        carried[3] = 1;
        m_a->paramValues().insert(quint64(List) << 8,
                                  "<DMRPRSAbList frq='451.2' power='1' error='1' errorafu='1' "
                                  "frqi1='451.225' poweri1='2' errori1='1' errorafui1='1'>" +
                                      carried.toBase64() + "</DMRPRSAbList>");
        clickButton(QStringLiteral("Обновить"));
        QApplication::processEvents();
        const QRect frame = dialog->frameGeometry();
        QVERIFY2(area.contains(frame),
                 qPrintable(QStringLiteral("the window at %1..%2, the screen's room %3..%4")
                                .arg(frame.left())
                                .arg(frame.right())
                                .arg(area.left())
                                .arg(area.right())));
    }

    // "Обновить" shows the values read: addresses, MAC addresses, texts in the type's code page,
    // numbers, the choice whose value text lies under the value's key, bits, and a list; the
    // marks of the values shown are cleared, the others stay.
    void valuesShown()
    {
        for (StationPrototype &type : m_a->prototypes())
            type.Set_Codec(QStringLiteral("KOI8-R"));
        open(kValues);
        auto key = [](int row) { return quint64(row) << 8; };
        for (QLabel *mark : m_a->paramMarks())
            mark->setText(QStringLiteral("*"));

        QTextCodec *koi8 = QTextCodec::codecForName("KOI8-R");
        QByteArray carried(34, '\0'), handHeld(34, '\0');
        carried[0] = 5;
        carried[3] = 1;
        handHeld[0] = 6;
        handHeld[8] = 0x07;
        const QByteArray list = "<DMRPRSAbList frq='451.2' power='1'>" +
                                (carried + handHeld).toBase64() + "</DMRPRSAbList>";
        QMap<quint64, QVariant> &values = m_a->paramValues();
        values.insert(key(Address), QByteArray("3232235777")); // 192.168.1.1
        values.insert(key(ShortAddress), QByteArray::number((1u << 24) | (2u << 16) | 43213u));
        values.insert(key(Mac), QByteArray::fromHex("a1b2c3d4e5f6"));
        values.insert(key(Text), LegacyText::decode(koi8->fromUnicode(QStringLiteral("Привет"))));
        values.insert(key(Number), 12345);
        values.insert(key(Real), 2500000.25);
        values.insert(key(Choice), 5);
        values.insert(ParamRows::bitKey(key(Bits), 1), true);
        values.insert(key(List), list);
        clickButton(QStringLiteral("Обновить"));

        auto text = [&](int row) { return qobject_cast<QLineEdit *>(editor(key(row)))->text(); };
        QCOMPARE(text(Address), QStringLiteral("192.168.1.1"));
        QCOMPARE(text(ShortAddress), QStringLiteral("1.2.43213"));
        QCOMPARE(text(Mac), QStringLiteral("A1:B2:C3:D4:E5:F6"));
        QCOMPARE(text(Text), QStringLiteral("Привет"));
        QCOMPARE(text(Number), QStringLiteral("12345"));
        QCOMPARE(qobject_cast<QDoubleSpinBox *>(editor(key(Real)))->value(), 2500000.25);
        auto *combo = qobject_cast<QComboBox *>(editor(key(Choice)));
        QCOMPARE(combo->currentText(), QStringLiteral("пять"));
        QVERIFY(qobject_cast<QCheckBox *>(editor(ParamRows::bitKey(key(Bits), 1)))->isChecked());
        QVERIFY(!qobject_cast<QCheckBox *>(editor(ParamRows::bitKey(key(Bits), 0)))->isChecked());
        auto *table = qobject_cast<QTableWidget *>(editor(key(List)));
        auto *second = qobject_cast<QTableWidget *>(editor(key(List) | 0x10000));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("5"));
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(second->rowCount(), 1);
        QCOMPARE(second->item(0, 6)->text(), QStringLiteral("Исправно"));
        QVERIFY(!second->item(0, 9)); // no coordinates: the cell stays empty
        QCOMPARE(narrowColumn(table), -1);
        QCOMPARE(narrowColumn(second), -1);
        QCOMPARE(qobject_cast<QLabel *>(editor(key(List) | 0x20000))->text(),
                 QStringLiteral(" Частота канала: 451.2, Мощность: Номинал"));

        // Marks: cleared for every value shown; the list's and the unread one's stay.
        for (int row : {Address, ShortAddress, Mac, Text, Number, Real, Choice, Bits})
            QCOMPARE(m_a->paramMarks().value(key(row))->text(), QStringLiteral(" "));
        QCOMPARE(m_a->paramMarks().value(key(List))->text(), QStringLiteral("*"));
        QCOMPARE(m_a->paramMarks().value(key(Unread))->text(), QStringLiteral("*"));

        // A choice shows the item of the value's key, none when no text has it.
        const QList<QPair<int, QString>> choices{{9, "девять"}, {0, "ноль"}, {3, ""}, {1, ""}};
        for (const auto &choice : choices) {
            values.insert(key(Choice), choice.first);
            m_w->Update_MenuForm_Data(&values, true);
            QCOMPARE(combo->currentText(), choice.second);
        }

        // A codec name that names none leaves the suite's own 8-bit text.
        for (StationPrototype &type : m_a->prototypes())
            type.Set_Codec(QStringLiteral("no such codec"));
        values.insert(key(Text), QStringLiteral("Станция №1"));
        m_w->Update_MenuForm_Data(&values, true);
        QCOMPARE(text(Text), QStringLiteral("Станция №1"));

        // A list without records hides its box and mark; the next list with records shows them.
        QWidget *box = table->parentWidget();
        QLabel *listMark = m_a->paramMarks().value(key(List));
        for (const QByteArray &value :
             {QByteArray("<DMRPRSAbList frq='1'></DMRPRSAbList>"), QByteArray("<x/>"), list}) {
            values.insert(key(List), value);
            m_w->Update_MenuForm_Data(&values, false);
            const bool records = value == list;
            QCOMPARE(box->isVisibleTo(m_a->paramDialog()), records);
            QCOMPARE(listMark->isVisibleTo(m_a->paramDialog()), records);
            QCOMPARE(table->rowCount() + second->rowCount(), records ? 2 : 0);
        }
    }

    // An empty group: the three buttons with stretch 1, 2 and 3, and nothing sent.
    void emptyGroupSendsNothing()
    {
        const qint32 counter = m_a->requestCounter();
        open(kEmpty);
        QDialog *dialog = m_a->paramDialog();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), title(kEmpty));
        QStringList texts;
        const auto buttons = dialog->findChildren<QPushButton *>();
        for (QPushButton *b : buttons)
            texts << b->text();
        QCOMPARE(texts, (QStringList{"Обновить", "Применить", "Выход"}));
        auto *row = qobject_cast<QBoxLayout *>(dialog->layout()->itemAt(1)->layout());
        QVERIFY(row);
        QCOMPARE(row->count(), 4);
        QCOMPARE((QList<int>{row->stretch(0), row->stretch(1), row->stretch(2), row->stretch(3)}),
                 (QList<int>{0, 1, 2, 3}));
        QCOMPARE(m_a->requestCounter(), counter);
        QCOMPARE(m_a->paramRequestId(), 0);
        QVERIFY(!m_a->paramTimer()->isActive());
        QVERIFY(m_a->paramKeys().isEmpty());
    }
};

QTEST_MAIN(TestParamWindow)
#include "tst_paramwindow.moc"
