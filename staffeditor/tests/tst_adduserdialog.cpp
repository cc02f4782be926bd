#include "AddUserDialog.h"

#include "account/UserAccount.h"
#include "platform/Registry.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QTest>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLinkedList>
#include <QPushButton>

namespace {
const QString inputError = QStringLiteral("Ошибка ввода данных");
const char *const roleBoxes[] = {"checkMonitoring", "checkMAPEDTR", "checkLogger", "checkUSREDTR",
                                 "checkConfig",     "checkBackUp",  "checkAdmn"};

// The entries of one OK, as the operator types them.
struct Entries
{
    QString login = QStringLiteral("ivanov01");
    QString pass = QStringLiteral("Gamma-71x");
    QString confirm = QStringLiteral("Gamma-71x");
    QString fio = QStringLiteral("Иванов И. И.");
    QString post = QStringLiteral("Диспетчер");
    QStringList ticked{QStringLiteral("checkMonitoring")};
};
} // namespace

Q_DECLARE_METATYPE(Entries)

// The user dialog on its own: what OK refuses, in which order and in whose words, and what an
// accepted record holds.
class TestAddUserDialog : public QObject
{
    Q_OBJECT

    FreshRegistry registry;

    template <typename T> static T *child(QWidget &w, const char *name)
    {
        T *found = w.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s in the form", name);
        return found;
    }

    static void type(AddUserDialog &d, const Entries &e)
    {
        if (child<QLineEdit>(d, "lineLogin")->isEnabled())
            child<QLineEdit>(d, "lineLogin")->setText(e.login);
        child<QLineEdit>(d, "linePass")->setText(e.pass);
        child<QLineEdit>(d, "linePassConfirm")->setText(e.confirm);
        child<QLineEdit>(d, "lineFIO")->setText(e.fio);
        child<QLineEdit>(d, "linePost")->setText(e.post);
        for (const char *name : roleBoxes)
            child<QCheckBox>(d, name)->setChecked(e.ticked.contains(QLatin1String(name)));
    }

    // Presses OK; the one refusal box it showed as "title|text", or "" when it accepted.
    static QString pressOk(AddUserDialog &d)
    {
        ModalAnswerer answerer;
        child<QPushButton>(d, "btnOk")->click();
        if (answerer.seen().isEmpty())
            return d.result() == QDialog::Accepted ? QString() : QStringLiteral("<no box, not accepted>");
        if (answerer.seen().size() > 1 || d.result() == QDialog::Accepted)
            return QStringLiteral("<more than one refusal>");
        return answerer.seen().at(0).title + QLatin1Char('|') + answerer.seen().at(0).text;
    }

    static QStringList tickedBoxes(AddUserDialog &d)
    {
        QStringList out;
        for (const char *name : roleBoxes) {
            if (child<QCheckBox>(d, name)->isChecked())
                out << QLatin1String(name);
        }
        return out;
    }

    // A stored user with a one-entry history, as the table holds it.
    static UserAccount stored(uint mask)
    {
        UserAccount u;
        u.Set_Id(7);
        u.Set_Login(QStringLiteral("petrov02"));
        u.Set_FIO(QStringLiteral("Петров П. П."));
        u.Set_Post(QStringLiteral("Инженер"));
        u.Set_Date_Change_Password(QDateTime(QDate(2026, 1, 5), QTime(9, 30)));
        u.Set_Rights_Mask(mask);
        u.Add_Password(QStringLiteral("Old-pass-91"));
        return u;
    }

private slots:
    void init()
    {
        registry.next();
    }

    void form()
    {
        AddUserDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Dialog"));
        QVERIFY(d.isModal());
        QCOMPARE(child<QLineEdit>(d, "lineLogin")->maxLength(), 16);
        QCOMPARE(child<QLineEdit>(d, "lineFIO")->maxLength(), 250);
        QCOMPARE(child<QLineEdit>(d, "linePost")->maxLength(), 250);
        QCOMPARE(child<QLineEdit>(d, "linePass")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(d, "linePassConfirm")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QGroupBox>(d, "groupBox")->title(), QStringLiteral("Права пользователя:"));
        QCOMPARE(child<QCheckBox>(d, "checkLogger")->text(), QStringLiteral("Просмотор логов"));
        QCOMPARE(child<QPushButton>(d, "btnOk")->text(), QStringLiteral("Добавить"));
        QCOMPARE(child<QPushButton>(d, "btnCansel")->text(), QStringLiteral("Отмена"));
        UserAccount u;
        d.Fill_For_Edit(&u, false);
        QCOMPARE(child<QLineEdit>(d, "lineLogin")->text(), QString());
        QCOMPARE(tickedBoxes(d), QStringList());
        child<QPushButton>(d, "btnCansel")->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // OK refuses at the first check that fails, in the order of the checks.
    void refusals_data()
    {
        QTest::addColumn<QString>("complexity"); // MainP bits 23-25; empty: MainP absent
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("box");

        const Entries ok;
        Entries e;
        e.login = QStringLiteral("sidorov9");
        QTest::newRow("login in use") << "" << e << inputError + "|Логин уже используется";
        e = ok;
        e.login = QStringLiteral("ivan1");
        e.fio.clear();
        QTest::newRow("short login, empty name: only the login")
            << "" << e << inputError + "|Длина логина менее 6 символов";
        e = ok;
        e.login = QStringLiteral("ivanov_01");
        QTest::newRow("login character") << "" << e << inputError + "|Логин содержит не разрешенные символы";
        e.login = QStringLiteral("иванов01");
        QTest::newRow("Cyrillic login") << "" << e << inputError + "|Логин содержит не разрешенные символы";
        e = ok;
        e.fio.clear();
        QTest::newRow("empty full name") << "" << e << inputError + "|Не введены ФИО пользователя";
        e = ok;
        e.post.clear();
        QTest::newRow("empty post") << "" << e << inputError + "|Не введена должность пользователя";
        e = ok;
        e.ticked.clear();
        QTest::newRow("no role") << "" << e << inputError + "|Не выбрана ни одна роль пользователя";
        e = ok;
        e.confirm = QStringLiteral("Gamma-71y");
        QTest::newRow("mismatch") << "" << e << inputError + "|Пароль и подтверждение не совпадают";
        e = ok;
        e.pass = e.confirm = QString();
        QTest::newRow("empty password") << "" << e << inputError + "|Длина пароля менее 8 символов";
        e.pass = e.confirm = QStringLiteral("Gam-71x");
        QTest::newRow("seven characters") << "" << e << inputError + "|Длина пароля менее 8 символов";
        e.pass = e.confirm = QStringLiteral("gammadelta71");
        QTest::newRow("two classes, default minimum")
            << "" << e << "Изменение пароля|Новый пароль содержит менее 3 - х групп типов символов";
        e.pass = e.confirm = QStringLiteral("gamma-71x");
        QTest::newRow("three classes, minimum 3")
            << "3" << e << "Изменение пароля|Новый пароль содержит менее 4 - х групп типов символов";
        // A minimum above what exists asks for all five classes, and says so.
        e.pass = e.confirm = QStringLiteral("Gamma-71xЖ");
        QTest::newRow("five classes, minimum 7")
            << "7" << e << QString();
    }

    void refusals()
    {
        QFETCH(QString, complexity);
        QFETCH(Entries, entries);
        QFETCH(QString, box);
        if (!complexity.isEmpty())
            Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("MainP"),
                               QString::number((90u << 8) | (10u << 18) | (complexity.toUInt() << 23)));
        UserAccount u;
        QStringList used{QStringLiteral("sidorov9"), QStringLiteral("kuznetsov")};
        AddUserDialog d;
        d.Fill_For_Edit(&u, false);
        d.Set_Used_Logins(&used);
        type(d, entries);
        QCOMPARE(pressOk(d), box);
        if (box.isEmpty()) {
            QCOMPARE(u.Get_Login(), entries.login);
            QCOMPARE(u.Get_Last_Password(), entries.pass);
        } else {
            QVERIFY(u.Get_History().isEmpty());
        }
    }

    // The history refusals need a record that has one.
    void historyRefusals_data()
    {
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("box");
        QTest::newRow("used before") << "Old-pass-91" << inputError + "|Данный пароль уже использовался";
        QTest::newRow("shares four characters") << "XY-PASS-7z"
            << inputError + "|Данный пароль содержит полседовательности более 4-х символов, "
                            "содержащиеся в предыдущих паролях";
    }

    void historyRefusals()
    {
        QFETCH(QString, pass);
        QFETCH(QString, box);
        UserAccount u = stored(1u << 0);
        u.Add_Password(QStringLiteral("Cur-Word-55"));
        const QStringList history = u.Get_History();
        QStringList used{u.Get_Login()};
        AddUserDialog d;
        d.Fill_For_Edit(&u, true);
        d.Lock_Login();
        d.Set_Used_Logins(&used);
        child<QLineEdit>(d, "linePass")->setText(pass);
        child<QLineEdit>(d, "linePassConfirm")->setText(pass);
        QCOMPARE(pressOk(d), box);
        QCOMPARE(u.Get_History(), history);
    }

    void editFillsTheForm()
    {
        UserAccount u = stored((1u << 1) | (1u << 4));
        AddUserDialog d;
        d.Fill_For_Edit(&u, true);
        d.Lock_Login();
        QCOMPARE(child<QLineEdit>(d, "lineLogin")->text(), QStringLiteral("petrov02"));
        QVERIFY(!child<QLineEdit>(d, "lineLogin")->isEnabled());
        QVERIFY(child<QLineEdit>(d, "lineLogin")->isReadOnly());
        QCOMPARE(child<QLineEdit>(d, "linePass")->text(), QStringLiteral("Old-pass-91"));
        QCOMPARE(child<QLineEdit>(d, "linePassConfirm")->text(), QStringLiteral("Old-pass-91"));
        QCOMPARE(child<QLineEdit>(d, "lineFIO")->text(), QStringLiteral("Петров П. П."));
        QCOMPARE(child<QLineEdit>(d, "linePost")->text(), QStringLiteral("Инженер"));
        QCOMPARE(tickedBoxes(d), (QStringList{"checkMAPEDTR", "checkConfig"}));
        QCOMPARE(child<QPushButton>(d, "btnOk")->text(), QStringLiteral("Изменить"));

        UserAccount admin = stored(UserAccount::Administrator);
        AddUserDialog a;
        a.Fill_For_Edit(&admin, true);
        QCOMPARE(tickedBoxes(a).size(), 7);
    }

    // Leaving the password fields alone skips the password step: no confirmation check, no
    // new history entry, no new date; right 5 survives.
    void editWithoutPassword()
    {
        UserAccount u = stored((1u << 0) | (1u << 5));
        const QDateTime date = u.Get_Date_Change_Password();
        QStringList used{u.Get_Login()};
        AddUserDialog d;
        d.Fill_For_Edit(&u, true);
        d.Lock_Login();
        d.Set_Used_Logins(&used);
        child<QLineEdit>(d, "linePost")->setText(QStringLiteral("Старший инженер"));
        child<QCheckBox>(d, "checkLogger")->setChecked(true);
        QCOMPARE(pressOk(d), QString());
        QCOMPARE(u.Get_Post(), QStringLiteral("Старший инженер"));
        QCOMPARE(u.Get_History(), QStringList{QStringLiteral("Old-pass-91")});
        QCOMPARE(u.Get_Date_Change_Password(), date);
        QCOMPARE(u.Get_Rights_Mask(), (1u << 0) | (1u << 2) | (1u << 5));
    }

    void editWithNewPassword()
    {
        UserAccount u = stored(1u << 0);
        const QDateTime before = QDateTime::currentDateTime();
        AddUserDialog d;
        d.Fill_For_Edit(&u, true);
        child<QLineEdit>(d, "linePass")->setText(QStringLiteral("Zeta;Кот\\9'"));
        child<QLineEdit>(d, "linePassConfirm")->setText(QStringLiteral("Zeta;Кот\\9'"));
        QCOMPARE(pressOk(d), QString());
        QCOMPARE(u.Get_History(), (QStringList{"Old-pass-91", "Zeta;Кот\\9'"}));
        QVERIFY(u.Get_Date_Change_Password() >= before.addSecs(-1));
    }

    // A record without a history shows empty password fields and must get a new password.
    void editWithoutHistory()
    {
        UserAccount u = stored(1u << 0);
        u.Set_History_Bytes(QByteArray());
        QVERIFY(u.Get_History().isEmpty());
        AddUserDialog d;
        d.Fill_For_Edit(&u, true);
        QCOMPARE(child<QLineEdit>(d, "linePass")->text(), QString());
        QCOMPARE(pressOk(d), inputError + "|Длина пароля менее 8 символов");
    }

    // Clicks couple the administrator box with the six others; ticks set by the program do not.
    void coupling_data()
    {
        QTest::addColumn<QStringList>("clicks"); // boxes clicked in turn
        QTest::addColumn<QStringList>("ticked");
        const QStringList six{"checkMonitoring", "checkMAPEDTR", "checkLogger", "checkUSREDTR",
                              "checkConfig", "checkBackUp"};
        QTest::newRow("administrator ticks all") << QStringList{"checkAdmn"} << six + QStringList{"checkAdmn"};
        QTest::newRow("then one unticked")
            << QStringList{"checkAdmn", "checkConfig"}
            << QStringList{"checkMonitoring", "checkMAPEDTR", "checkLogger", "checkUSREDTR",
                           "checkBackUp"};
        QTest::newRow("administrator unticked keeps the others")
            << QStringList{"checkAdmn", "checkAdmn"} << six;
        QTest::newRow("all six do not make an administrator") << six << six;
        QTest::newRow("one role") << QStringList{"checkBackUp"} << QStringList{"checkBackUp"};
    }

    void coupling()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, ticked);
        AddUserDialog d;
        for (const QString &name : clicks)
            d.findChild<QCheckBox *>(name)->click();
        QCOMPARE(tickedBoxes(d), ticked);
    }

    // A tick set by the program couples nothing.
    void programTicks()
    {
        AddUserDialog d;
        child<QCheckBox>(d, "checkAdmn")->setChecked(true);
        QCOMPARE(tickedBoxes(d), QStringList{"checkAdmn"});
        child<QCheckBox>(d, "checkAdmn")->setChecked(false);
        child<QCheckBox>(d, "checkLogger")->setChecked(true);
        child<QCheckBox>(d, "checkAdmn")->setChecked(true);
        child<QCheckBox>(d, "checkLogger")->setChecked(false);
        QCOMPARE(tickedBoxes(d), QStringList{"checkAdmn"});
    }

    // An accepted record holds exactly the rights of the ticked boxes (plus a right 5 it had).
    void acceptedRights_data()
    {
        QTest::addColumn<uint>("before");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<uint>("after");
        QTest::newRow("backup alone") << 0u << QStringList{"checkBackUp"} << (1u << 6);
        QTest::newRow("administrator") << 0u << QStringList{"checkAdmn"} << 0xFFFFu;
        QTest::newRow("administrator taken away")
            << 0xFFFFu << QStringList{"checkMonitoring", "checkUSREDTR"} << ((1u << 0) | (1u << 3));
        QTest::newRow("rights taken away, 5 kept")
            << ((1u << 1) | (1u << 2) | (1u << 5)) << QStringList{"checkConfig"}
            << ((1u << 4) | (1u << 5));
        QTest::newRow("all six") << 0u
            << QStringList{"checkMonitoring", "checkMAPEDTR", "checkLogger", "checkUSREDTR",
                           "checkConfig", "checkBackUp"}
            << 0x5Fu;
    }

    void acceptedRights()
    {
        QFETCH(uint, before);
        QFETCH(QStringList, ticked);
        QFETCH(uint, after);
        UserAccount u = stored(before);
        AddUserDialog d;
        d.Fill_For_Edit(&u, true);
        Entries e;
        e.login = u.Get_Login();
        e.pass = e.confirm = u.Get_Last_Password();
        e.ticked = ticked;
        type(d, e);
        QCOMPARE(pressOk(d), QString());
        QCOMPARE(u.Get_Rights_Mask(), after);
    }

    // The field holds 16 characters at most, so a longer login is cut, never refused as long.
    void longLoginIsCut()
    {
        UserAccount u;
        AddUserDialog d;
        d.Fill_For_Edit(&u, false);
        Entries e;
        e.login = QStringLiteral("abcdefghijklmnopq");
        type(d, e);
        QCOMPARE(pressOk(d), QString());
        QCOMPARE(u.Get_Login(), QStringLiteral("abcdefghijklmnop"));
    }

    // A new login that differs from one in use only in letter case is not in use.
    void loginCase()
    {
        UserAccount u;
        QStringList used{QStringLiteral("Sidorov9")};
        AddUserDialog d;
        d.Fill_For_Edit(&u, false);
        d.Set_Used_Logins(&used);
        Entries e;
        e.login = QStringLiteral("sidorov9");
        type(d, e);
        QCOMPARE(pressOk(d), QString());
    }
};

QTEST_MAIN(TestAddUserDialog)
#include "tst_adduserdialog.moc"
