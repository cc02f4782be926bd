#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "DesktopFont.h"
#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "StartupFixture.h"

#include <QScopeGuard>
#include <QTest>
#include <QPrinter>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QWidget>

#include <functional>
#include <memory>

namespace {
const QString password = QStringLiteral("Логи-pass 7");
constexpr uint logRight = 1u << 2;

template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The column of every shown row.
QStringList column(QWidget &w, int c)
{
    const EventCells table(w);
    QStringList out;
    for (int row = 0; row < table.rowCount(); ++row)
        out << table.text(row, c);
    return out;
}

using Setup = std::function<void(MainWindow &)>;

// Prints the report of what the window shows into a PDF and returns its text; `dialogs` counts
// the boxes and dialogs that came (the print dialog only, when all is well).
QString printedReport(MainWindow &w, int *dialogs)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    MainWindowTestAccess access(w);
    access.setPreparePrinter([pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    });
    ModalAnswerer answerer;
    answerer.acceptDialog();
    w.findChild<QAction *>(QStringLiteral("aPrintLog"))->trigger();
    *dialogs = answerer.seen().size();
    access.setPreparePrinter({});
    return access.lastReport();
}
} // namespace

Q_DECLARE_METATYPE(Setup)

// Loading and filtering the log of "zelkondb" on a server of the test's own. The fixture rows
// carry their tag in `deskribe`; the row of NULLs has none.
class TestJournalviewLoading : public StartupTestCase
{
    Q_OBJECT
public:
    TestJournalviewLoading()
        : StartupTestCase(QStringLiteral("journalviewloading"), StartupFixture::Zelkondb)
    {
    }

private:
    QString m_userA;
    QString m_userB;
    std::unique_ptr<MainWindow> m_window;

    bool exec(const QString &statement)
    {
        QSqlQuery q(f->root());
        if (q.exec(statement))
            return true;
        qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }

    bool addRow(const char *date, const QString &user, const char *idObj, uint program,
                uint event, quint64 value, const char *tag)
    {
        QSqlQuery q(f->root());
        q.prepare(QStringLiteral("insert into log_work (date_time_event, user, type_obj, id_obj, "
                                 "num_po, num_event, value_event, deskribe) "
                                 "values (?, ?, 1, ?, ?, ?, ?, ?)"));
        q.addBindValue(at(date));
        q.addBindValue(user);
        q.addBindValue(QString::fromUtf8(idObj));
        q.addBindValue(program);
        q.addBindValue(event);
        q.addBindValue(value);
        q.addBindValue(QString::fromLatin1(tag));
        if (q.exec())
            return true;
        qWarning("%s", qPrintable(q.lastError().text()));
        return false;
    }

    // The fixture's period, which reloads the table.
    static void setPeriod(MainWindow &w, const char *begin, const char *end)
    {
        child<QDateTimeEdit>(w, "dateTimeBegin")->setDateTime(at(begin));
        child<QDateTimeEdit>(w, "dateTimeEnd")->setDateTime(at(end));
    }

    static void tick(MainWindow &w, const char *box, bool on)
    {
        auto *b = child<QCheckBox>(w, box);
        if (b->isChecked() != on)
            b->click();
    }

    static void chooseUser(MainWindow &w, const QString &name)
    {
        tick(w, "chkEnUsrF", true);
        auto *combo = child<QComboBox>(w, "comboUser");
        if (combo->findText(name) < 0)
            combo->addItem(name);
        combo->setCurrentIndex(combo->findText(name));
    }

    static void typeAddress(MainWindow &w, const QString &text)
    {
        tick(w, "chkEnRVSF", true);
        auto *edit = child<QLineEdit>(w, "edtIP");
        edit->clear();
        QTest::keyClicks(edit, text);
        // Ended with Enter as the operator ends it: the field emits its signal only for text it
        // accepts.
        QTest::keyClick(edit, Qt::Key_Return);
    }

    qint64 connectionId()
    {
        QSqlQuery *q = MainWindowTestAccess(*m_window).query();
        return q->exec(QStringLiteral("select connection_id()")) && q->next()
                   ? q->value(0).toLongLong()
                   : -1;
    }

private slots:
    void initTestCase()
    {
        StartupTestCase::initTestCase();
        StartupTestCase::init();
        m_userA = f->addUser(password, logRight, 3);
        m_userB = f->addUser(password, logRight, 3);
        QVERIFY(!m_userA.isEmpty() && !m_userB.isEmpty());
        QVERIFY(exec("update rvsusers set FIO = 'Алексеев А. А.' where login_user = '" + m_userA +
                     "'"));
        QVERIFY(exec("update rvsusers set FIO = 'Борисов Б. Б.' where login_user = '" + m_userB +
                     "'"));
        // 10.1.2.3 is "Подстанция": the first octet in the lowest byte.
        QVERIFY(exec(QStringLiteral("insert into station (namest, ip1) values ('Подстанция', %1)")
                         .arg(3u << 24 | 2u << 16 | 1u << 8 | 10u)));
        // In the order of their times, so the server's order is one either way.
        QVERIFY(addRow("2026-02-28 23:59:59", m_userA, "", 7, 0x001, 0, "before"));
        QVERIFY(addRow("2026-03-01 00:00:00", "none", "", 7, 0x001, 0, "r1"));
        QVERIFY(addRow("2026-03-01 08:00:00", m_userA, "Участок 1", 3, 0x101, 0, "r2"));
        QVERIFY(addRow("2026-03-01 09:00:00", m_userB, "10.1.2.3?pro=РС-46М", 4, 0x401, 1, "r3"));
        QVERIFY(addRow("2026-03-01 10:00:00", "root", "10.1.2.3", 2, 0x206, 0, "r4"));
        QVERIFY(addRow("2026-03-01 11:00:00", "ghost", "10.1.2.4", 4, 0x402, 0, "r5"));
        QVERIFY(addRow("2026-03-01 12:00:00", m_userA, "main", 4, 0x105, 100, "r6"));
        QVERIFY(addRow("2026-03-01 13:00:00", m_userA, "operator1", 6, 0x601, 0, "r7"));
        QVERIFY(addRow("2026-03-01 14:00:00", m_userB, "РС", 1, 0x301, 0, "r8"));
        QVERIFY(addRow("2026-03-01 15:00:00", m_userB, "12", 0, 0x701, 5, "r9"));
        QVERIFY(addRow("2026-03-01 16:00:00", m_userA, "x", 5, 0x501, 1, "r10"));
        QVERIFY(addRow("2026-03-01 17:00:00", m_userA, "x", 10, 0x801, 1, "r11"));
        QVERIFY(exec("insert into log_work (date_time_event) values ('2026-03-01 18:00:00')"));
        QVERIFY(addRow("2026-03-02 00:00:00", m_userA, "010.001.002.003", 4, 0x404, 3, "r12"));
        QVERIFY(addRow("2026-03-02 00:00:01", m_userA, "", 7, 0x001, 0, "after"));

        m_window = std::make_unique<MainWindow>();
        m_window->Set_Login(m_userA);
        m_window->Set_Password(password);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowTestAccess(*m_window).startupFinished(), 60000);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        StartupTestCase::cleanupTestCase();
    }

    // Every case starts from the form's filters and the fixture's period.
    void init()
    {
        MainWindow &w = *m_window;
        for (const char *box : {"chkEnUsrF", "chkEnNPO", "chkEnRVSF", "chkEnTrainF"})
            tick(w, box, false);
        for (const char *box : {"chkSYS", "chkMAP", "chkCFG", "chkRVS", "chkUSR", "chkProto"})
            tick(w, box, true);
        child<QCheckBox>(w, "chkTrain")->setChecked(true);
        setPeriod(w, "2026-03-01 00:00:00", "2026-03-02 00:00:00");
    }

    void filters_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("shown"); // tags; "" is the row of NULLs
        const QStringList all{"r1", "r2", "r3", "r4", "r5", "r6", "r7",
                              "r8", "r9", "r10", "r11", "", "r12"};
        const auto without = [all](const QStringList &gone) {
            QStringList out = all;
            for (const QString &t : gone)
                out.removeAll(t);
            return out;
        };
        QTest::newRow("no filter, both bounds included") << Setup([](MainWindow &) {}) << all;
        QTest::newRow("user by full name")
            << Setup([](MainWindow &w) { chooseUser(w, QStringLiteral("Алексеев А. А.")); })
            << QStringList{"r2", "r6", "r7", "r10", "r11", "r12"};
        QTest::newRow("user root")
            << Setup([](MainWindow &w) { chooseUser(w, QStringLiteral("root")); })
            << QStringList{"r4"};
        QTest::newRow("user not in the map: rows without a user")
            << Setup([](MainWindow &w) { chooseUser(w, QStringLiteral("Некто Н. Н.")); })
            << QStringList{""};
        QTest::newRow("program 4") << Setup([](MainWindow &w) {
            tick(w, "chkEnNPO", true);
            child<QComboBox>(w, "comboPO")->setCurrentIndex(4);
        }) << QStringList{"r3", "r5", "r6", "r12"};
        QTest::newRow("program 0") << Setup([](MainWindow &w) {
            tick(w, "chkEnNPO", true);
            child<QComboBox>(w, "comboPO")->setCurrentIndex(0);
        }) << QStringList{"r9", ""};
        QTest::newRow("element address")
            << Setup([](MainWindow &w) { typeAddress(w, QStringLiteral("10.1.2.3")); })
            << QStringList{"r3", "r4", "r12"};
        QTest::newRow("element zero-padded")
            << Setup([](MainWindow &w) { typeAddress(w, QStringLiteral("010.001.002.003")); })
            << QStringList{"r3", "r4", "r12"};
        // The same address typed in whole groups and in short ones, as an operator types it.
        QTest::newRow("element, other address")
            << Setup([](MainWindow &w) { typeAddress(w, QStringLiteral("010.001.002.004")); })
            << QStringList{"r5"};
        QTest::newRow("element, short groups")
            << Setup([](MainWindow &w) { typeAddress(w, QStringLiteral("10.1.2.4")); })
            << QStringList{"r5"};
        QTest::newRow("element text empty")
            << Setup([](MainWindow &w) { typeAddress(w, QString()); })
            << without({"r3", "r4", "r5", "r12"});
        QTest::newRow("train filter, hidden, reached by the program") << Setup([](MainWindow &w) {
            child<QSpinBox>(w, "spnNTrain")->setValue(12);
            tick(w, "chkEnTrainF", true);
        }) << QStringList{"r9"};
        QTest::newRow("no system events")
            << Setup([](MainWindow &w) { tick(w, "chkSYS", false); }) << without({"r1", ""});
        QTest::newRow("no map events")
            << Setup([](MainWindow &w) { tick(w, "chkMAP", false); }) << without({"r2", "r6"});
        QTest::newRow("no configurator events")
            << Setup([](MainWindow &w) { tick(w, "chkCFG", false); }) << without({"r4"});
        QTest::newRow("no radio events")
            << Setup([](MainWindow &w) { tick(w, "chkRVS", false); })
            << without({"r3", "r5", "r12"});
        QTest::newRow("no user events")
            << Setup([](MainWindow &w) { tick(w, "chkUSR", false); }) << without({"r7"});
        QTest::newRow("no station-type events")
            << Setup([](MainWindow &w) { tick(w, "chkProto", false); }) << without({"r8"});
        QTest::newRow("no locomotive events") << Setup([](MainWindow &w) {
            child<QCheckBox>(w, "chkTrain")->setChecked(false);
            child<QCheckBox>(w, "chkSYS")->click();
            child<QCheckBox>(w, "chkSYS")->click();
        }) << without({"r9"});
        QTest::newRow("all boxes unticked: classes outside the seven stay")
            << Setup([](MainWindow &w) {
                   child<QCheckBox>(w, "chkTrain")->setChecked(false);
                   for (const char *box :
                        {"chkSYS", "chkMAP", "chkCFG", "chkRVS", "chkUSR", "chkProto"})
                       tick(w, box, false);
               })
            << QStringList{"r10", "r11"};
        QTest::newRow("user and program together") << Setup([](MainWindow &w) {
            chooseUser(w, QStringLiteral("Алексеев А. А."));
            tick(w, "chkEnNPO", true);
            child<QComboBox>(w, "comboPO")->setCurrentIndex(4);
        }) << QStringList{"r6", "r12"};
    }
    void filters()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, shown);
        ModalAnswerer answerer;
        setup(*m_window);
        QCOMPARE(column(*m_window, 6), shown);
        QCOMPARE(answerer.seen().size(), 0);

        // A typed address: the printed report, which loads anew, names it and holds the rows
        // the table shows.
        const QString typed = child<QLineEdit>(*m_window, "edtIP")->text();
        if (child<QCheckBox>(*m_window, "chkEnRVSF")->isChecked() && !typed.isEmpty()) {
            int dialogs = 0;
            const QString report = printedReport(*m_window, &dialogs);
            QCOMPARE(dialogs, 1);
            QVERIFY2(report.contains(QStringLiteral("<P>1) По объекту с IP: %1.</p>").arg(typed)),
                     qPrintable(report));
            QVERIFY2(report.contains(QStringLiteral("<P><b>Итого: </b>%1</p>").arg(shown.size())),
                     qPrintable(report));
            QCOMPARE(column(*m_window, 6), shown);
        }
    }

    // User texts, the station-name prefix and empty cells for NULL columns.
    void cellsAndStationNames()
    {
        MainWindow &w = *m_window;
        const QStringList tags = column(w, 6);
        const QStringList users = column(w, 1);
        const QStringList objects = column(w, 2);
        const auto of = [&](const QStringList &col, const char *tag) {
            return col.value(tags.indexOf(QString::fromLatin1(tag)));
        };
        QCOMPARE(of(users, "r1"), QString());                       // "none"
        QCOMPARE(of(users, "r5"), QString());                       // a login no longer known
        QCOMPARE(of(users, "r4"), QStringLiteral("root"));
        QCOMPARE(of(users, "r2"), QStringLiteral("Алексеев А. А."));
        QCOMPARE(of(users, "r3"), QStringLiteral("Борисов Б. Б."));
        QCOMPARE(of(objects, "r3"), QStringLiteral("Объект с IP: Подстанция - 10.1.2.3"));
        QCOMPARE(of(objects, "r4"),
                 QStringLiteral("Конфигурирование объекта с IP: Подстанция - 10.1.2.3"));
        QCOMPARE(of(objects, "r12"), QStringLiteral("Объект с IP: Подстанция - 010.001.002.003"));
        QCOMPARE(of(objects, "r5"), QStringLiteral("Объект с IP: 10.1.2.4"));
        QCOMPARE(of(objects, "r6"), QStringLiteral("Карта 'main'"));
        QCOMPARE(of(objects, "r2"), QStringLiteral("Карта 'Участок 1'"));
        // One statement per address of the pass: none for "main", a map name or a number.
        QCOMPARE(MainWindowTestAccess(w).lastStationStatements(), 2);

        // The row of NULLs: a system event of program 0 with empty texts where the row has none.
        const int nulls = tags.indexOf(QString());
        QVERIFY(nulls >= 0);
        QCOMPARE(column(w, 0).at(nulls), QStringLiteral("Нет"));
        QCOMPARE(users.at(nulls), QString());
        QCOMPARE(objects.at(nulls), QStringLiteral("Системное событие"));
        QCOMPARE(column(w, 3).at(nulls), QStringLiteral("Событие №0"));
        QCOMPARE(column(w, 4).at(nulls), QStringLiteral("Код события №0"));
        QCOMPARE(column(w, 5).at(nulls), QStringLiteral("01-03-2026 18:00:00"));
    }

    void emptyPeriodNoMessage()
    {
        ModalAnswerer answerer;
        setPeriod(*m_window, "2026-03-01 00:30:00", "2026-03-01 00:30:00");
        QCOMPARE(column(*m_window, 6), QStringList());
        setPeriod(*m_window, "2026-03-01 00:30:00", "2026-03-01 08:00:00");
        QCOMPARE(column(*m_window, 6), QStringList{"r2"});
        QCOMPARE(answerer.seen().size(), 0);
    }

    // In archive mode the rows are the loaded ones: `log_work` is not read, the period still
    // limits them (both bounds included), the station names still come from the database.
    void archiveModeRows()
    {
        MainWindow &w = *m_window;
        auto *mode = child<QCheckBox>(w, "chkLogFileShow");
        mode->setChecked(true);
        MainWindowTestAccess access(w);
        const int loaded = access.loadedRows();
        access.addRow(m_userB, 4, 0, "10.1.2.3", 0x401, 2, "a1", "01-03-2026 09:00:00");
        QVERIFY(exec("insert into log_work (date_time_event, deskribe) values "
                     "('2026-03-01 09:30:00', 'db only')"));
        setPeriod(w, "2026-03-01 09:00:00", "2026-03-01 10:00:00");
        QCOMPARE(column(w, 6), (QStringList{"r3", "r4", "a1"}));
        QCOMPARE(column(w, 2).at(2), QStringLiteral("Объект с IP: Подстанция - 10.1.2.3"));
        QCOMPARE(access.loadedRows(), loaded + 1);
        mode->setChecked(false);
        m_window->on_btnApplyFilter_clicked();
        QCOMPARE(column(w, 6), (QStringList{"r3", "db only", "r4"}));
        QVERIFY(exec("delete from log_work where deskribe = 'db only'"));
    }

    // The element filter takes a typed address when the operator ends typing (Enter, Tab,
    // leaving the field), groups of one or two digits included, and the printed report names
    // the filter the table shows. Letters, a fifth group or a number above 255 are refused with
    // a box; the field goes back to the address in use, and nothing else changes.
    void typedAddressEndsTyping_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("leaving the field") << "leave";
    }

    void typedAddressEndsTyping()
    {
        QFETCH(QString, ending);
        MainWindow &w = *m_window;
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        tick(w, "chkEnRVSF", true);
        auto *edit = child<QLineEdit>(w, "edtIP");
        auto *elsewhere = child<QDateTimeEdit>(w, "dateTimeBegin");
        const auto type = [&](const QString &text) {
            // A box closed before leaves no window active on this platform.
            QApplication::setActiveWindow(&w);
            QVERIFY(QTest::qWaitForWindowActive(&w));
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            edit->selectAll();
            // QTest types Latin letters only; anything else comes in as pasted.
            bool latin = true;
            for (const QChar c : text)
                latin = latin && c.unicode() < 128;
            if (latin)
                QTest::keyClicks(edit, text);
            else
                edit->insert(text);
            if (ending == QLatin1String("Enter"))
                QTest::keyClick(edit, Qt::Key_Return);
            else if (ending == QLatin1String("Tab"))
                QTest::keyClick(edit, Qt::Key_Tab);
            else
                elsewhere->setFocus();
        };
        type(QStringLiteral("10.1.2.3"));
        QCOMPARE(column(w, 6), (QStringList{"r3", "r4", "r12"}));
        type(QStringLiteral("10.1.2.4"));
        QCOMPARE(column(w, 6), QStringList{"r5"});

        for (const char *bad : {"10.1.2.x", "10.1.2.3.4", "10.1.2.256", "адрес"}) {
            ModalAnswerer answerer;
            answerer.answerMessageBox(QMessageBox::Ok);
            type(QString::fromUtf8(bad));
            QTRY_COMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Фильтр по элементу радиосети"));
            QCOMPARE(answerer.seen().at(0).text,
                     QStringLiteral("«%1» не адрес элемента радиосети. Введите четыре числа от 0 до "
                                    "255 через точку, например 10.1.2.3.")
                         .arg(QString::fromUtf8(bad)));
            QCOMPARE(edit->text(), QStringLiteral("10.1.2.4"));
            QCOMPARE(column(w, 6), QStringList{"r5"});
        }

        // Paper and screen agree: the report reloads with the filter in use and names it.
        int dialogs = 0;
        const QString report = printedReport(w, &dialogs);
        QCOMPARE(dialogs, 1);
        QVERIFY2(report.contains(QStringLiteral("<P>1) По объекту с IP: 10.1.2.4.</p>")),
                 qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("<P><b>Итого: </b>1</p>")));
        QCOMPARE(column(w, 6), QStringList{"r5"});
    }

    // At the desktop fonts, the texts of the rows in view are whole: every column is at least as
    // wide as its widest text there and its header.
    void columnsShowWholeTexts_data()
    {
        QTest::addColumn<int>("pixels");
        for (int pixels : {12, 13, 16})
            QTest::addRow("%d px", pixels) << pixels;
    }

    void columnsShowWholeTexts()
    {
        QFETCH(int, pixels);
        const DesktopFont font(pixels);
        MainWindow &w = *m_window;
        QVERIFY(exec(QStringLiteral("insert into station (namest, ip1) values "
                                    "('Демонстрационная станция «Берёзовка»', %1)")
                         .arg(7u << 24 | 7u << 16 | 7u << 8 | 10u)));
        const auto tidy = qScopeGuard([this] {
            exec(QStringLiteral("delete from log_work where date_time_event='2026-04-01 10:00:00'"));
            exec(QStringLiteral("delete from station where ip1=%1")
                     .arg(7u << 24 | 7u << 16 | 7u << 8 | 10u));
        });
        for (int i = 0; i < 3; ++i)
            QVERIFY(addRow("2026-04-01 10:00:00", m_userA, "10.7.7.7?pro=РС-46М", 6, 0x401, 2,
                           "Демонстрационный комментарий к событию, длиннее столбца"));
        // The end first: it bounds the begin.
        child<QDateTimeEdit>(w, "dateTimeEnd")->setDateTime(at("2026-04-01 23:00:00"));
        setPeriod(w, "2026-04-01 10:00:00", "2026-04-01 10:00:00");
        QApplication::processEvents();
        const EventCells table(w);
        QCOMPARE(table.rowCount(), 3);
        QTableView *view = table.view();
        QCOMPARE(view->rowAt(0), 0);
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                                          view) + 1);
        QStringList cut;
        for (int c = 0; c < 7; ++c) {
            const QFontMetrics header(view->horizontalHeader()->font());
            const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
            if (header.horizontalAdvance(title) > view->columnWidth(c))
                cut << title;
            for (int row = 0; row < table.rowCount(); ++row) {
                const QFont cell = table.font(row, c).resolve(view->font());
                const QString text = table.text(row, c);
                if (QFontMetrics(cell).horizontalAdvance(text) + margin > view->columnWidth(c))
                    cut << text;
            }
        }
        cut.removeDuplicates();
        QCOMPARE(cut, QStringList());
    }

    // The working connection is cut (root kills it; the server stays up for the other cases):
    // the period statement finds it gone, opens it again and runs once more, so the table is
    // loaded without a box. In archive mode the station names are read the same way.
    void connectionCut()
    {
        MainWindow &w = *m_window;
        const int rowsBefore = f->logRows().size();
        const qint64 id = connectionId();
        QVERIFY(id > 0);
        QVERIFY(exec(QStringLiteral("KILL %1").arg(id)));
        {
            ModalAnswerer answerer;
            m_window->on_btnApplyFilter_clicked();
            QCOMPARE(answerer.seen().size(), 0);
            QVERIFY(!column(w, 6).isEmpty());
            QVERIFY(w.isVisible());
        }
        QCOMPARE(f->logRows().size(), rowsBefore);
        QVERIFY(connectionId() != id);

        MainWindowTestAccess access(w);
        for (const char *ip : {"10.1.2.3", "10.1.2.4", "10.1.2.3?pro=X", "10.9.9.9"})
            access.addRow(m_userA, 4, 0, QString::fromLatin1(ip), 0x402, 0, "a", "01-03-2026 09:00:00");
        auto *archive = child<QCheckBox>(w, "chkLogFileShow");
        archive->setChecked(true);
        const auto leave = qScopeGuard([archive] { archive->setChecked(false); });
        QVERIFY(exec(QStringLiteral("KILL %1").arg(connectionId())));
        {
            ModalAnswerer answerer;
            m_window->on_btnApplyFilter_clicked();
            QCOMPARE(answerer.seen().size(), 0);
            QStringList objects;
            const QStringList comments = column(w, 6);
            for (int row = 0; row < comments.size(); ++row) {
                if (comments.at(row) == QLatin1String("a"))
                    objects << column(w, 2).at(row);
            }
            QCOMPARE(objects, (QStringList{"Объект с IP: Подстанция - 10.1.2.3",
                                           "Объект с IP: 10.1.2.4",
                                           "Объект с IP: Подстанция - 10.1.2.3",
                                           "Объект с IP: 10.9.9.9"}));
        }
        QCOMPARE(f->logRows().size(), rowsBefore);
    }

    // The server restarts under the viewer: the next load works without a restart of the
    // program. While it is down, the load says so once (its row waits for the server) and the
    // table stays empty; once it is back, the table fills again.
    void serverRestartedOrDown()
    {
        MainWindow &w = *m_window;
        QVERIFY(!child<QCheckBox>(w, "chkLogFileShow")->isChecked());
        setPeriod(w, "2026-03-01 00:00:00", "2026-03-02 00:00:01");
        const QStringList all = column(w, 6);
        QVERIFY(!all.isEmpty());
        const int rowsBefore = f->logRows().size();
        f->root().close();
        const PrivateServer::RunningAtEnd serverBack{f->server()};
        QString error;
        QVERIFY2(f->server()->stop(&error) && f->server()->start(&error), qPrintable(error));
        {
            ModalAnswerer answerer;
            m_window->on_btnApplyFilter_clicked();
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(column(w, 6), all);
        }

        f->root().close();
        QVERIFY2(f->server()->stop(&error), qPrintable(error));
        {
            ModalAnswerer answerer;
            answerer.answerMessageBox(QMessageBox::Ok);
            m_window->on_btnApplyFilter_clicked();
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Загрузка прототипа"));
            QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Ошибка загрузки данных 1"));
            QCOMPARE(column(w, 6), QStringList());
            QVERIFY(w.isVisible());
        }
        QVERIFY2(f->server()->start(&error), qPrintable(error));
        {
            ModalAnswerer answerer;
            m_window->on_btnApplyFilter_clicked();
            QCOMPARE(answerer.seen().size(), 0);
            QCOMPARE(column(w, 6), all);
        }
        const QStringList rows = f->logRows();
        QCOMPARE(rows.size(), rowsBefore + 1);
        QVERIFY2(rows.last().startsWith(m_userA + "|0||0x4|1|"), qPrintable(rows.last()));
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                box->close();
        }
    }
};

QTEST_MAIN(TestJournalviewLoading)
#include "tst_journalviewloading.moc"
