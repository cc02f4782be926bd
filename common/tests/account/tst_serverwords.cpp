// The boxes about the database server tell what happened in the system's words, whatever the
// client library or the server said (English, naming their internals); those words go into the
// box's details.
#include "db/DbConnection.h"
#include "db/ServerWords.h"
#include "db/WorkConnection.h"
#include "widgets/ServerBox.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QWidget>
#include <QTest>

class TestServerWords : public QObject
{
    Q_OBJECT
private slots:
    // Each failure the suite meets, by the code the driver gives and by its text alone.
    void reasons_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString away = QStringLiteral("сервер базы данных недоступен");
        const QString silent = QStringLiteral("сервер базы данных не отвечает");
        const QString lost = QStringLiteral("соединение с сервером базы данных потеряно");
        QTest::newRow("refused") << "2003" << "Can't connect to server on '127.0.0.1' (111)" << away;
        QTest::newRow("no route") << "2003" << "Can't connect to server on '127.0.0.1' (115)" << away;
        QTest::newRow("socket") << "2002" << "Can't connect to local server through socket "
                                            "'/run/mysqld/mysqld.sock' (2)" << away;
        QTest::newRow("unknown host") << "2005" << "Unknown server host 'nowhere' (-2)" << away;
        QTest::newRow("frozen at the handshake")
            << "2013" << "Lost connection to server at 'handshake: reading initial "
                         "communication packet', system error: 110" << silent;
        QTest::newRow("gone away") << "2006" << "Server has gone away" << lost;
        QTest::newRow("lost under a statement") << "2013" << "Lost connection to server during query"
                                                << lost;
        QTest::newRow("killed") << "1927" << "Connection was killed" << lost;
        QTest::newRow("wrong password")
            << "1045" << "Access denied for user 'logger'@'localhost' (using password: YES)"
            << "сервер базы данных отказал в доступе: неверное имя пользователя или пароль";
        QTest::newRow("no right") << "1142" << "INSERT command denied to user 'x'@'localhost' for "
                                               "table 'log_work'"
                                  << "недостаточно прав на сервере базы данных";
        QTest::newRow("no database") << "1049" << "Unknown database 'zelkondb'"
                                     << "база данных или её таблица не найдена на сервере";
        QTest::newRow("too long") << "1406" << "Data too long for column 'user' at row 1"
                                  << "данные не помещаются в поле таблицы";
        QTest::newRow("anything else") << "1064" << "You have an error in your SQL syntax"
                                       << "сервер базы данных сообщил об ошибке";
    }
    void reasons()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QCOMPARE(ServerWords::reason(QSqlError(QStringLiteral("QMYSQL: Unable to connect"), text,
                                               QSqlError::ConnectionError, code)),
                 reason);
        QCOMPARE(ServerWords::reason(text), reason);
        QVERIFY(!reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
    }

    // A locked account: the server does not say whose it is, the connection adds it. A locked
    // `logger` is the hold of a database installation that did not finish, and the box says
    // what to do; any other locked account is named.
    void lockedAccounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString locked = QStringLiteral("Access denied, this account is locked");
        QTest::newRow("logger") << locked + " (account 'logger')"
                                << QStringLiteral("учётная запись logger заблокирована: "
                                                  "установка базы данных не завершена — "
                                                  "запустите dbinstall");
        QTest::newRow("a user") << locked + " (account 'ivanov')"
                                << QStringLiteral("учётная запись ivanov заблокирована");
        QTest::newRow("unnamed") << locked << QStringLiteral("учётная запись заблокирована");
    }
    void lockedAccounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QCOMPARE(ServerWords::reason(QSqlError(QStringLiteral("QMYSQL: Unable to connect"), text,
                                               QSqlError::ConnectionError,
                                               QStringLiteral("4151"))),
                 reason);
        QCOMPARE(ServerWords::reason(text), reason);
        QCOMPARE(ServerWords::reason(QSqlError(QStringLiteral("QMYSQL: Unable to connect"), text,
                                               QSqlError::ConnectionError,
                                               QStringLiteral("4151")),
                                     0),
                 reason);
    }

    // A statement that waited its whole read time-out was given up by the client: the client
    // library tells it as a lost connection, and the time it waited tells it apart.
    void statementThatOutlivedTheTimeOut_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("waited"); // in read time-outs' tenths
        QTest::addColumn<QString>("reason");
        const QString late = QStringLiteral("сервер базы данных не ответил вовремя");
        const QString lost = QStringLiteral("соединение с сервером базы данных потеряно");
        const QString during = QStringLiteral("Lost connection to server during query");
        QTest::newRow("the whole time-out") << "2013" << during << 10 << late;
        QTest::newRow("longer") << "2013" << during << 25 << late;
        QTest::newRow("lost at once") << "2013" << during << 1 << lost;
        QTest::newRow("gone away, however long") << "2006" << "Server has gone away" << 20 << lost;
        QTest::newRow("refused, however long")
            << "1045" << "Access denied for user 'logger'@'localhost' (using password: YES)" << 20
            << "недостаточно прав на сервере базы данных";
    }
    void statementThatOutlivedTheTimeOut()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(int, waited);
        QFETCH(QString, reason);
        const qint64 ms = qint64(DbConnection::readTimeoutSeconds()) * 100 * waited;
        QCOMPARE(ServerWords::reason(QSqlError(QStringLiteral("QMYSQL: Unable to execute"), text,
                                               QSqlError::StatementError, code),
                                     ms),
                 reason);
    }

    // A right the server refuses once connected is no failure of the connection: its box says
    // the right is lacking, without the connection's lead. The server answers a privilege on
    // every database with the words of a wrong password; at the connection they stay one.
    void refusedRights_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("statement"); // else the connection failed
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shown"); // the box's text with the connection's lead
        const QString noRight = QStringLiteral("Недостаточно прав на сервере базы данных. "
                                               "Пользователь не создан");
        const QString denied = QStringLiteral("Access denied for user 'u'@'%' (using password: YES)");
        QTest::newRow("a grant on every database") << "1045" << denied << true << true << noRight;
        QTest::newRow("a wrong password")
            << "1045" << denied << false << false
            << QStringLiteral("Ошибка соединения с сервером. Сервер базы данных отказал в "
                              "доступе: неверное имя пользователя или пароль. Пользователь не "
                              "создан");
        QTest::newRow("a table") << "1142" << "INSERT, UPDATE, DELETE command denied to user "
                                              "'u'@'%' for table `zelkondb`.`autorelements`"
                                 << true << true << noRight;
        QTest::newRow("a database") << "1044" << "Access denied for user 'u'@'%' to database "
                                                 "'zelkondb'"
                                    << true << true << noRight;
        QTest::newRow("a privilege of the statement")
            << "1227" << "Access denied; you need (at least one of) the CREATE USER privilege(s) "
                         "for this operation"
            << true << true << noRight;
        QTest::newRow("a procedure") << "1370" << "execute command denied to user 'u'@'%' for "
                                                  "routine 'zelkondb.Set_Trap_Lock_State'"
                                     << true << true << noRight;
        QTest::newRow("a lost connection")
            << "2013" << "Lost connection to server during query" << true << false
            << QStringLiteral("Ошибка соединения с сервером. Соединение с сервером базы данных "
                              "потеряно. Пользователь не создан");
    }
    void refusedRights()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(bool, statement);
        QFETCH(bool, refused);
        QFETCH(QString, shown);
        const QSqlError error(QStringLiteral("QMYSQL: Unable to execute query"), text,
                              statement ? QSqlError::StatementError : QSqlError::ConnectionError,
                              code);
        QCOMPARE(ServerWords::rightRefused(error), refused);
        QCOMPARE(ServerBox::text(QStringLiteral("Ошибка соединения с сервером. "), error,
                                 QStringLiteral("Пользователь не создан")),
                 shown);
        if (code != QLatin1String("1045"))
            QCOMPARE(ServerWords::reason(text), ServerWords::reason(error));
    }

    // The working connection's box: what happened in Russian, the server's words in the
    // details, also when a later failure is written into the box still open.
    void workingConnectionBox()
    {
        QWidget window;
        window.show();
        WorkConnection connection(&window);
        const QString refused = QStringLiteral("Can't connect to server on '127.0.0.1' (115)");
        connection.reportFailure(refused);
        QMessageBox *box = connection.failureBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Настройка соединения"));
        QCOMPARE(box->text(), QStringLiteral("Ошибка соединения с сервером. Сервер базы данных "
                                             "недоступен."));
        QCOMPARE(box->detailedText(), refused);
        QVERIFY(!box->testAttribute(Qt::WA_QuitOnClose));

        const QString gone = QStringLiteral("Server has gone away");
        connection.reportFailure(gone);
        QCOMPARE(connection.failureBox(), box);
        QCOMPARE(box->text(), QStringLiteral("Ошибка соединения с сервером. Соединение с сервером "
                                             "базы данных потеряно."));
        QCOMPARE(box->detailedText(), gone);
    }
};

QTEST_MAIN(TestServerWords)
#include "tst_serverwords.moc"
