// The event-log writer against the test server: the row it writes, the server it writes to, and
// the one box an operator sees when rows cannot be written.
#include "eventlog/EventLogger.h"
#include "db/DbAccounts.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"

#include "LogBoxes.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QWidget>
#include <QTest>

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

    // Connections of `logger` to this test's database.
    int loggerConnections()
    {
        QSqlQuery q(m_db.root());
        q.prepare(QStringLiteral("select count(*) from information_schema.processlist "
                                 "where user='logger' and db=?"));
        q.addBindValue(m_db.name());
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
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
        QVERIFY(EventLogger::Wait_Written(30000));
        emptyLog();
        setLoggerPassword(QString());
    }

    void cleanup()
    {
        LogBoxes::closeAll();
        if (QSqlDatabase::contains(QStringLiteral("MyConn")))
            QSqlDatabase::removeDatabase(QStringLiteral("MyConn"));
    }

    void cleanupTestCase() { QVERIFY(EventLogger::Wait_Written(30000)); }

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

        QVERIFY(EventLogger::Wait_Written(30000));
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

        QVERIFY(EventLogger::Wait_Written(30000));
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
        QVERIFY(EventLogger::Wait_Written(30000));
        const QList<QVariantList> rows = LogBoxes::rows(m_db.root());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][1].toString(), QStringLiteral("none"));
        QCOMPARE(rows[1][1].toString(), QStringLiteral("second"));
        QCOMPARE(rows[1][3].toString(), QStringLiteral("b"));
        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
        // Between writes no connection stays open.
        QTRY_COMPARE(loggerConnections(), 0);
    }

    // Rows of periodic work are handed over without waiting and arrive in the order given,
    // each with the time it was given.
    void postedRowsArriveInOrder()
    {
        EventLogger logger(nullptr, 4, TestDatabase::host(), m_db.name());
        logger.Set_User("operator1");
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
        for (int i = 0; i < 250; ++i)
            logger.Post_Event(1, QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250), 0x401,
                              quint64(2 + i % 3), "");
        logger.Write_Event(1, "map", 0x107, 0, "");
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(EventLogger::Wait_Written(30000));
        const QList<QVariantList> rows = LogBoxes::rows(m_db.root());
        QCOMPARE(rows.size(), 251);
        for (int i = 0; i < 250; ++i) {
            QCOMPARE(rows[i][3].toString(), QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250));
            QCOMPARE(rows[i][6].toULongLong(), quint64(2 + i % 3));
            const QDateTime at = rows[i][0].toDateTime();
            QVERIFY2(at >= before && at <= after, qPrintable(at.toString(Qt::ISODate)));
        }
        QCOMPARE(rows[250][3].toString(), QStringLiteral("map"));
        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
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
        QVERIFY(EventLogger::Wait_Written(30000));
        QCOMPARE(LogBoxes::rows(m_db.root()).size(), 1);
        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
    }

    // A rejected login to the log server: one box that does not hold up the program, saying
    // in the system's words what happened (the server's own words behind its details), the rows
    // wait (the box counts them), and once the password is right again they are written in
    // order with their own times and the box says so.
    void refusedLoginKeepsTheRowsUntilItIsRight()
    {
        EventLogger logger(&m_window, 4, TestDatabase::host(), m_db.name());
        setLoggerPassword(QStringLiteral("not-the-password"));
        logger.Write_Event(1, "10.0.0.1", 0x401, 2, "");

        QTRY_VERIFY(logger.Get_Box() != nullptr);
        QList<QMessageBox *> boxes = LogBoxes::visibleBoxes();
        QCOMPARE(boxes.size(), 1);
        QMessageBox *box = boxes.first();
        QCOMPARE(box, logger.Get_Box());
        QCOMPARE(box->windowTitle(), QStringLiteral("лог"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->windowModality(), Qt::NonModal);
        // Over the program's window, and never what keeps the program running.
        QCOMPARE(box->parentWidget(), &m_window);
        QVERIFY(!box->testAttribute(Qt::WA_QuitOnClose));
        QCOMPARE(box->text(), QStringLiteral("Ошибка соединения: сервер базы данных отказал в "
                                             "доступе: неверное имя пользователя или пароль"));
        QVERIFY2(box->detailedText().contains(QStringLiteral("Access denied")),
                 qPrintable(box->detailedText()));
        QVERIFY(!box->detailedText().contains(QStringLiteral("not-the-password")));
        QCOMPARE(logger.Get_Failure_Reason(), QStringLiteral("сервер базы данных отказал в "
                                                             "доступе: неверное имя "
                                                             "пользователя или пароль"));
        QCOMPARE(logger.Get_Failure_Text(), box->detailedText());

        const QDateTime firstTime = QDateTime::currentDateTime();
        logger.Write_Event(1, "10.0.0.2", 0x401, 2, "");
        logger.Post_Event(1, "10.0.0.3", 0x401, 2, "");
        QCOMPARE(logger.Get_Waiting(), 3);
        QCOMPARE(EventLogger::Get_Pending(), 3);
        QTRY_COMPARE(box->informativeText(), QStringLiteral("Ожидают записи событий: 3"));
        QCOMPARE(LogBoxes::visibleBoxes(), boxes);
        QVERIFY(LogBoxes::rows(m_db.root()).isEmpty());

        // The password is right again: the next row takes the waiting ones along, in order.
        setLoggerPassword(QString());
        logger.Write_Event(1, "10.0.0.4", 0x401, 3, "");
        QVERIFY(EventLogger::Wait_Written(30000));
        const QList<QVariantList> rows = LogBoxes::rows(m_db.root());
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rows[i][3].toString(), QStringLiteral("10.0.0.%1").arg(i + 1));
        QVERIFY(rows[0][0].toDateTime() <= firstTime);
        QCOMPARE(logger.Get_Waiting(), 0);
        QCOMPARE(EventLogger::Get_Pending(), 0);
        QVERIFY(logger.Get_Failure_Text().isEmpty());
        QTRY_COMPARE(box->text(), QStringLiteral("Запись журнала возобновлена"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->informativeText(), QStringLiteral("Записано ожидавших событий: 4"));
        QCOMPARE(LogBoxes::visibleBoxes(), boxes);

        // Once the operator has closed the box, a new failure shows a new one.
        LogBoxes::closeAll();
        QTRY_VERIFY(LogBoxes::visibleBoxes().isEmpty());
        QCOMPARE(logger.Get_Unshown_Failures(), 0);
        setLoggerPassword(QStringLiteral("wrong again"));
        logger.Write_Event(1, "10.0.0.5", 0x401, 2, "");
        QTRY_COMPARE(LogBoxes::visibleBoxes().size(), 1);
        boxes = LogBoxes::visibleBoxes();
        QTRY_COMPARE(boxes.first()->informativeText(), QStringLiteral("Ожидают записи событий: 1"));
        setLoggerPassword(QString());
        logger.Write_Event(1, "10.0.0.6", 0x401, 3, "");
        QVERIFY(EventLogger::Wait_Written(30000));
        QCOMPARE(LogBoxes::rows(m_db.root()).size(), 6);
    }

    // A database of an earlier release, without the procedure that writes each row once (or
    // whose `logger` may not call it): the rows are written with the insert of old, and nothing
    // waits.
    void withoutTheProcedureRowsAreStillWritten_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("back");
        QTest::newRow("no procedure") << "DROP PROCEDURE %1.add_log_work" << "";
        QTest::newRow("not granted")
            << "REVOKE EXECUTE ON PROCEDURE %1.add_log_work FROM logger"
            << "GRANT EXECUTE ON PROCEDURE %1.add_log_work TO logger";
    }
    void withoutTheProcedureRowsAreStillWritten()
    {
        QFETCH(QString, change);
        QFETCH(QString, back);
        const QString database = DbAccounts::quotedName(m_db.name());
        QSqlQuery q(m_db.root());
        QVERIFY2(q.exec(change.arg(database)), qPrintable(q.lastError().text()));
        EventLogger logger(&m_window, 4, TestDatabase::host(), m_db.name());
        logger.Write_Event(1, "old-1", 0x401, 2, "");
        logger.Write_Event(1, "old-2", 0x401, 3, "");
        QVERIFY(EventLogger::Wait_Written(30000));
        QCOMPARE(LogBoxes::rows(m_db.root()).size(), 2);
        QCOMPARE(LogBoxes::rows(m_db.root()).at(1)[3].toString(), QStringLiteral("old-2"));
        QVERIFY(LogBoxes::visibleBoxes().isEmpty());
        // Back as the upgrade leaves it.
        QString error;
        if (back.isEmpty()) {
            QVERIFY2(TestDatabase::loadSchema(m_db.name(), &error), qPrintable(error));
            QVERIFY2(m_db.grantLogger(&error), qPrintable(error));
        } else {
            QVERIFY2(q.exec(back.arg(database)), qPrintable(q.lastError().text()));
        }
    }

    // The server takes the connection but not the row: that row can never be written, so it
    // goes and the operator is told; the rows after it are written.
    void refusedRowShowsTheWriteBox()
    {
        EventLogger logger(&m_window, 6, TestDatabase::host(), m_db.name());
        logger.Set_User(QString(200, QLatin1Char('u'))); // longer than the column holds
        logger.Write_Event(1, "user01", 0x601, 0, "");
        QVERIFY(EventLogger::Wait_Written(30000));
        QTRY_COMPARE(LogBoxes::visibleBoxes().size(), 1);
        const QList<QMessageBox *> boxes = LogBoxes::visibleBoxes();
        QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("лог"));
        QCOMPARE(boxes.first()->text(),
                 QStringLiteral("Ошибка записи данных: данные не помещаются в поле таблицы"));
        QVERIFY2(boxes.first()->detailedText().contains(QStringLiteral("Data too long")),
                 qPrintable(boxes.first()->detailedText()));
        QCOMPARE(boxes.first()->parentWidget(), &m_window);
        QCOMPARE(boxes.first()->windowModality(), Qt::NonModal);
        QVERIFY(LogBoxes::rows(m_db.root()).isEmpty());
        QCOMPARE(logger.Get_Waiting(), 0);

        logger.Set_User(QStringLiteral("admin1"));
        logger.Write_Event(1, "user01", 0x601, 0, "");
        QVERIFY(EventLogger::Wait_Written(30000));
        QCOMPARE(LogBoxes::rows(m_db.root()).size(), 1);
    }
};

QTEST_MAIN(TestEventLogger)
#include "tst_eventlogger.moc"
