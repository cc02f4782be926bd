// The event-log writer while its server is down: a private server of this test is stopped and
// started again, so the server the other tests use is never touched.
#include "account/EventLogger.h"

#include "LogBoxes.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestEventLogOutage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QString m_folder;
    int m_port = 0;
    std::unique_ptr<TestDatabase> m_db;

    // Runs scripts/localdb for the private server; false with the reason in *error. Its standard
    // output goes to *out.
    bool localdb(const QString &command, QString *error, QString *out = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZELKON_DB_DIR", m_folder);
        env.insert("ZELKON_DB_PORT", QString::number(m_port));
        env.remove("ZELKON_DB_ROOT_PASSWORD");
        env.remove("MYSQL_UNIX_PORT");
        p.setProcessEnvironment(env);
        p.start("bash", {QStringLiteral(ZELKON_SOURCE_DIR "/scripts/localdb"), command});
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            p.kill();
            *error = "localdb " + command + ": " + QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_folder = m_tmp.filePath("server");
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            m_port = probe.serverPort();
        }
        QString error;
        const bool started = localdb("start", &error);
        QVERIFY2(started, qPrintable(error));
        QString env;
        const bool listed = localdb("env", &error, &env);
        QVERIFY2(listed, qPrintable(error));
        // From here on this process talks to the private server only.
        const QRegularExpression line("^export ([A-Z_]+)=(.*)$",
                                      QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(env); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            qputenv(m.captured(1).toLatin1(), m.captured(2).toUtf8());
        }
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
        if (localdb("start", &error))
            m_db.reset();
        localdb("stop", &error);
    }

    void serverStoppedAndBack()
    {
        EventLogger logger(nullptr, 4, TestDatabase::host(), m_db->name());
        logger.Set_User("operator1");
        logger.Write_Event(1, "map", 0x107, 1, "");
        QCOMPARE(LogBoxes::rows(m_db->root()).size(), 1);
        m_db->root().close();

        QString error;
        const bool stopped = localdb("stop", &error);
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

        const bool restarted = localdb("start", &error);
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
