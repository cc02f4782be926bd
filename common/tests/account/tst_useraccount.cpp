#include "account/UserAccount.h"
#include "platform/Registry.h"

#include "FreshRegistry.h"

#include <QTest>

namespace {

QString mainP(int depth, int complexity)
{
    return QString::number(90u << 8 | uint(depth) << 18 | uint(complexity) << 23);
}

QByteArray be32(quint32 v)
{
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
    return b;
}

} // namespace

class TestUserAccount : public QObject
{
    Q_OBJECT
private:
    FreshRegistry m_registry;

private slots:
    void init() { m_registry.next(); }

    void freshAccount()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const UserAccount a;
        QCOMPARE(a.Get_Id(), 0u);
        QVERIFY(a.Get_Login().isEmpty() && a.Get_FIO().isEmpty() && a.Get_Post().isEmpty());
        QVERIFY(a.Get_Date_Change_Password() >= before);
        QVERIFY(a.Get_Date_Change_Password() <= QDateTime::currentDateTime());
        QCOMPARE(a.Get_Rights_Mask(), 0u);
        QVERIFY(a.Right_Names().isEmpty());
        QVERIFY(a.Get_Last_Password().isEmpty());
        QCOMPARE(a.Get_History_Bytes(), be32(0));
        // MainP absent: depth 10, minimum 2.
        QCOMPARE(a.Get_History_Depth(), 10);
        QCOMPARE(a.Get_Class_Minimum(), 2);
    }

    void loginRule_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("result");
        QTest::newRow("six letters") << "abcdef" << 0;
        QTest::newRow("sixteen, mixed") << "Ab3456789012345Z" << 0;
        QTest::newRow("three letters") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("seventeen letters") << "abcdefghijklmnopq" << -2;
        QTest::newRow("underscore") << "abc_def" << -3;
        QTest::newRow("blank") << "abc def" << -3;
        QTest::newRow("Cyrillic") << QStringLiteral("оператор") << -3;
        QTest::newRow("quote") << "abc'--" << -3;
        QTest::newRow("short and bad: length first") << "a_b" << -1;
    }

    void loginRule()
    {
        QFETCH(QString, login);
        QFETCH(int, result);
        UserAccount a;
        QCOMPARE(a.Set_Login("first1"), 0);
        QCOMPARE(UserAccount::Check_Login(login), result);
        QCOMPARE(a.Set_Login(login), result);
        QCOMPARE(a.Get_Login(), result == 0 ? login : QStringLiteral("first1"));
    }

    void passwordPolicy_data()
    {
        QTest::addColumn<QString>("mainP"); // null: absent
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("after");
        const QString absent;
        const QStringList none;
        QTest::newRow("seven characters") << absent << none << "Ab1!Ab1" << -1 << none;
        QTest::newRow("eight lower-case: one class") << absent << none << "abcdefgh" << -2 << none;
        QTest::newRow("seven lower and a digit: two") << absent << none << "abcdefg1" << -2 << none;
        QTest::newRow("lower, digit, special: three")
            << absent << none << "abcdef1!" << 0 << QStringList{"abcdef1!"};
        QTest::newRow("minimum 4: four classes")
            << mainP(10, 4) << none << "Abcdef1!" << -2 << none;
        QTest::newRow("minimum 4: five classes")
            << mainP(10, 4) << none << QStringLiteral("Abcde1!ж") << 0
            << QStringList{QStringLiteral("Abcde1!ж")};
        QTest::newRow("minimum 0: one class")
            << mainP(10, 0) << none << "aaaaaaaa" << 0 << QStringList{"aaaaaaaa"};
        QTest::newRow("'<' and '>' are other, not special")
            << absent << none << "abc<>1234" << 0 << QStringList{"abc<>1234"};
        QTest::newRow("tab is other")
            << absent << none << "abcd\t123" << 0 << QStringList{"abcd\t123"};
        QTest::newRow("minimum 7 asks for all five")
            << mainP(10, 7) << none << QStringLiteral("Abcde1!ж") << 0
            << QStringList{QStringLiteral("Abcde1!ж")};
        QTest::newRow("repeated password")
            << absent << QStringList{"Old1!pass", "Abc1!xyz"} << "Abc1!xyz" << -3
            << QStringList{"Old1!pass", "Abc1!xyz"};
        QTest::newRow("same but letter case")
            << absent << QStringList{"Abc1!xyz"} << "aBC1!XYZ" << -4 << QStringList{"Abc1!xyz"};
        QTest::newRow("shared run elsewhere, other case")
            << absent << QStringList{"Qwer7#Zxcv"} << "9!mnzXCVb" << -4
            << QStringList{"Qwer7#Zxcv"};
        QTest::newRow("shares only three characters")
            << absent << QStringList{"Qwer7#Zxcv"} << "9!mnzXC-b1" << 0
            << QStringList{"Qwer7#Zxcv", "9!mnzXC-b1"};
        QTest::newRow("history full: oldest leaves")
            << absent << QStringList{"p0!aaaaa", "p1!bbbbb", "p2!ccccc", "p3!ddddd", "p4!eeeee",
                                     "p5!fffff", "p6!ggggg", "p7!hhhhh", "p8!iiiii", "p9!jjjjj"}
            << "new1!KLM" << 0
            << QStringList{"p1!bbbbb", "p2!ccccc", "p3!ddddd", "p4!eeeee", "p5!fffff",
                           "p6!ggggg", "p7!hhhhh", "p8!iiiii", "p9!jjjjj", "new1!KLM"};
        // The depth was lowered after these were stored: the latest ones count.
        QTest::newRow("longer than depth: current one compared")
            << mainP(2, 2) << QStringList{"a1!aaaaa", "b2!bbbbb", "c3!ccccc"} << "c3!ccccc" << -3
            << QStringList{"a1!aaaaa", "b2!bbbbb", "c3!ccccc"};
        QTest::newRow("longer than depth: oldest may return")
            << mainP(2, 2) << QStringList{"a1!aaaaa", "b2!bbbbb", "c3!ccccc"} << "a1!aaaaa" << 0
            << QStringList{"c3!ccccc", "a1!aaaaa"};
        QTest::newRow("depth 0 keeps the current password")
            << mainP(0, 2) << QStringList{"a1!aaaaa"} << "a1!aaaaa" << 0 << QStringList{"a1!aaaaa"};
    }

    void passwordPolicy()
    {
        QFETCH(QString, mainP);
        QFETCH(QStringList, history);
        QFETCH(QString, password);
        if (!mainP.isNull())
            Registry::setValue("Zelkon", "MainP", mainP);
        UserAccount a;
        for (const QString &p : history)
            a.Add_Password(p);
        QTEST(a.Check_New_Password(password), "result");
        QTEST(a.Get_History(), "after");
    }

    void acceptedPasswordsAreComparedNext()
    {
        UserAccount a;
        QCOMPARE(a.Check_New_Password("first1!pw"), 0);
        QCOMPARE(a.Get_Last_Password(), QStringLiteral("first1!pw"));
        QCOMPARE(a.Check_New_Password("FIRST1!pw"), -4);
        QCOMPARE(a.Check_New_Password("second2@q"), 0);
        QCOMPARE(a.Get_Last_Password(), QStringLiteral("second2@q"));
        QCOMPARE(a.Get_History(), (QStringList{"first1!pw", "second2@q"}));
    }

    void countClasses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("classes");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("every special") << QStringLiteral(" `~!@'\"#;$%^:&?*()_-+=/|{}[],.\\") << 1;
        QTest::newRow("digits") << "0123456789" << 1;
        QTest::newRow("lower upper") << "aZ" << 2;
        QTest::newRow("Cyrillic and Latin") << QStringLiteral("жa") << 2;
        QTest::newRow("all five") << QStringLiteral("a1A!ж") << 5;
    }

    void countClasses()
    {
        QFETCH(QString, text);
        QTEST(UserAccount::Count_Classes(text), "classes");
    }

    void historyBlob()
    {
        UserAccount a;
        a.Add_Password("ab");
        a.Add_Password(QStringLiteral("Жж"));
        a.Add_Password(QString());
        a.Add_Password(QStringLiteral(""));
        const QByteArray expected = be32(4) + be32(4) + QByteArray("\0a\0b", 4) + be32(4) +
                                    QByteArray("\x04\x16\x04\x36", 4) + be32(0xFFFFFFFF) + be32(0);
        QCOMPARE(a.Get_History_Bytes(), expected);

        UserAccount b;
        b.Add_Password("to be replaced");
        QVERIFY(b.Set_History_Bytes(expected));
        QCOMPARE(b.Get_History(), a.Get_History());
        QVERIFY(b.Get_History()[2].isNull());
        QVERIFY(!b.Get_History()[3].isNull());
        QCOMPARE(b.Get_History_Bytes(), expected);
        QVERIFY(b.Set_History_Bytes(QByteArray()));
        QVERIFY(b.Get_History().isEmpty());
    }

    void damagedHistoryBlob_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QStringList>("kept");
        const QByteArray one = be32(4) + QByteArray("\0a\0b", 4);
        QTest::newRow("count beyond strings") << be32(3) + one << QStringList{"ab"};
        QTest::newRow("negative count") << be32(0xFFFFFFFF) + one << QStringList{};
        QTest::newRow("length beyond end") << be32(2) + one + be32(0x7FFFFFF0) << QStringList{"ab"};
        QTest::newRow("odd length") << be32(1) + be32(3) + QByteArray("\0a\0", 3) << QStringList{};
        QTest::newRow("cut count") << QByteArray("\0\0", 2) << QStringList{};
    }

    void damagedHistoryBlob()
    {
        QFETCH(QByteArray, blob);
        UserAccount a;
        QVERIFY(!a.Set_History_Bytes(blob));
        QTEST(a.Get_History(), "kept");
    }

    void rights_data()
    {
        QTest::addColumn<uint>("mask");
        QTest::addColumn<uint>("stored");
        QTest::addColumn<QString>("held"); // rights 0-7 and 31 as "1"/"0"
        QTest::addColumn<QStringList>("names");
        QTest::newRow("none") << 0u << 0u << "000000000" << QStringList{};
        QTest::newRow("0x11") << 0x11u << 0x11u << "100010000"
                              << QStringList{"Мониторинг", "Конфигурирование станций"};
        QTest::newRow("all seven") << 0x7Fu << 0x7Fu << "111111100"
                                   << QStringList{"Мониторинг",
                                                  "Редактирование карт",
                                                  "Управление логами",
                                                  "Управление пользователями",
                                                  "Конфигурирование станций",
                                                  "Редактирование прототипов",
                                                  "Экспорт и восстановление БД"};
        QTest::newRow("administrator")
            << 0xFFFFu << 0xFFFFu << "111111111" << QStringList{"Администратор"};
        QTest::newRow("bit 31 has no name")
            << 0x80000000u << 0x80000000u << "000000001" << QStringList{};
        QTest::newRow("0xFFFE is not the administrator")
            << 0xFFFEu << 0xFFFEu << "011111110"
            << QStringList{"Редактирование карт",       "Управление логами",
                           "Управление пользователями", "Конфигурирование станций",
                           "Редактирование прототипов", "Экспорт и восстановление БД"};
    }

    void rights()
    {
        QFETCH(uint, mask);
        QFETCH(QString, held);
        UserAccount a;
        a.Set_Rights_Mask(mask);
        QTEST(a.Get_Rights_Mask(), "stored");
        QString got;
        for (uint r : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 31u})
            got += a.Has_Right(r) ? '1' : '0';
        QCOMPARE(got, held);
        QTEST(a.Right_Names(), "names");
        QCOMPARE(a.Has_Right(12345), mask == 0xFFFFu);
    }

    void rightsAccumulate()
    {
        UserAccount a;
        a.Set_Rights_Mask(0x1);
        a.Set_Rights_Mask(0x4);
        QCOMPARE(a.Get_Rights_Mask(), 0x5u);
        a.Set_Right(0, false);
        QCOMPARE(a.Get_Rights_Mask(), 0x4u);
        QVERIFY(!a.Has_Right(0));
        a.Set_Rights_Mask(0xFFFF);
        QCOMPARE(a.Get_Rights_Mask(), 0xFFFFu);
        a.Set_Right(UserAccount::Administrator, false);
        QCOMPARE(a.Get_Rights_Mask(), 0x4u);
        QCOMPARE(UserAccount::Right_Name(7), QString());
    }
};

QTEST_GUILESS_MAIN(TestUserAccount)
#include "tst_useraccount.moc"
