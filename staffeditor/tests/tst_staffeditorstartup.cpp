#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "StaffeditorTests.h"

#include "platform/Registry.h"

#include "DesktopFont.h"
#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QTest>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QLinkedList>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <QHeaderView>

#include <memory>

namespace {
const QString password = QStringLiteral("Кадры-pass 5");
const QString group = QStringLiteral("Zelkon");
constexpr uint userManagement = 1u << 3;

QString row(const QString &user, const char *rest)
{
    return user + QLatin1Char('|') + QString::fromUtf8(rest);
}
} // namespace

// The user editor's start-up against "zelkondb" on a server of the test's own: the shared
// sequence with the user editor's values, then the user table.
class TestStaffeditorStartup : public StartupTestCase
{
    Q_OBJECT
public:
    TestStaffeditorStartup()
        : StartupTestCase(QStringLiteral("staffeditor"), StartupFixture::Zelkondb)
    {
    }

private:
    static QTableWidget *table(MainWindow &w)
    {
        return w.findChild<QTableWidget *>(QStringLiteral("tableUsr"));
    }

    static QStringList rowTexts(QTableWidget *t, int r)
    {
        QStringList out;
        for (int c = 0; c < t->columnCount(); ++c)
            out << (t->item(r, c) ? t->item(r, c)->text() : QStringLiteral("<none>"));
        return out;
    }

    // A `rvsusers` row written as root, as another installation or an old program left it.
    bool insertRow(const QVariant &login, const QString &fio, const QString &post,
                   const QDateTime &date, uint rights, const QVariant &lastP)
    {
        QSqlQuery q(f->root());
        q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, post, "
                                 "date_change_password, user_right, lastP) values (?,?,?,?,?,?)"));
        for (const QVariant &v : {login, QVariant(fio), QVariant(post), QVariant(date),
                                  QVariant(rights), lastP})
            q.addBindValue(v);
        if (!q.exec())
            qWarning("%s", qPrintable(q.lastError().text()));
        return q.isActive();
    }

    static QByteArray history(const QStringList &entries)
    {
        QByteArray blob;
        QDataStream s(&blob, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_15);
        s << qint32(entries.size());
        for (const QString &e : entries)
            s << e;
        return blob;
    }

    // Starts a window as root from the command line and waits until it has its table.
    static void startAsRoot(MainWindow &w)
    {
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
    }

private slots:
    void tableOfUsers()
    {
        const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7));
        QVERIFY(insertRow(QStringLiteral("admin001"), QStringLiteral("Админов А. А."),
                          QStringLiteral("Начальник"), date, 0xFFFF,
                          history({QStringLiteral("Adm-pass-1")})));
        QVERIFY(insertRow(QStringLiteral("norights1"), QStringLiteral("Безправ Б. Б."),
                          QStringLiteral("Стажёр"), date.addDays(1), 0, QVariant(QByteArray())));
        QVERIFY(insertRow(QStringLiteral("several1"), QStringLiteral("Сидоров С. С."),
                          QStringLiteral("Диспетчер"), date.addSecs(3600),
                          (1u << 0) | (1u << 2) | (1u << 6),
                          history({QStringLiteral("One-pass-1"), QStringLiteral("Two-pass-2")})));
        // An old row whose login breaks the rule, and one whose history is cut off.
        QVERIFY(insertRow(QStringLiteral("bad login"), QStringLiteral("Старый С. С."),
                          QStringLiteral("Архив"), date, 1u << 0, QVariant(QByteArray())));
        QVERIFY(insertRow(QStringLiteral("damaged1"), QStringLiteral("Порченый П. П."),
                          QStringLiteral("Архив"), date, 1u << 5,
                          history({QStringLiteral("Whole-pass-1"), QStringLiteral("Cut")}).left(40)));
        Registry::setValue(group, QStringLiteral("staffeditor"), QStringLiteral("1.4"));
        Registry::setValue(group, QStringLiteral("Build"), QStringLiteral("77"));

        MainWindow w;
        ModalAnswerer answerer;
        startAsRoot(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Zelkon-Редактор пользователей"));
        QTableWidget *t = table(w);
        QCOMPARE(t->columnCount(), 5);
        const QStringList headers{"№ пользователя", "ФИО", "Должность", "Дата изменения пароля",
                                  "Права пользователя"};
        const int widths[] = {100, 200, 160, 150, 300};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(t->horizontalHeaderItem(c)->text(), headers.at(c));
            QCOMPARE(t->horizontalHeaderItem(c)->textAlignment(), int(Qt::AlignCenter));
            // The form's width at least; more where the heading or a cell needs it.
            QVERIFY2(t->columnWidth(c) >= widths[c], qPrintable(headers.at(c)));
        }
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(t->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(t->contextMenuPolicy(), Qt::CustomContextMenu);

        const QVector<UserAccount> &users = MainWindowTestAccess(w).users();
        QCOMPARE(users.size(), 5);
        QCOMPARE(t->rowCount(), 5);
        for (int r = 0; r < 5; ++r)
            QCOMPARE(t->item(r, 0)->text(), QString::number(users.at(r).Get_Id()));
        QCOMPARE(rowTexts(t, 0).mid(1), (QStringList{"Админов А. А.", "Начальник",
                                                     "04-03-2026 05:06:07", "Администратор"}));
        QCOMPARE(rowTexts(t, 1).mid(1),
                 (QStringList{"Безправ Б. Б.", "Стажёр", "05-03-2026 05:06:07", ""}));
        QCOMPARE(rowTexts(t, 2).mid(1),
                 (QStringList{"Сидоров С. С.", "Диспетчер", "04-03-2026 06:06:07",
                              "Мониторинг, Управление логами, Экспорт и восстановление БД"}));
        QCOMPARE(users.at(0).Get_Login(), QStringLiteral("admin001"));
        QCOMPARE(users.at(2).Get_History(), (QStringList{"One-pass-1", "Two-pass-2"}));
        // The broken rows load; the bad login shows as none, the cut history keeps what is whole.
        QCOMPARE(users.at(3).Get_Login(), QString());
        QCOMPARE(rowTexts(t, 3).at(1), QStringLiteral("Старый С. С."));
        QCOMPARE(users.at(4).Get_History(), QStringList{"Whole-pass-1"});
        QCOMPARE(rowTexts(t, 4).at(4), QStringLiteral("Редактирование прототипов"));
        QCOMPARE(answerer.seen().size(), 0);

        // About: the monitor's form with this program's title, then the build and version.
        w.findChild<QAction *>(QStringLiteral("action_2"))->trigger();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral(" "));
        QCOMPARE(answerer.seen().at(0).text,
                 QStringList({"", " ", "\"Zelkon-Редактор пользователей\" ", " ", " ", " ", "",
                              "Версия сборки: C 77", "Версия ПО: 1.4"})
                     .join('\n'));

        // Cells are texts for reading only.
        QVERIFY(!(t->item(0, 1)->flags() & Qt::ItemIsEditable) ||
                t->editTriggers() == QAbstractItemView::NoEditTriggers);
        w.findChild<QPushButton *>(QStringLiteral("pushExit"))->click();
        QVERIFY(!w.isVisible());
    }

    // Each column shows its heading and every cell whole, in the desktop's usual font (Sans
    // Serif 9 pt: 12 pixels at 96 dpi, 13 at 100) and in a larger one, also after an addition
    // that brings a longer text; the table scrolls sideways instead.
    void columnsShowTextsWhole_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::newRow("12 px") << 12;
        QTest::newRow("13 px") << 13;
        QTest::newRow("16 px") << 16;
    }

    void columnsShowTextsWhole()
    {
        QFETCH(int, pixels);
        const DesktopFont font(pixels);
        const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7));
        QVERIFY(insertRow(QStringLiteral("several1"), QStringLiteral("Сидорова Анна Сергеевна"),
                          QStringLiteral("Старший электромеханик участка связи"), date,
                          (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3),
                          history({QStringLiteral("One-pass-1")})));

        MainWindow w;
        ModalAnswerer answerer;
        startAsRoot(w);
        QTableWidget *t = table(w);
        const auto cut = [t] {
            // Measured by the view itself over every row, which it does while hidden.
            const bool shown = t->isVisible();
            t->hide();
            QStringList cut;
            for (int c = 0; c < t->columnCount(); ++c) {
                const int need = qMax(t->horizontalHeader()->sectionSizeHint(c),
                                      static_cast<QAbstractItemView *>(t)->sizeHintForColumn(c));
                if (t->columnWidth(c) < need)
                    cut << QStringLiteral("%1: %2 < %3").arg(c).arg(t->columnWidth(c)).arg(need);
            }
            t->setVisible(shown);
            return cut;
        };
        QCOMPARE(cut().join(QStringLiteral("; ")), QString());

        UserAccount longer;
        longer.Set_Login(QStringLiteral("longer%1").arg(pixels)); // accounts outlive the case
        longer.Set_FIO(QStringLiteral("Константинопольская-Достоевская Александра Вячеславовна"));
        longer.Set_Post(QStringLiteral("Ведущий инженер по эксплуатации радиосвязи"));
        longer.Add_Password(QStringLiteral("Long-pass-1"));
        longer.Set_Rights_Mask(0x5F);
        QCOMPARE(w.Save_User_Account(longer, true), 0);
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(cut().join(QStringLiteral("; ")), QString());
        QCOMPARE(answerer.seen().size(), 0);
    }

    void emptyUserTable()
    {
        MainWindow w;
        ModalAnswerer answerer;
        startAsRoot(w);
        QCOMPARE(table(w)->rowCount(), 0);
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(w.isVisible());
    }

    // Each way into the program, and each way it is refused; the rows it writes on the way.
    // The start row follows the probe and no row is written at the end.
    void startPaths_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("box"); // "title|text" of the one box, empty for none
        QTest::addColumn<QStringList>("rows"); // L: the login
        const QString start = row("none", "0| |0x1|0|");
        QTest::newRow("root") << "root" << true << "" << QStringList{start, "root|1||0x3|3|"};
        QTest::newRow("no rvsusers row")
            << "no row" << false << "Ошибка идентификации|Пользователь не найден"
            << QStringList{start, "L|1||0x3|3|"};
        QTest::newRow("no right 3")
            << "no right" << false << "Доступ к ПО|Отсутствует доступ к данной программе"
            << QStringList{start, "L|1||0x3|3|"};
        QTest::newRow("command line, near expiry: no warning")
            << "near" << true << "" << QStringList{start, "L|1||0x3|3|"};
        QTest::newRow("dialog, near expiry: warning")
            << "dialog near" << true
            << "Предупреждение|Срок действия пароля истекает через 5 дней. Рекомендуется сменить "
               "пароль."
            << QStringList{start, "L|1||0x3|3|"};
        QTest::newRow("expired") << "expired" << false << "Ошибка доступа|Пароль просрочен."
                                 << QStringList{start, "L|1||0x3|3|"};
        QTest::newRow("empty login") << "empty" << false << "Вход пользователя|Ошибка воода логина"
                                     << QStringList{start, "none|1||0x3|1|"};
        QTest::newRow("wrong password") << "wrong" << false << "Регистрация|Ошибка соединения: "
                                        << QStringList{start, "L|1||0x3|2|"};
        QTest::newRow("server declined") << "declined" << false << "" << QStringList();
    }

    void startPaths()
    {
        QFETCH(QString, how);
        QFETCH(bool, opens);
        QFETCH(QString, box);
        QFETCH(QStringList, rows);
        QString login;
        QString pass = password;
        if (how == QLatin1String("root")) {
            login = QStringLiteral("root");
            pass = TestDatabase::rootPassword();
        } else if (how == QLatin1String("no row")) {
            login = f->addUser(password, userManagement, 3, false);
        } else if (how == QLatin1String("no right")) {
            login = f->addUser(password, 0x77 & ~userManagement, 3);
        } else if (how.contains(QLatin1String("near"))) {
            login = f->addUser(password, userManagement, 85);
        } else if (how == QLatin1String("expired")) {
            login = f->addUser(password, userManagement, 90);
        } else {
            login = f->addUser(password, userManagement, 3);
        }
        QVERIFY(!login.isEmpty());
        if (how == QLatin1String("wrong"))
            pass = QStringLiteral("not the password");
        if (how == QLatin1String("declined"))
            Registry::setValue(group, QStringLiteral("iphost"), QStringLiteral("0.0.0.0"));

        {
            MainWindow w;
            ModalAnswerer answerer;
            const bool dialog = how == QLatin1String("dialog near") || how == QLatin1String("empty");
            if (dialog) {
                const QString typed = how == QLatin1String("empty") ? QString() : login;
                answerer.answerWith([typed, pass](QWidget *d) {
                    QCOMPARE(d->windowTitle(), QString());
                    const QList<QLineEdit *> edits = d->findChildren<QLineEdit *>();
                    QCOMPARE(edits.size(), 2);
                    edits[0]->setText(typed);
                    edits[1]->setText(pass);
                    for (QPushButton *b : d->findChildren<QPushButton *>()) {
                        if (b->text() == QStringLiteral("Вход"))
                            b->click();
                    }
                });
            } else {
                w.Set_Login(login);
                w.Set_Password(pass);
                QVERIFY(MainWindowTestAccess(w).commandLineLogin());
            }
            if (how == QLatin1String("declined"))
                answerer.answerMessageBoxText(QStringLiteral("Нет"));
            else
                answerer.answerMessageBox(QMessageBox::Ok);
            w.show();
            if (opens) {
                QTRY_VERIFY_WITH_TIMEOUT(MainWindowTestAccess(w).started(), 60000);
                QVERIFY(w.isVisible());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 60000);
                QVERIFY(!MainWindowTestAccess(w).started());
            }
            QList<ModalAnswerer::Seen> seen = answerer.seen();
            if (dialog)
                seen.removeFirst();
            if (how == QLatin1String("declined")) {
                QCOMPARE(seen.size(), 1);
                QCOMPARE(seen.at(0).text, QStringLiteral("Связь с сервером не установлена."));
            } else if (box.isEmpty()) {
                QCOMPARE(seen.size(), 0);
            } else {
                QCOMPARE(seen.size(), 1);
                const QString shown = seen.at(0).title + QLatin1Char('|') + seen.at(0).text;
                QVERIFY2(shown.startsWith(box), qPrintable(shown));
            }
        }
        // The window is gone: no row for the end.
        for (QString &r : rows)
            r.replace(QLatin1String("L|"), login + QLatin1Char('|'));
        QCOMPARE(f->logRows(), rows);
    }

    // The list cannot be read (the account may read only the columns a login needs): the
    // failure is logged and shown, the table stays empty and the window open.
    void userListUnreadable()
    {
        const QString login = f->addUser(password, userManagement, 3);
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("REVOKE SELECT ON zelkondb.* FROM `%1`").arg(login)));
        QVERIFY(q.exec(QStringLiteral("GRANT SELECT (idrvsusers, login_user, FIO, post, "
                                      "date_change_password, user_right) ON zelkondb.rvsusers "
                                      "TO `%1`").arg(login)));
        QVERIFY(q.exec(QStringLiteral("GRANT SELECT ON zelkondb.programms TO `%1`").arg(login)));
        MainWindow w;
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        w.Set_Login(login);
        w.Set_Password(password);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowTestAccess(w).started(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 60000);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Настройка соединения"));
        // What happened in the system's words, a refused right and no failed connection; the
        // server's, naming the column, in the details.
        const QString text = answerer.seen().at(0).text;
        QCOMPARE(text, QStringLiteral("Недостаточно прав на сервере базы данных."));
        const QString details = answerer.seen().at(0).details;
        QVERIFY2(details.contains(QLatin1String("lastP")), qPrintable(details));
        QCOMPARE(table(w)->rowCount(), 0);
        QVERIFY(w.isVisible());
        const QStringList rows = f->logRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2), login + QStringLiteral("|0||0x4|1|") + details);
    }
};

QTEST_MAIN(TestStaffeditorStartup)
#include "tst_staffeditorstartup.moc"
