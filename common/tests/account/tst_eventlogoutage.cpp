// The event-log writer while its server is down: a private server of this test is stopped and
// started again, so the server the other tests use is never touched.
#include "account/EventLogger.h"

#include "LogBoxes.h"
#include "PrivateServer.h"
#include "TestDatabase.h"

#include <QtTest>
#include <memory>

class TestEventLogOutage : public QObject
{
    Q_OBJECT
private:
    PrivateServer m_server;
    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        QString error;
        // From here on this process talks to the private server only.
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_db = std::make_unique<TestDatabase>(QStringLiteral("outage"));
        QVERIFY2(m_db->create(&error), qPrintable(error));
        QVERIFY2(m_db->grantLogger(&error), qPrintable(error));
        m_db->writeRegistry();
    }

    void cleanupTestCase()
    {
        LogBoxes::closeAll();
        QSqlDatabase::database(EventLogger::connectionName(), false).close();
        QString error;
        if (m_server.start(&error))
            m_db.reset();
    }

    void serverStoppedAndBack()
    {
        EventLogger logger(nullptr, 4, TestDatabase::host(), m_db->name());
        logger.Set_User("operator1");
        logger.Write_Event(1, "map", 0x107, 1, "");
        QCOMPARE(LogBoxes::rows(m_db->root()).size(), 1);
        m_db->root().close();

        QString error;
        const bool stopped = m_server.stop(&error);
        QVERIFY2(stopped, qPrintable(error));
        logger.Write_Event(1, "10.0.0.1", 0x401, 2, "");
        // The call has returned with the box on screen, not waiting for the operator.
        QList<QMessageBox *> boxes = LogBoxes::visibleBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first()->text().startsWith(QStringLiteral("Ошибка соединения: ")),
                 qPrintable(boxes.first()->text()));
        QVERIFY2(boxes.first()->text().size() > QStringLiteral("Ошибка соединения: ").size(),
                 "the server's own words follow");
        logger.Write_Event(1, "10.0.0.2", 0x401, 2, "");
        QCOMPARE(LogBoxes::visibleBoxes().size(), 1);
        QCOMPARE(logger.Get_Unshown_Failures(), 1);

        const bool restarted = m_server.start(&error);
        QVERIFY2(restarted, qPrintable(error));
        logger.Write_Event(1, "10.0.0.3", 0x401, 3, "");
        const QList<QVariantList> rows = LogBoxes::rows(m_db->root());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1][3].toString(), QStringLiteral("10.0.0.3"));
        QCOMPARE(rows[1][1].toString(), QStringLiteral("operator1"));
        QCOMPARE(LogBoxes::visibleBoxes().size(), 1);
    }
};

QTEST_MAIN(TestEventLogOutage)
#include "tst_eventlogoutage.moc"
