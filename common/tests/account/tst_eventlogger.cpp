// The event-log writer against the test server: the row it writes, the server it writes to, and
// the one box an operator sees when rows cannot be written.
#include "account/EventLogger.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"

#include "LogBoxes.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QWidget>
#include <QtTest>

class TestEventLogger : public QObject
{
    Q_OBJECT
private:
    TestDatabase m_db{QStringLiteral("eventlog")};
    QWidget m_window;

    void emptyLog()
    {
        QSqlQuery q(m_db.root());
        QVERIFY(q.exec(QStringLiteral("delete from log_work")));
    }

    void setLoggerPassword(const QString &password)
    {
        if (password.isNull())
            Registry::openGroup(QStringLiteral("Zelkon"))->remove(QStringLiteral("LoggerPassword"));
        else
            Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("LoggerPassword"),
                               password);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_db.create(&error), qPrintable(error));
        QVERIFY2(m_db.grantLogger(&error), qPrintable(error));
        m_db.writeRegistry();
    }

    void init()
    {
        emptyLog();
        setLoggerPassword(QString());
    }

    void cleanup()
    {
        LogBoxes::closeAll();
        if (QSqlDatabase::contains(QStringLiteral("MyConn")))
            QSqlDatabase::removeDatabase(QStringLiteral("MyConn"));
    }

    void cleanupTestCase() { QSqlDatabase::database(EventLogger::connectionName(), false).close(); }

    void oneRowExactly_data()
    {
        QTest::addColumn<uint>("program");
        QTest::addColumn<QString>("user"); // null: Set_User never called
        QTest::addColumn<uint>("type");
        QTest::addColumn<QString>("object");
        QTest::addColumn<uint>("event");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("describe");
        QTest::newRow("program start before the login")
            << 4u << QString() << 0u << " " << 0x001u << quint64(0) << "";
        QTest::newRow("state change")
            << 4u << "operator1" << 1u << "10.0.0.1?pro=ТРК-7-40" << 0x401u << quint64(3) << "";
        QTest::newRow("value above 2^32")
            << 2u << "tech01" << 2u << "10.1.2.3" << 0x404u << (quint64(1) << 32 | 5) << "x";
        QTest::newRow("largest value") << 8u << "root" << 0u << "" << 0x004u << ~quint64(0)
                                       << "Ошибка соединения с сервером «main»: 'quoted'; \\ ?";
    }

    void oneRowExactly()
    {
        QFETCH(uint, program);
        QFETCH(QString, user);
        QFETCH(uint, type);
        QFETCH(QString, object);
        QFETCH(uint, event);
        QFETCH(quint64, value);
        QFETCH(QString, describe);

        EventLogger logger(&m_window, program, TestDatabase::host(), m_db.name());
        if (!user.isNull())
            logger.Set_User(user);
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
        logger.Write_Event(type, object, event, value, describe);
        const QDateTime after = QDateTime::currentDateTime();

        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
        const QList<QVariantList> rows = LogBoxes::rows(m_db.root());
        QCOMPARE(rows.size(), 1);
        const QVariantList &r = rows.first();
        const QDateTime at = r[0].toDateTime();
        QVERIFY2(at >= before && at <= after, qPrintable(at.toString(Qt::ISODate)));
        QCOMPARE(r[1].toString(), user.isNull() ? QStringLiteral("none") : user);
        QCOMPARE(r[2].toUInt(), type);
        QCOMPARE(r[3].toString(), object);
        QCOMPARE(r[4].toUInt(), program);
        QCOMPARE(r[5].toUInt(), event);
        QCOMPARE(r[6].toULongLong(), value);
        QCOMPARE(r[7].toString(), describe);
    }

    // Every text column holds a text: a caller's null string is written as an empty one, so no
    // reader of the log has to tell NULL from ''.
    void textColumnsAreNeverNull_data()
    {
        QTest::addColumn<int>("column"); // index in LogBoxes::rows
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        const QString cyrillic = QStringLiteral("Станция «Южная» — нет связи");
        const QList<QPair<const char *, int>> columns = {{"user", 1}, {"id_obj", 3}, {"deskribe", 7}};
        for (const auto &[name, column] : columns) {
            QTest::addRow("%s null", name) << column << QString() << QString("");
            QTest::addRow("%s empty", name) << column << QString("") << QString("");
            QTest::addRow("%s cyrillic", name) << column << cyrillic << cyrillic;
        }
    }

    void textColumnsAreNeverNull()
    {
        QFETCH(int, column);
        QFETCH(QString, given);
        QFETCH(QString, stored);

        EventLogger logger(&m_window, 4, TestDatabase::host(), m_db.name());
        const QString other = QStringLiteral("x");
        logger.Set_User(column == 1 ? given : other);
        logger.Write_Event(1, column == 3 ? given : other, 0x401, 1, column == 7 ? given : other);

        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
        const QList<QVariantList> rows = LogBoxes::rows(m_db.root());
        QCOMPARE(rows.size(), 1);
        for (int i = 0; i < rows.first().size(); ++i)
            QVERIFY2(!rows.first()[i].isNull(), qPrintable(QString::number(i)));
        QCOMPARE(rows.first()[column].toString(), stored);
    }

    void writesInARowEachSucceed()
    {
        EventLogger logger(nullptr, 4, TestDatabase::host(), m_db.name());
        logger.Write_Event(1, "a", 0x101, 0, "");
        logger.Set_User("second");
        logger.Write_Event(1, "b", 0x102, 0, "");
        const QList<QVariantList> rows = LogBoxes::rows(m_db.root());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][1].toString(), QStringLiteral("none"));
        QCOMPARE(rows[1][1].toString(), QStringLiteral("second"));
        QCOMPARE(rows[1][3].toString(), QStringLiteral("b"));
        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
        // Between writes no connection stays open.
        QVERIFY(!QSqlDatabase::database(EventLogger::connectionName(), false).isOpen());
    }

    // The rows go to the server of the program's working connection, not to an address that the
    // program has since moved away from.
    void followsTheWorkingConnection()
    {
        const QString stale = QStringLiteral("127.0.0.2"); // nothing listens there
        EventLogger logger(nullptr, 4, stale, m_db.name());
        QCOMPARE(logger.Get_Host(), stale);
        DbConnection::prepare(QStringLiteral("MyConn"), TestDatabase::host(), m_db.name(),
                              QStringLiteral("someone"), QStringLiteral("secret"));
        QCOMPARE(logger.Get_Host(), TestDatabase::host());
        logger.Write_Event(0, " ", 0x001, 0, "");
        QCOMPARE(LogBoxes::rows(m_db.root()).size(), 1);
        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
    }

    // A rejected login to the log server: one box, the call returns, further failures are
    // counted in that box, and the next write that can succeed does.
    void refusedLoginShowsOneBoxAndRecovers()
    {
        EventLogger logger(&m_window, 4, TestDatabase::host(), m_db.name());
        setLoggerPassword(QStringLiteral("not-the-password"));
        logger.Write_Event(1, "10.0.0.1", 0x401, 2, "");

        QList<QMessageBox *> boxes = LogBoxes::visibleBoxes();
        QCOMPARE(boxes.size(), 1);
        QMessageBox *box = boxes.first();
        QCOMPARE(box->windowTitle(), QStringLiteral("лог"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(box->parentWidget() == nullptr);
        QVERIFY2(box->text().startsWith(QStringLiteral("Ошибка соединения: ")) &&
                     box->text().contains(QStringLiteral("Access denied")),
                 qPrintable(box->text()));
        QVERIFY(!box->text().contains(QStringLiteral("not-the-password")));

        logger.Write_Event(1, "10.0.0.2", 0x401, 2, "");
        logger.Write_Event(1, "10.0.0.3", 0x401, 2, "");
        QCOMPARE(LogBoxes::visibleBoxes(), boxes);
        QCOMPARE(logger.Get_Unshown_Failures(), 2);
        QCOMPARE(box->informativeText(), QStringLiteral("Ещё не записано событий: 2"));
        QVERIFY(LogBoxes::rows(m_db.root()).isEmpty());

        // The password is right again: the next write goes through while the box is still up.
        setLoggerPassword(QString());
        logger.Write_Event(1, "10.0.0.4", 0x401, 3, "");
        QCOMPARE(LogBoxes::rows(m_db.root()).size(), 1);
        QCOMPARE(LogBoxes::rows(m_db.root()).first()[3].toString(), QStringLiteral("10.0.0.4"));

        // Once the operator has closed the box, a new failure shows a new one.
        LogBoxes::closeAll();
        QTRY_VERIFY(LogBoxes::visibleBoxes().isEmpty());
        QCOMPARE(logger.Get_Unshown_Failures(), 0);
        setLoggerPassword(QStringLiteral("wrong again"));
        logger.Write_Event(1, "10.0.0.5", 0x401, 2, "");
        boxes = LogBoxes::visibleBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first()->informativeText().isEmpty());
    }

    // The server takes the connection but not the row.
    void refusedRowShowsTheWriteBox()
    {
        EventLogger logger(&m_window, 6, TestDatabase::host(), m_db.name());
        logger.Set_User(QString(200, QLatin1Char('u'))); // longer than the column holds
        logger.Write_Event(1, "user01", 0x601, 0, "");
        const QList<QMessageBox *> boxes = LogBoxes::visibleBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("лог"));
        QVERIFY2(boxes.first()->text().startsWith(QStringLiteral("Ошибка записи данных: ")),
                 qPrintable(boxes.first()->text()));
        QCOMPARE(boxes.first()->parentWidget(), &m_window);
        QVERIFY(LogBoxes::rows(m_db.root()).isEmpty());
        QVERIFY(!QSqlDatabase::database(EventLogger::connectionName(), false).isOpen());

        logger.Set_User(QStringLiteral("admin1"));
        logger.Write_Event(1, "user01", 0x601, 0, "");
        QCOMPARE(LogBoxes::rows(m_db.root()).size(), 1);
    }
};

QTEST_MAIN(TestEventLogger)
#include "tst_eventlogger.moc"
