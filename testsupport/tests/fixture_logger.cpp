// Run by CTest once before every test that writes the event log through `logger`: those tests
// only grant the account INSERT on databases of their own, so they run side by side.
#include "FreshRegistry.h"
#include "TestDatabase.h"

#include "db/DbConnection.h"

#include <QSqlError>
#include <QTest>

class FixtureLogger : public QObject
{
    Q_OBJECT
private slots:
    void loggerExists()
    {
        FreshRegistry registry; // the account's default password
        registry.next();
        const QString name = QStringLiteral("FixtureLogger");
        {
            QSqlDatabase server = DbConnection::open(name, TestDatabase::host(), QString(),
                                                     QStringLiteral("root"),
                                                     TestDatabase::rootPassword());
            QVERIFY2(server.isOpen(), qPrintable(server.lastError().text()));
            QString error;
            QVERIFY2(TestDatabase::ensureLogger(server, &error), qPrintable(error));
            server.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

QTEST_GUILESS_MAIN(FixtureLogger)
#include "fixture_logger.moc"
