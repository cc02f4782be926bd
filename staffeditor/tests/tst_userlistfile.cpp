#include "BuildPaths.h"
#include "UserListFile.h"

#include "FreshRegistry.h"

#include <QTest>

namespace {
QByteArray readFile(const char *name)
{
    QFile f(BuildPaths::testData(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a decoded list holds in text, against what the file had room for.
qint64 heldBytes(const QVector<UserListFile::Record> &records)
{
    qint64 n = 0;
    for (const UserListFile::Record &r : records)
        n += 2 * (r.login.size() + r.fio.size() + r.post.size()) + r.history.size();
    return n;
}
} // namespace

// The `.ulist` reader on its own: the hand-made files, and every damage it must refuse whole.
class TestUserListFile : public QObject
{
    Q_OBJECT
    FreshRegistry registry;

private slots:
    void initTestCase()
    {
        registry.next();
    }

    void readsTheHandMadeFiles()
    {
        QVector<UserListFile::Record> records;
        QVERIFY(UserListFile::decode(readFile("cyrillic.ulist"), &records));
        QCOMPARE(records.size(), 1);
        const UserAccount u = UserListFile::toAccount(records.at(0));
        QCOMPARE(u.Get_Id(), 3u);
        QCOMPARE(u.Get_Login(), QStringLiteral("petrov01"));
        QCOMPARE(u.Get_FIO(), QStringLiteral("Петров Пётр"));
        QCOMPARE(u.Get_Post(), QStringLiteral("Диспетчер"));
        QCOMPARE(u.Get_Date_Change_Password(), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
        QCOMPARE(u.Get_Rights_Mask(), 5u);
        QCOMPARE(u.Get_History(), QStringList{"Жук-pass 1"});

        QVERIFY(UserListFile::decode(readFile("admin.ulist"), &records));
        QVERIFY(UserListFile::toAccount(records.at(0)).Has_Right(UserAccount::Administrator));
        QVERIFY(UserListFile::decode(readFile("empty.ulist"), &records));
        QCOMPARE(records.size(), 0);
        // A negative count holds nothing.
        QVERIFY(UserListFile::decode(QByteArray::fromHex("ffffffff"), &records));
        QCOMPARE(records.size(), 0);
    }

    // Every cut of a valid file, and every single byte of it flipped in a few ways: each is
    // refused with nothing read, or read whole, never beyond what the file holds.
    void damagedVariants()
    {
        for (const char *name : {"cyrillic.ulist", "admin.ulist"}) {
            const QByteArray good = readFile(name);
            QVERIFY(!good.isEmpty());
            QVector<QByteArray> variants;
            for (int n = 0; n < good.size(); ++n)
                variants << good.left(n);
            for (int i = 0; i < good.size(); ++i) {
                for (const char flip : {'\x01', '\x80', '\xFF', '\x7F'}) {
                    QByteArray v = good;
                    v[i] = char(v[i] ^ flip);
                    variants << v;
                }
            }
            int refused = 0;
            for (const QByteArray &v : variants) {
                QVector<UserListFile::Record> records{UserListFile::Record{}};
                if (!UserListFile::decode(v, &records)) {
                    QVERIFY(records.isEmpty());
                    ++refused;
                    continue;
                }
                QCOMPARE(records.size(), 1);
                QVERIFY(heldBytes(records) <= v.size());
            }
            // Every cut is refused, and so are most flips.
            QVERIFY2(refused >= good.size(), qPrintable(QString::number(refused)));
        }
    }

    // Our writer's bytes read back to the same users.
    void roundTrip()
    {
        UserAccount a;
        a.Set_Id(9);
        a.Set_Login(QStringLiteral("roundtrip1"));
        a.Set_FIO(QStringLiteral("Круг"));
        a.Set_Date_Change_Password(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)));
        a.Set_Rights_Mask((1u << 1) | (1u << 5));
        a.Add_Password(QStringLiteral("Один-1"));
        a.Add_Password(QStringLiteral("Два-2"));
        UserAccount b;
        b.Set_Login(QStringLiteral("roundtrip2"));
        QVector<UserListFile::Record> records;
        QVERIFY(UserListFile::decode(UserListFile::encode({a, b}), &records));
        QCOMPARE(records.size(), 2);
        const UserAccount back = UserListFile::toAccount(records.at(0));
        QCOMPARE(back.Get_Id(), 9u);
        QCOMPARE(back.Get_Date_Change_Password(), a.Get_Date_Change_Password());
        QCOMPARE(back.Get_Rights_Mask(), a.Get_Rights_Mask());
        QCOMPARE(back.Get_History(), a.Get_History());
        QCOMPARE(UserListFile::toAccount(records.at(1)).Get_History(), QStringList());
    }
};

QTEST_MAIN(TestUserListFile)
#include "tst_userlistfile.moc"
