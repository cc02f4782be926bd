// Which rows of the shared template table are repeater packets: the SQL conditions on a real
// server agree with the predicate on bytes, and the two conditions split every row; the shared
// insert and delete keep to them.
#include "TestDatabase.h"
#include "db/TemplateRows.h"
#include "db/WorkConnection.h"

#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QTest>
#include <QApplication>

namespace {
QByteArray packet(int size, char kind = char(0x88))
{
    QByteArray bytes(size, '\x11');
    if (size > 0)
        bytes[0] = char(0x80);
    if (size > 1)
        bytes[1] = kind;
    return bytes;
}

QByteArray valueMap()
{
    QMap<qint64, QVariant> map;
    map.insert(0x1000018, QVariant(qulonglong(3)));
    map.insert(0x2000000, QVariant(QStringLiteral("Станция")));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << map;
    return bytes;
}
} // namespace

class TestTemplateRows : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_db{QStringLiteral("tplrows")};

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_db.create(&error), qPrintable(error));
    }

    void conditionSplitsRows()
    {
        struct Case
        {
            const char *name;
            QVariant data; // a null QVariant stores NULL
            bool repeater;
        };
        const QList<Case> cases = {
            {"repeater packet", packet(52), true},
            {"write request kind 0x89", packet(52, char(0x89)), false},
            {"one byte short", packet(51), false},
            {"one byte long", packet(53), false},
            {"two bytes only", packet(2), false},
            {"empty blob", QByteArray(), false},
            {"NULL blob", QVariant(QVariant::ByteArray), false},
            {"value map", valueMap(), false},
            {"empty value map", QByteArray(4, '\0'), false},
        };
        QSqlDatabase c = m_db.root();
        QSqlQuery q(c);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM rvsprototipeshablon")));
        QHash<uint, const Case *> byId;
        for (const Case &k : cases) {
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO rvsprototipeshablon(num_rvsprototipe, "
                                             "description, shablon_data) VALUES (7, ?, ?)")));
            q.addBindValue(QString::fromLatin1(k.name));
            q.addBindValue(k.data);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            byId.insert(q.lastInsertId().toUInt(), &k);
            if (!k.data.isNull())
                QCOMPARE(TemplateRows::isRepeaterPacket(k.data.toByteArray()), k.repeater);
        }
        for (const bool repeater : {true, false}) {
            const QString condition =
                repeater ? TemplateRows::repeaterCondition() : TemplateRows::otherCondition();
            QVERIFY2(q.exec(QStringLiteral("SELECT id_shablon FROM rvsprototipeshablon WHERE ") +
                            condition),
                     qPrintable(q.lastError().text()));
            QStringList got;
            while (q.next())
                got << QString::fromLatin1(byId.value(q.value(0).toUInt())->name);
            QStringList expected;
            for (const Case &k : cases)
                if (k.repeater == repeater)
                    expected << QString::fromLatin1(k.name);
            got.sort();
            expected.sort();
            QCOMPARE(got, expected);
        }
    }

    // The one insert and delete both programs use: a template stored with the time of now, and
    // each program deleting only its own rows, whatever id it is given.
    void insertAndRemoveKeepToTheirOwner()
    {
        WorkConnection connection(nullptr);
        connection.configure(TestDatabase::host(), m_db.name(), QStringLiteral("root"),
                             TestDatabase::rootPassword());
        QVERIFY(connection.open());
        QSqlQuery q(m_db.root());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM rvsprototipeshablon")));
        QString error;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY2(TemplateRows::insert(&connection, 7, QStringLiteral("пакет"), packet(52), &error),
                 qPrintable(error));
        QVERIFY2(TemplateRows::insert(&connection, 7, QStringLiteral("it's"), valueMap(), &error),
                 qPrintable(error));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QHash<QString, uint> ids;
        QVERIFY(q.exec(QStringLiteral("SELECT id_shablon, num_rvsprototipe, date_time, "
                                      "description, shablon_data FROM rvsprototipeshablon")));
        while (q.next()) {
            QCOMPARE(q.value(1).toUInt(), 7u);
            const QDateTime stamped = QDateTime::fromString(
                q.value(2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QVERIFY2(stamped >= before && stamped <= after, qPrintable(q.value(2).toString()));
            QCOMPARE(q.value(4).toByteArray(),
                     q.value(3).toString() == QStringLiteral("пакет") ? packet(52) : valueMap());
            ids.insert(q.value(3).toString(), q.value(0).toUInt());
        }
        QCOMPARE(ids.size(), 2);

        const auto notes = [&] {
            QStringList out;
            QSqlQuery r(m_db.root());
            r.exec(QStringLiteral("SELECT description FROM rvsprototipeshablon ORDER BY 1"));
            while (r.next())
                out << r.value(0).toString();
            return out;
        };
        using Owner = TemplateRows::Owner;
        const uint repeaterRow = ids.value(QStringLiteral("пакет"));
        const uint stationRow = ids.value(QStringLiteral("it's"));
        QVERIFY(TemplateRows::remove(&connection, repeaterRow, Owner::Station, &error));
        QVERIFY(TemplateRows::remove(&connection, stationRow, Owner::Repeater, &error));
        QCOMPARE(notes(), QStringList({QStringLiteral("it's"), QStringLiteral("пакет")}));
        QVERIFY(TemplateRows::remove(&connection, repeaterRow, Owner::Repeater, &error));
        QCOMPARE(notes(), QStringList{QStringLiteral("it's")});
        QVERIFY(TemplateRows::remove(&connection, stationRow, Owner::Station, &error));
        QCOMPARE(notes(), QStringList());

        // Without a connection nothing runs, and the words say so.
        QVERIFY(!TemplateRows::insert(nullptr, 7, QString(), packet(52), &error));
        QCOMPARE(error, QStringLiteral("Нет соединения с базой данных"));
        error.clear();
        QVERIFY(!TemplateRows::remove(nullptr, 1, Owner::Repeater, &error));
        QCOMPARE(error, QStringLiteral("Нет соединения с базой данных"));
        connection.database().close();
    }
};

// The working connection reports its failures in boxes: a widget application.
QTEST_MAIN(TestTemplateRows)
#include "tst_templaterows.moc"
