#include "FormKeys.h"
#include "MainWindow.h"
#include "FormFixture.h"
#include "MainWindowTestAccess.h"

#include "DesktopFont.h"
#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "TestAddresses.h"
#include "station/driver/StationSimProcess.h"

#include <QTest>
#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

using stationsim::StationSimProcess;

namespace {
using Texts = QMap<qint64, QString>;

QString oid(int n)
{
    return QStringLiteral("1.3.6.1.4.1.99.%1.0").arg(n);
}

OIDPrototipe parameter(int n, int type, qint32 group, const Texts &texts = {})
{
    OIDPrototipe p;
    p.Set_OID(oid(n));
    p.Set_Key(255);
    p.Set_Type(quint8(type));
    p.Set_Group(group);
    p.Add_Text(256, QStringLiteral("Параметр %1").arg(n));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        p.Add_Text(it.key(), it.value());
    return p;
}

// Groups 2 and 3 get pages (purpose 4), group 5 none; group 3 is switched by parameter 9.
StationPrototype fixtureType()
{
    StationPrototype t;
    t.Set_Type_Number(12);
    t.Set_Name(QStringLiteral("РС-46М"));
    t.Set_Group_Name(2, QStringLiteral("Основные"));
    t.Set_Group_Purpose(2, 4);
    t.Set_Group_Name(5, QStringLiteral("Служебные"));
    t.Set_Group_Purpose(5, 5);
    t.Set_Group_Name(3, QStringLiteral("Каналы"));
    t.Set_Group_Purpose(3, 4);
    t.Set_Group_Note(3, oid(9));
    t.Add_Parameter(parameter(1, 6, 2, {{263, "1:2:7:Первая:Вторая"}}));
    t.Add_Parameter(parameter(2, 6, 2, {{263, "0:7:1"}}));
    t.Add_Parameter(parameter(3, 65, 2, {{1, "Пуск"}}));
    t.Add_Parameter(parameter(4, 6, 2, {{265, "0:" + oid(1)}}));
    t.Add_Parameter(parameter(5, 6, 2, {{270, "1:3:Рамка"}}));
    t.Add_Parameter(parameter(7, 6, 5));
    t.Add_Parameter(parameter(6, 6, 3));
    t.Add_Parameter(parameter(9, 1, 3, {{0, "Выкл"}, {1, "Вкл"}}));
    return t;
}

using FormFixture::berOid;
using FormFixture::tlv;

QByteArray getRequest(const QStringList &oids, const QString &community, int requestId)
{
    QByteArray bindings;
    for (const QString &o : oids)
        bindings += tlv(0x30, berOid(o) + QByteArray::fromHex("0500"));
    const QByteArray pdu = tlv(0x02, QByteArray(1, char(requestId))) + QByteArray::fromHex("020100020100") +
                           tlv(0x30, bindings);
    return tlv(0x30, QByteArray::fromHex("020101") + tlv(0x04, community.toLatin1()) +
                         tlv(char(0xA0), pdu));
}
} // namespace

// Opening a station: the form with its group list and pages, and the first read.
class TestStationSetupOpen : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    std::unique_ptr<MainWindow> w;

    MainWindowTestAccess a() { return MainWindowTestAccess(*w); }

    template <typename T> T *child(const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }

    void registry(const QByteArray &extra = QByteArray())
    {
        QFile f(m_registry.next());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // No server: the start-up asks for one and is declined at once.
        f.write("[Zelkon]\nLocation=/opt/zelkon\niphost=0.0.0.0\n" + extra);
    }

    // A window with these station types listed and the station socket of a start-up, whose
    // own start-up was declined at its server question.
    void window(const QVector<StationPrototype> &types)
    {
        w = std::make_unique<MainWindow>();
        QVERIFY(ModalAnswerer::escapeUntil([this] { return a().startupRan(); }));
        a().prototypes() = types;
        for (const StationPrototype &t : types)
            child<QComboBox>("comboTypeRVS")->addItem(t.Get_Name());
        a().prepareExchange();
    }

private slots:
    void init() { registry(); }
    void cleanup() { w.reset(); }

    void form()
    {
        window({fixtureType()});
        child<QLineEdit>("edtIP")->setText(QStringLiteral("10.0.0.9"));
        ModalAnswerer answerer; // the progress dialog, which no exchange ends here
        child<QPushButton>("btnOpen")->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).className, QStringLiteral("QProgressDialog"));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Чтение конфигуратора"));

        QDialog *form = a().configForm();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Zelkon-Конфигуратор: тип - \"РС-46М\", "
                                                     "название - \"\", IP - \"10.0.0.9\""));
        QVERIFY(form->minimumWidth() >= 700);
        QVERIFY(form->minimumHeight() >= 500);
        QStringList captions;
        for (QPushButton *b : form->findChildren<QPushButton *>()) {
            if (b->parentWidget() == form)
                captions << b->text();
        }
        QCOMPARE(captions, QStringList({"Загрузить установки", "Сохранить установки",
                                        "Экспортировать установки", "Импортировать установки",
                                        "Обновить", "Применить", "Выход"}));

        auto *list = form->findChild<QListWidget *>();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Основные"));
        QCOMPARE(list->item(0)->data(Qt::CheckStateRole), QVariant());
        QCOMPARE(list->item(1)->text(), QStringLiteral("Каналы"));
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        auto *pages = form->findChild<QStackedWidget *>();
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->currentIndex(), 0);

        // Row keys: position << 8 | page.
        QCOMPARE(a().keys(), (QVector<quint64>{0x000, 0x100, 0x200, 0x300, 0x400, 0x001, 0x101}));
        // The switch parameter's combo offers no "off".
        auto *sw = qobject_cast<QComboBox *>(a().widgets().value(0x101));
        QCOMPARE(sw->count(), 1);
        // Parameter 2 on the second tab of the set that parameter 1 declares.
        auto *tabs = a().tabWidgets().value(7);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Вторая"));
        QVERIFY(tabs->widget(1)->isAncestorOf(a().widgets().value(0x100)));
        // Parameter 5 declares box 3 and stands in it.
        QCOMPARE(a().boxes().value(3)->layout(), a().boxLayouts().value(3));
        QCOMPARE(a().boxLayouts().value(3)->count(), 1);

        // The main window's choice is closed while the form is open, and given back after.
        QVERIFY(!child<QComboBox>("comboNameRVS")->isEnabled());
        QVERIFY(!child<QLineEdit>("edtIP")->isEnabled());
        QVERIFY(!child<QComboBox>("comboTypeRVS")->isEnabled());
        QVERIFY(!child<QPushButton>("btnOpen")->isEnabled());
        form->close();
        QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
        QVERIFY(child<QLineEdit>("edtIP")->isEnabled());
    }

    // The button row keeps every caption whole in the desktop's fonts: the form is 700x500 or
    // as wide as its buttons need, never narrower.
    void buttonsKeepTheirCaptions_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::newRow("12 px") << 12;
        QTest::newRow("13 px") << 13;
        QTest::newRow("16 px") << 16;
    }
    void buttonsKeepTheirCaptions()
    {
        QFETCH(int, pixels);
        DesktopFont font(pixels);
        window({fixtureType()});
        child<QLineEdit>("edtIP")->setText(QStringLiteral("10.0.0.9"));
        {
            ModalAnswerer answerer;
            child<QPushButton>("btnOpen")->click();
        }
        QDialog *form = a().configForm();
        QVERIFY(form && form->isVisible());
        QVERIFY(form->minimumWidth() >= 700);
        QVERIFY(form->minimumHeight() >= 500);
        // The smallest the operator can make it.
        form->resize(form->minimumSize());
        form->layout()->activate();
        int buttons = 0;
        for (QPushButton *b : form->findChildren<QPushButton *>()) {
            if (b->parentWidget() != form)
                continue;
            ++buttons;
            const int needs = b->fontMetrics().horizontalAdvance(b->text());
            QVERIFY2(b->width() >= b->sizeHint().width() && b->width() > needs,
                     qPrintable(QStringLiteral("\"%1\" is %2 px wide, needs %3")
                                    .arg(b->text()).arg(b->width()).arg(b->sizeHint().width())));
        }
        QCOMPARE(buttons, 7);
        form->close();
    }

    // Every opening makes a new form and the one before goes: a day of openings keeps one.
    void reopeningKeepsOneForm()
    {
        window({fixtureType()});
        const auto forms = [this] {
            return w->findChildren<QDialog *>(QString(), Qt::FindDirectChildrenOnly).size();
        };
        QCOMPARE(forms(), 0);
        ModalAnswerer answerer; // the progress dialog of each first read
        QPointer<QDialog> first;
        for (int opening = 1; opening <= 50; ++opening) {
            child<QPushButton>("btnOpen")->click();
            QDialog *form = a().configForm();
            QVERIFY(form && form->isVisible());
            if (opening == 1)
                first = form;
            QCOMPARE(forms(), 1);
            // The group list of this form, not of a form gone, answers the selection.
            a().configForm()->findChild<QListWidget *>()->setCurrentRow(0);
            QCOMPARE(a().configForm()->findChild<QStackedWidget *>()->currentIndex(), 1);
            form->close();
            QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
        }
        QCOMPARE(answerer.seen().size(), 50);
        QVERIFY(!first);
        QCOMPARE(forms(), 1);
    }

    // With nothing to open with, "Открыть" changes nothing.
    void noType()
    {
        window({});
        child<QPushButton>("btnOpen")->click();
        QVERIFY(!a().configForm());
        QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
        QVERIFY(child<QLineEdit>("edtIP")->isEnabled());
    }

    // A switched group's page shows only while its box is checked; the box marks the switch.
    void groupList()
    {
        window({fixtureType()});
        ModalAnswerer answerer;
        child<QPushButton>("btnOpen")->click();
        auto *list = a().configForm()->findChild<QListWidget *>();
        auto *pages = a().configForm()->findChild<QStackedWidget *>();
        list->setCurrentRow(0);
        QCOMPARE(pages->currentIndex(), 1);
        list->setCurrentRow(1);
        QCOMPARE(pages->currentIndex(), 0);
        list->item(1)->setCheckState(Qt::Checked);
        QCOMPARE(pages->currentIndex(), 2);
        QCOMPARE(a().marks().value(0x101)->text(), QStringLiteral("*"));
        list->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(a().marks().value(0x101)->text(), QStringLiteral("*"));
        list->setCurrentRow(0);
        list->clearSelection();
        QCOMPARE(pages->currentIndex(), 0);
    }

    // The value of a tab set's declaring parameter chooses its tabs; marks on a tab that goes
    // are reset. The value of a page-selection parameter selects or deselects list rows.
    void valueDrivenTabsAndPages()
    {
        StationPrototype t;
        t.Set_Type_Number(8);
        t.Set_Name(QStringLiteral("Вкладки"));
        t.Set_Group_Name(1, QStringLiteral("Первая"));
        t.Set_Group_Purpose(1, 4);
        t.Set_Group_Name(2, QStringLiteral("Вторая"));
        t.Set_Group_Purpose(2, 4);
        t.Add_Parameter(parameter(1, 1, 1, {{0, "Один"}, {1, "Два"}, {2, "Три"}, {3, "Без списка"},
                                            {263, "1:3:7:А:Б:В:0 1:0 2:1 2"}}));
        t.Add_Parameter(parameter(2, 6, 1, {{263, "0:7:1"}}));
        t.Add_Parameter(parameter(3, 1, 1, {{0, "x"}, {1, "y"}, {2, "z"}, {3, "w"},
                                            {267, "1:Вторая=1 2:Нет такой=2"}}));
        t.Add_Parameter(parameter(4, 6, 2));
        window({t});
        ModalAnswerer answerer;
        child<QPushButton>("btnOpen")->click();
        QTabWidget *tabs = a().tabWidgets().value(7);
        const auto titles = [tabs] {
            QStringList out;
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i);
            return out;
        };
        QCOMPARE(titles(), QStringList({"А", "Б"}));
        auto *tabbed = qobject_cast<QLineEdit *>(a().widgets().value(0x100));
        tabbed->setText(QStringLiteral("5"));
        QCOMPARE(a().marks().value(0x100)->text(), QStringLiteral("*"));
        auto *chooser = qobject_cast<QComboBox *>(a().widgets().value(0x000));
        chooser->setCurrentText(QStringLiteral("Два"));
        QCOMPARE(titles(), QStringList({"А", "В"}));
        QCOMPARE(a().marks().value(0x100)->text(), QStringLiteral(" "));
        // A value for which the set lists no tabs leaves them.
        chooser->setCurrentText(QStringLiteral("Без списка"));
        QCOMPARE(titles(), QStringList({"А", "В"}));

        auto *list = a().configForm()->findChild<QListWidget *>();
        auto *pages = a().configForm()->findChild<QStackedWidget *>();
        auto *other = qobject_cast<QLineEdit *>(a().widgets().value(0x001));
        other->setText(QStringLiteral("4"));
        auto *selector = qobject_cast<QComboBox *>(a().widgets().value(0x200));
        selector->setCurrentText(QStringLiteral("w")); // 3: not listed, selected
        QVERIFY(list->item(1)->isSelected());
        QCOMPARE(pages->currentIndex(), 2);
        selector->setCurrentText(QStringLiteral("z")); // 2: listed, deselected, marks reset
        QVERIFY(!list->item(1)->isSelected());
        QCOMPARE(a().marks().value(0x001)->text(), QStringLiteral(" "));
    }

    // The first read reaches the station as one GetRequest of the readable parameters in form
    // order, with the community setting and the next request-id.
    void firstRead_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QString>("community");
        QTest::newRow("built-in community") << QByteArray() << "kestrel";
        QTest::newRow("community setting") << QByteArray("SnmpCommunity=geheim\n") << "geheim";
    }
    void firstRead()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QString, community);
        registry(setting);
        const QString station = TestAddresses::address(0, 1);
        StationSimProcess sim;
        QVERIFY2(sim.start(QStringLiteral("{\"stations\": [{\"address\": \"%1\", \"capture\": true}]}")
                               .arg(station)
                               .toUtf8()),
                 qPrintable(sim.errorText()));
        window({fixtureType()});
        child<QLineEdit>("edtIP")->setText(station);
        ModalAnswerer answerer;
        child<QPushButton>("btnOpen")->click();
        QVector<StationSimProcess::Datagram> got;
        QTRY_VERIFY((sim.capture(station, got), !got.isEmpty()));
        QCOMPARE(got.first().sent, false);
        QCOMPARE(got.first().octets.toHex(),
                 getRequest({oid(1), oid(2), oid(5), oid(6), oid(9)}, community, 1).toHex());
    }

    // No more than 400 OIDs go into one request.
    void firstReadHolds400()
    {
        StationPrototype t;
        t.Set_Type_Number(3);
        t.Set_Name(QStringLiteral("Большой"));
        for (int g = 1; g <= 2; ++g) {
            t.Set_Group_Name(g, QStringLiteral("Группа %1").arg(g));
            t.Set_Group_Purpose(g, 4);
        }
        for (int n = 1; n <= 401; ++n)
            t.Add_Parameter(parameter(n, 6, n <= 250 ? 1 : 2));
        const QString station = TestAddresses::address(0, 2);
        StationSimProcess sim;
        QVERIFY2(sim.start(QStringLiteral("{\"stations\": [{\"address\": \"%1\", \"capture\": true}]}")
                               .arg(station)
                               .toUtf8()),
                 qPrintable(sim.errorText()));
        window({t});
        child<QLineEdit>("edtIP")->setText(station);
        ModalAnswerer answerer;
        child<QPushButton>("btnOpen")->click();
        QCOMPARE(a().params().size(), 401);
        QVector<StationSimProcess::Datagram> got;
        QTRY_VERIFY((sim.capture(station, got), !got.isEmpty()));
        const QByteArray octets = got.first().octets;
        QVERIFY(octets.contains(berOid(oid(400))));
        QVERIFY(!octets.contains(berOid(oid(401))));
    }
};

QTEST_MAIN(TestStationSetupOpen)
#include "tst_stationsetupopen.moc"
