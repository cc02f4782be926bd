// Subscriber lists in the station parameter window: a list that declares a document type, with
// or without an entity that it references many times, is refused whole and the window shows the
// empty view (no caption, no rows, box and change mark hidden); a valid list beside it shows its
// records. No station and no database are needed: the values go straight into the window.
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "FreshRegistry.h"
#include "SubscriberLists.h"

#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

namespace {

constexpr int Group = 5;

// Parameter i of type `kind` (a list) as the window's rows 0, 1, 2.
OIDPrototipe list(int i, quint8 kind)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.50.%1.0").arg(i));
    p.Set_Group(Group);
    p.Set_Type(kind);
    p.Set_Community(QStringLiteral("kestrel"));
    p.Add_Text(1, QStringLiteral("Список %1").arg(kind));
    return p;
}

QByteArray wrap(const QByteArray &prolog, const QByteArray &body)
{
    return prolog + "<DMRPRSAbList frq='451.2' power='1'>" + body + "</DMRPRSAbList>";
}

// One DMR subscriber in every kind's layout: identifier 5, for kind 51 a carried radio.
QByteArray records(int size, int count)
{
    QByteArray all;
    for (int i = 0; i < count; ++i) {
        QByteArray r(size, '\0');
        r[0] = char(5 + i);
        r[3] = 1;
        all += r;
    }
    return all;
}

// A crafted list value: one entity of 20 000 Base64 characters, referenced 1000 times, which a
// reader that expands entities would blow up to 20 MB of records.
QByteArray entityList()
{
    const QByteArray entity(20000, 'A');
    QByteArray refs;
    for (int i = 0; i < 1000; ++i)
        refs += "&e;";
    return wrap("<!DOCTYPE DMRPRSAbList [<!ENTITY e \"" + entity + "\">]>", refs);
}

} // namespace

class TestSubscriberListView : public QObject
{
    Q_OBJECT
private:
    FreshRegistry m_registry;
    StationPrototype m_type;
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<MainWindowTestAccess> m_a;

    static quint64 key(int row) { return quint64(row) << 8; }

private slots:
    void initTestCase()
    {
        // An installation of its own, so the window finds its group and asks nothing.
        QFile ini(m_registry.next());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QVERIFY(ini.write("[Zelkon]\nLocation=/nonexistent\n") > 0);
        ini.close();
        m_type.Set_Type_Number(30);
        m_type.Set_Name(QStringLiteral("Стенд"));
        m_type.Set_Group_Name(Group, QStringLiteral("Списки"));
        m_type.Set_Group_Purpose(Group, StationPrototype::PurposeWindow);
        m_type.Add_Parameter(list(0, 48));
        m_type.Add_Parameter(list(1, 50));
        m_type.Add_Parameter(list(2, 51));
        m_w = std::make_unique<MainWindow>();
        m_a = std::make_unique<MainWindowTestAccess>(*m_w);
        m_a->setMenu(&m_type, Group, QStringLiteral("127.0.0.2"));
        m_w->Show_Menu_Form();
        QVERIFY(m_a->paramDialog());
    }

    void cleanupTestCase()
    {
        m_a.reset();
        m_w.reset();
    }

    void refusedOrShown_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("recordSize");
        for (const auto &kind : {qMakePair(0, SubscriberLists::RecordSize48),
                                 qMakePair(1, SubscriberLists::RecordSize50),
                                 qMakePair(2, SubscriberLists::RecordSize51)}) {
            QTest::addRow("kind %d", kind.first == 0 ? 48 : kind.first == 1 ? 50 : 51)
                << kind.first << kind.second;
        }
    }

    // Each kind: a valid list, then the entity list, the DOCTYPE list without an entity, and
    // the valid list again. A refused list never leaves the rows of the one before.
    void refusedOrShown()
    {
        QFETCH(int, row);
        QFETCH(int, recordSize);
        const QByteArray valid = wrap(QByteArray(), records(recordSize, 2).toBase64());
        const QByteArray doctype =
            wrap("<?xml version='1.0'?>\n<!DOCTYPE DMRPRSAbList>\n", records(recordSize, 2).toBase64());
        QDialog *dialog = m_a->paramDialog();
        auto *table = qobject_cast<QTableWidget *>(m_a->paramWidgets().value(key(row)));
        auto *second =
            qobject_cast<QTableWidget *>(m_a->paramWidgets().value(key(row) | 0x10000));
        auto *caption = qobject_cast<QLabel *>(m_a->paramWidgets().value(key(row) | 0x20000));
        QLabel *mark = m_a->paramMarks().value(key(row));
        QVERIFY(table && caption && mark);
        QCOMPARE(bool(second), row == 2);

        const QList<QPair<const char *, QByteArray>> values{
            {"valid", valid}, {"entity", entityList()}, {"doctype", doctype}, {"valid again", valid}};
        for (const auto &value : values) {
            const bool shown = value.second == valid;
            QMap<quint64, QVariant> map{{key(row), value.second}};
            m_w->Update_MenuForm_Data(&map, false);
            QCOMPARE(table->parentWidget()->isVisibleTo(dialog), shown);
            QCOMPARE(mark->isVisibleTo(dialog), shown);
            QCOMPARE(caption->text(),
                     shown ? QStringLiteral(" Частота канала: 451.2, Мощность: Номинал")
                           : QString());
            QCOMPARE(table->rowCount(), shown ? 2 : 0);
            if (second)
                QCOMPARE(second->rowCount(), 0);
            if (shown) {
                QCOMPARE(table->item(0, 0)->text(), QStringLiteral("5"));
                QCOMPARE(table->item(1, 0)->text(), QStringLiteral("6"));
            }
        }
    }
};

QTEST_MAIN(TestSubscriberListView)
#include "tst_subscriberlistview.moc"
