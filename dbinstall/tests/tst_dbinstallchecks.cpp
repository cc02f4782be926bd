// dbinstall's upgrade when an input of the rebuild is missing or unusable: the run stops before
// anything is dropped, the box names what is missing, the old database keeps every row and every
// account, and once the input is there the same window finishes the upgrade. On a server of the
// test's own.
#include "UpgradeFixture.h"
#include "db/DbClient.h"

#include <sys/stat.h>

using CarryFixture::readFile;
using CarryFixture::writeFile;

namespace {
const QString Stopped = QStringLiteral("Настройка ПО|Установка прервана, БД не изменена. ");

bool writeScript(const QString &path, const QByteArray &text, int mode)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFile(path, text)
           && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}
} // namespace

class TestDbInstallChecks : public UpgradeCase
{
    Q_OBJECT

    // The client the registry names for the case: a script that runs the real one, whose text
    // a case may break and mend.
    QString client() const { return m_location->filePath(QStringLiteral("mysql/bin/mysql")); }
    QByteArray realClient() const
    {
        return "#!/bin/sh\nexec '"
               + QFile::encodeName(DbClient::program(TestDatabase::clientPrefix(),
                                                     QStringLiteral("mysql")))
               + "' \"$@\"\n";
    }

private slots:
    void init()
    {
        QVERIFY(newInstallation());
        QVERIFY(writeScript(client(), realClient(), 0755));
        QVERIFY(Registry::setValue(MySqlGroup, QStringLiteral("Location"),
                                   m_location->filePath(QStringLiteral("mysql"))));
    }

    void refusedBeforeTheDrop_data()
    {
        // What is broken before the run, the start of the box's reason, and whether the box
        // must name the installation's own path of the broken thing.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("named");
        QTest::newRow("no base.sql")
            << "no base.sql" << "Нет файла создания БД: " << "zelkondb/base.sql";
        QTest::newRow("damaged base.sql")
            << "damaged base.sql" << "Файл создания БД не выполняется: " << "zelkondb/base.sql";
        QTest::newRow("base.sql creates no table")
            << "empty base.sql" << "Файл создания БД не создаёт таблиц: " << "zelkondb/base.sql";
        QTest::newRow("a table file missing")
            << "no cfg" << "Нет файла " << "zelkondb/station.cfg";
        // Found by the trial import, before the old database is touched.
        const QString damaged =
            QStringLiteral("Файл таблицы station повреждён или не подходит к base.sql: ");
        QTest::newRow("a table file overwritten")
            << "garbled ibd" << damaged << "zelkondb/station.ibd";
        QTest::newRow("a table description damaged")
            << "garbled cfg" << damaged << "zelkondb/station.cfg";
        QTest::newRow("no client")
            << "no client" << "Клиент MariaDB не запускается: " << "mysql/bin/mysql";
        QTest::newRow("client cannot run")
            << "client fails" << "Клиент MariaDB не запускается: " << "mysql/bin/mysql";
        QTest::newRow("client not executable")
            << "client not executable" << "Клиент MariaDB не запускается: " << "mysql/bin/mysql";
        QTest::newRow("run folder is a file")
            << "run folder is a file" << "Папка переноса таблиц недоступна для записи: "
            << "zelkondb-carry";
    }

    // Each input missing or damaged in turn: one box naming it, the database byte for byte as
    // it was, the users' accounts in place, and the password window back; mended, the same
    // window finishes.
    void refusedBeforeTheDrop()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QFETCH(QString, named);
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }

        const QString base = QDir(shipped()).filePath(QStringLiteral("base.sql"));
        const QByteArray goodBase = readFile(base);
        const QString cfg = QDir(shipped()).filePath(QStringLiteral("station.cfg"));
        const QByteArray goodCfg = readFile(cfg);
        const QString ibd = QDir(shipped()).filePath(QStringLiteral("station.ibd"));
        const QByteArray goodIbd = readFile(ibd);
        if (damage == QLatin1String("no base.sql")) {
            QVERIFY(QFile::remove(base));
        } else if (damage == QLatin1String("damaged base.sql")) {
            QByteArray sql = goodBase;
            sql.insert(sql.indexOf("CREATE TABLE IF NOT EXISTS rvs_st_coord"), "this is not sql;\n");
            QVERIFY(writeFile(base, sql));
        } else if (damage == QLatin1String("empty base.sql")) {
            QVERIFY(writeFile(base, "select 1;\n"));
        } else if (damage == QLatin1String("no cfg")) {
            QVERIFY(QFile::remove(cfg));
        } else if (damage == QLatin1String("garbled ibd")) {
            // Every page after the first few overwritten: the size is right, the content not.
            QByteArray garbled = goodIbd;
            for (int i = 3 * 16384; i < garbled.size(); ++i)
                garbled[i] = char(i * 131 + 7);
            QVERIFY(writeFile(ibd, garbled));
        } else if (damage == QLatin1String("garbled cfg")) {
            QByteArray garbled = goodCfg;
            for (int i = 8; i < garbled.size(); ++i)
                garbled[i] = char(0xA5 ^ i);
            QVERIFY(writeFile(cfg, garbled));
        } else if (damage == QLatin1String("no client")) {
            QVERIFY(QFile::remove(client()));
        } else if (damage == QLatin1String("client fails")) {
            QVERIFY(writeScript(client(), "#!/bin/sh\necho 'cannot load libraries' >&2\nexit 127\n",
                                0755));
        } else if (damage == QLatin1String("client not executable")) {
            QVERIFY(writeScript(client(), realClient(), 0644));
        } else if (damage == QLatin1String("run folder is a file")) {
            QVERIFY(writeFile(m_runDir, "not a folder"));
        }

        ModalAnswerer answerer;
        MainWindow w(QStringList{QStringLiteral("Exec_Starter")}, nullptr);
        w.show();
        MainWindowTestAccess access(w);
        access.lineEdit()->setText(TestDatabase::rootPassword());
        QTest::mouseClick(access.pushButton(), Qt::LeftButton);

        QCOMPARE(answerer.seen().size(), 1);
        const QString box = answerer.seen().at(0).title + QLatin1Char('|') + answerer.seen().at(0).text;
        QVERIFY2(box.startsWith(Stopped + reason), qPrintable(box));
        QVERIFY2(box.contains(m_location->filePath(named)), qPrintable(box));
        // Not the client's path for a missing input.
        if (!named.startsWith(QLatin1String("mysql")))
            QVERIFY2(!box.contains(QStringLiteral("bin/mysql")), qPrintable(box));
        verifyUntouched();
        QVERIFY(!QFileInfo(m_runDir).isDir());
        QVERIFY(column(CarryFixture::root(), QStringLiteral("show databases"))
                    .filter(QStringLiteral("trial"))
                    .isEmpty());
        // The window asks again.
        QVERIFY(w.isVisible());
        QVERIFY(access.lineEdit()->isVisible());
        QVERIFY(access.pushButton()->isVisible());
        QVERIFY(!access.progressBar()->isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("Введите пароль пользователя root"));
        // A mended table file goes the way of the other inputs below: once is enough.
        if (damage == QLatin1String("garbled cfg"))
            return;

        // Mended, in the same window.
        QVERIFY(writeFile(base, goodBase));
        QVERIFY(writeFile(cfg, goodCfg));
        QVERIFY(writeFile(ibd, goodIbd));
        if (damage == QLatin1String("run folder is a file"))
            QVERIFY(QFile::remove(m_runDir));
        QVERIFY(writeScript(client(), realClient(), 0755));
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }
        access.lineEdit()->setText(TestDatabase::rootPassword());
        QTest::mouseClick(access.pushButton(), Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 2);
        QVERIFY2(answerer.seen().at(1).text.startsWith(
                     skippedBox().section(QLatin1Char('|'), 1)),
                 qPrintable(answerer.seen().at(1).text));
        QVERIFY(!w.isVisible());
        verifyUpgraded();
    }

    // A wrong root password: the box, then the password field, empty, in the same window; the
    // right one then upgrades.
    void wrongPasswordThenTheRightOne()
    {
        QString error;
        QVERIFY2(upgradeFixture(&error), qPrintable(error));
        {
            QSqlDatabase c = CarryFixture::root();
            c.close();
        }
        ModalAnswerer answerer;
        MainWindow w(QStringList{QStringLiteral("Exec_Starter")}, nullptr);
        w.show();
        MainWindowTestAccess access(w);
        access.lineEdit()->setText(QStringLiteral("wrong"));
        QTest::mouseClick(access.pushButton(), Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Ошибка установки соединения с БД"));
        // The second line says what was refused.
        QCOMPARE(answerer.seen().at(0).informative,
                 QStringLiteral("Неверный пароль пользователя root."));
        QVERIFY(w.isVisible());
        QVERIFY(access.lineEdit()->isVisible());
        QCOMPARE(access.lineEdit()->text(), QString());
        QVERIFY(!access.progressBar()->isVisible());
        verifyUntouched();

        access.lineEdit()->setText(TestDatabase::rootPassword());
        QTest::mouseClick(access.pushButton(), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        verifyUpgraded();
    }
};

QTEST_MAIN(TestDbInstallChecks)
#include "tst_dbinstallchecks.moc"
