#include "BackupCreator.h"
#include "BackupFile.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "account/UserAccount.h"
#include "db/AccountStatements.h"
#include "platform/Registry.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"
#include "WriteFailure.h"

#include "BackupTestSupport.h"

#include <QTest>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLinkedList>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <memory>
#include <sys/stat.h>

namespace {
const QString group = QStringLiteral("Zelkon");
const QString mysqlGroup = QStringLiteral("MySQL AB/MySQL Server 5.6");
const QString creationFailed = QStringLiteral("Ошибка создания бекапа БД");
} // namespace

// Backups of "zelkondb" on a server of the test's own: the dump of every database never runs
// against the server the other tests share.
class TestBackupCreator : public StartupTestCase
{
    Q_OBJECT
public:
    TestBackupCreator() : StartupTestCase(QStringLiteral("backup"), StartupFixture::Zelkondb) {}

private:
    std::unique_ptr<QTemporaryDir> programDir;
    std::unique_ptr<QTemporaryDir> tempDir; // the process's TMPDIR
    std::unique_ptr<QTemporaryDir> work;    // where backups go, and stub client prefixes
    QString rootPassword;
    int stubs = 0;

    static void removeValue(const QString &key)
    {
        const auto software = Registry::openSoftware();
        software->remove(key);
        software->sync();
        QVERIFY(!software->contains(key));
    }

    QString programPath(const QString &name) const { return programDir->filePath(name); }

    // A client prefix whose bin/mysqldump is `body`.
    QString stubPrefix(const QByteArray &body)
    {
        const QString prefix = work->filePath(QStringLiteral("stub%1").arg(++stubs));
        if (!writeFile(prefix + "/bin/mysqldump", "#!/bin/sh\n" + body,
                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return QString();
        return prefix;
    }

    // The files of a complete installation, each holding its own name.
    void fillInstallation()
    {
        QStringList names = BackupCreator::imageFiles();
        names << "licence.txt" << "logo.ico" << "base.sql" << "Zelkon" << "trapcourier"
              << "controller" << BackupCreator::versionedPrograms();
        for (const QString &name : names)
            QVERIFY(writeFile(programPath(QString(name).replace('\\', '/')),
                              "content of " + name.toUtf8()));
    }

    QStringList tempFiles() const
    {
        return QDir(tempDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        programDir = std::make_unique<QTemporaryDir>();
        work = std::make_unique<QTemporaryDir>();
        tempDir = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", tempDir->path().toUtf8());
        rootPassword = TestDatabase::rootPassword();
        QVERIFY(!TestDatabase::clientPrefix().isEmpty());
        QVERIFY(Registry::setValue(mysqlGroup, "Location", TestDatabase::clientPrefix()));
    }

    void cleanup()
    {
        qunsetenv("TMPDIR");
        QVERIFY2(tempFiles().isEmpty(), qPrintable(tempFiles().join(", ")));
    }

    void form()
    {
        BackupCreator d;
        QCOMPARE(d.objectName(), QStringLiteral("BackupCreator"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Создание резервной копии"));
        QCOMPARE(d.size(), QSize(295, 338));
        QVERIFY(child<QLineEdit>(d, "edtBackupWay")->isReadOnly());
        QVERIFY(child<QCheckBox>(d, "chkBD")->isChecked());
        QVERIFY(child<QCheckBox>(d, "chkPO")->isChecked());
        QCOMPARE(child<QCheckBox>(d, "chkPO")->text(), QStringLiteral("Резервирование ПО "));
        QCOMPARE(child<QPushButton>(d, "btnOk")->text(), QStringLiteral("Создать"));
        d.show();
        QVERIFY(!child<QProgressBar>(d, "progressDump")->isVisible());
        QTest::mouseClick(child<QPushButton>(d, "pushButton"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void mainWindowReport_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("saved") << true;
        QTest::newRow("not saved") << false;
    }

    // The window's hidden button runs the dialog with the user's account and reports success
    // only when the dialog ended accepted.
    void mainWindowReport()
    {
        QFETCH(bool, writable);
        MainWindow w;
        w.Set_Login("root");
        w.Set_Password(rootPassword);
        w.show();
        QVERIFY(ModalAnswerer::escapeUntil([&w] { return MainWindowTestAccess(w).startedUp(); },
                                           20000));
        const QString path = writable ? work->filePath("window.vault")
                                      : WriteFailure::unopenablePath(work->path(), "w.vault");
        ModalAnswerer answerer;
        answerer.answerWith([path](QWidget *window) {
            auto *d = qobject_cast<BackupCreator *>(window);
            QVERIFY(d);
            child<QLineEdit>(*d, "edtBackupWay")->setText(path);
            child<QCheckBox>(*d, "chkBD")->setChecked(false);
            QTimer::singleShot(0, d, [d] {
                child<QPushButton>(*d, "btnOk")->click();
                // After a failure the operator gives up.
                if (d->isVisible())
                    d->reject();
            });
        });
        w.on_btnCreateRC_clicked();
        const QStringList seen = boxes(answerer);
        const QString success = "Резервн. копирование|Резервная копия успешно сохранена";
        QCOMPARE(seen.contains(success), writable);
        QCOMPARE(seen.contains("Резервн. копирование|Ошибка создания бекапа"), !writable);
        QCOMPARE(QFile::exists(path), writable);
    }

    void suffixRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        QTest::newRow("no suffix") << "/srv/backup" << "/srv/backup.vault";
        QTest::newRow("suffix") << "/srv/backup.vault" << "/srv/backup.vault";
        QTest::newRow("capital suffix") << "/srv/backup.VAULT" << "/srv/backup.VAULT.vault";
        QTest::newRow("dot in the folder only") << "/srv/copy.d/backup" << "/srv/copy.d/backup.vault";
        QTest::newRow("other suffix") << "/srv/backup.bak" << "/srv/backup.bak.vault";
    }

    void suffixRule()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QCOMPARE(BackupCreator::withVaultSuffix(chosen), path);
    }

    // The save dialog sets the path; cancelling it keeps the one chosen before.
    void choosingThePath()
    {
        BackupCreator d;
        d.show();
        ModalAnswerer answerer;
        answerer.chooseFile(work->filePath("monday"));
        d.on_btnSetWay_clicked();
        QCOMPARE(child<QLineEdit>(d, "edtBackupWay")->text(), work->filePath("monday.vault"));
        QCOMPARE(answerer.seen().value(0).title, QStringLiteral("Файл резервной копии лога"));
        answerer.chooseFile(QString());
        d.on_btnSetWay_clicked();
        QCOMPARE(child<QLineEdit>(d, "edtBackupWay")->text(), work->filePath("monday.vault"));
    }

    void refused_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("programs");
        QTest::addColumn<bool>("mysqlRegistered");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no path") << false << true << true << true
                                 << QStringList{"|Не выбран путь сохранения резервной копии"};
        QTest::newRow("no part") << true << false << false << true
                                 << QStringList{"|Не выбраны данные, которые нужно сохранить в "
                                                "резервную копию"};
        // Nothing to dump without a registered server: nothing visible happens.
        QTest::newRow("server not registered") << true << true << true << false << QStringList{};
    }

    // Each refusal leaves the dialog open and writes nothing.
    void refused()
    {
        QFETCH(bool, withPath);
        QFETCH(bool, database);
        QFETCH(bool, programs);
        QFETCH(bool, mysqlRegistered);
        QFETCH(QStringList, expected);
        fillInstallation();
        if (!mysqlRegistered)
            removeValue(mysqlGroup + "/Location");
        const QString path = work->filePath("b.vault");
        ModalAnswerer answerer;
        Dialog dialog("root", rootPassword, programDir->path(), withPath ? path : QString(),
                      database, programs);
        QVERIFY(!dialog.create());
        QVERIFY(dialog.d.isVisible());
        QCOMPARE(boxes(answerer), expected);
        QVERIFY(!QFile::exists(path));
    }

    void fullBackup_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("root") << true;
        QTest::newRow("right 6") << false;
    }

    // Both parts, as root and as an account of right 6 with the grant set the user editor
    // gives it: the dump holds every table of zelkondb and ends complete, the programs that the
    // registry knows are carried with their bytes, and the file is the owner's only.
    void fullBackup()
    {
        QFETCH(bool, asRoot);
        fillInstallation();
        QVERIFY(Registry::setValue(group, "netwatch", "1.4"));
        QVERIFY(Registry::setValue(group, "UEP", "77"));
        QString login = QStringLiteral("root");
        QString password = rootPassword;
        if (!asRoot) {
            login = QStringLiteral("backupadmin%1").arg(QRandomGenerator::global()->bounded(10000));
            password = QStringLiteral("Пароль'6\"");
            UserAccount user;
            user.Set_Right(UserAccount::DatabaseExport, true);
            QSqlDatabase db = f->root();
            QSqlQuery q(db);
            const AccountStatements::Outcome made = AccountStatements::run(
                q, login,
                QVector<AccountStatements::Group>{
                    AccountStatements::changeAccount(db, login, password)}
                    + AccountStatements::grantGroups(login, user));
            QVERIFY2(made.code == AccountStatements::Saved, qPrintable(made.errorText));
        }
        QVERIFY(QSqlQuery(f->root()).exec(
            "insert into programms (name_prog, vers) values ('Программа', '2')"));

        const QString path = work->filePath("full.vault");
        ModalAnswerer answerer;
        Dialog dialog(login, password, programDir->path(), path, true, true,
                      QStringLiteral("Перед заменой сервера"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY2(dialog.create(), qPrintable(boxes(answerer).join('\n')));
        QCOMPARE(boxes(answerer), QStringList());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        BackupFile backup;
        QVERIFY(backup.read(&file));
        QVERIFY(backup.CreatedAt >= before && backup.CreatedAt <= QDateTime::currentDateTime());
        QCOMPARE(backup.Comment, QStringLiteral("Перед заменой сервера"));
        QCOMPARE(backup.ContentFlags, 3);
        QCOMPARE(backup.RegistryValues.value("netwatch"), QStringLiteral("1.4"));
        QCOMPARE(backup.RegistryValues.value("UEP"), QStringLiteral("77"));
        QCOMPARE(backup.RegistryValues.value("iphost"), TestDatabase::host());
        QCOMPARE(backup.RegistryValues.value("Location"), f->location());
        QVERIFY(!backup.RegistryValues.contains("namebd"));

        const QByteArray &dump = backup.DatabaseDump;
        QVERIFY(dump.trimmed().split('\n').last().startsWith("-- Dump completed"));
        const int own = dump.indexOf("USE `zelkondb`;");
        QVERIFY(own > 0);
        QSqlQuery tables(f->root());
        QVERIFY(tables.exec("show tables from zelkondb"));
        int count = 0;
        while (tables.next()) {
            ++count;
            const QByteArray create = "CREATE TABLE `" + tables.value(0).toString().toUtf8() + "`";
            QVERIFY2(dump.indexOf(create, own) > own, create.constData());
        }
        QVERIFY(count > 10);
        QVERIFY(dump.contains(QStringLiteral("'Программа'").toUtf8()));

        QStringList expected = BackupCreator::imageFiles();
        expected << "licence.txt" << "logo.ico" << "base.sql" << "Zelkon" << "netwatch"
                 << "trapcourier" << "controller";
        expected.sort();
        QCOMPARE(backup.ProgramFiles.keys(), expected);
        for (auto it = backup.ProgramFiles.cbegin(); it != backup.ProgramFiles.cend(); ++it)
            QCOMPARE(it.value(), "content of " + it.key().toUtf8());
    }

    // Only the programs: no dump runs and no temporary file appears; a registry without iphost
    // carries "localhost"; a missing folder, a missing and an unreadable file are each said once
    // and left out, and the backup goes on.
    void programsOnly()
    {
        fillInstallation();
        const QString marker = work->filePath("dump-ran");
        const QString stub = stubPrefix("touch '" + marker.toUtf8() + "'\n");
        QVERIFY(Registry::setValue(mysqlGroup, "Location", stub));
        removeValue(group + "/iphost");
        QVERIFY(Registry::value(group, "iphost").isNull());
        QVERIFY(QDir(programPath("img")).removeRecursively());
        QVERIFY(QFile::remove(programPath("logo.ico")));
        QVERIFY(QFile::remove(programPath("controller")));
        QVERIFY(QDir().mkdir(programPath("controller"))); // found, but no file to read

        const QString path = work->filePath("programs.vault");
        ModalAnswerer answerer;
        Dialog dialog("root", rootPassword, programDir->path(), path, false, true);
        QVERIFY(dialog.create());
        QCOMPARE(boxes(answerer), (QStringList{"|Отсутствует директория img",
                                              "Резервн. копирование|файл logo.ico отсутствует",
                                              "Резервн. копирование|Ошибка открытия controller"}));
        QVERIFY(!QFile::exists(marker));
        QVERIFY(tempFiles().isEmpty());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        BackupFile backup;
        QVERIFY(backup.read(&file));
        QCOMPARE(backup.ContentFlags, 2);
        QCOMPARE(backup.RegistryValues.value("iphost"), QStringLiteral("localhost"));
        QCOMPARE(backup.ProgramFiles.keys(),
                 (QStringList{"Zelkon", "base.sql", "licence.txt", "trapcourier"}));
    }

    // The dump has no time limit: it runs until it ends while the dialog keeps serving events,
    // its choices locked and the moving bar shown; then the form is as it was.
    void dumpWhileTheDialogAnswers()
    {
        fillInstallation();
        const QString go = work->filePath("go");
        QVERIFY(Registry::setValue(
            mysqlGroup, "Location",
            stubPrefix("i=0\nwhile [ ! -e '" + go.toUtf8() + "' ] && [ $i -lt 600 ]; do\n"
                       "  sleep 0.05; i=$((i + 1))\ndone\n"
                       "echo 'CREATE TABLE t (a int);'\necho '-- Dump completed on 2026-12-14'\n")));
        const QString path = work->filePath("slow.vault");
        ModalAnswerer answerer;
        Dialog dialog("root", rootPassword, programDir->path(), path, true, false);
        bool sawWorking = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (child<QProgressBar>(dialog.d, "progressDump")->isVisible()
                && !child<QPushButton>(dialog.d, "btnOk")->isEnabled()
                && !child<QPushButton>(dialog.d, "pushButton")->isEnabled()
                && !child<QGroupBox>(dialog.d, "groupBox")->isEnabled()) {
                sawWorking = true;
                QFile(go).open(QIODevice::WriteOnly);
                watch.stop();
            }
        });
        watch.start(10);
        QVERIFY(dialog.create());
        QVERIFY(sawWorking);
        QVERIFY(child<QProgressBar>(dialog.d, "progressDump")->isHidden());
        QVERIFY(child<QPushButton>(dialog.d, "btnOk")->isEnabled());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        BackupFile backup;
        QVERIFY(backup.read(&file));
        QCOMPARE(backup.ContentFlags, 1);
        QCOMPARE(backup.DatabaseDump,
                 QByteArray("CREATE TABLE t (a int);\n-- Dump completed on 2026-12-14\n"));
    }

    void dumpFails_data()
    {
        QTest::addColumn<QByteArray>("stub");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("informative");
        QTest::newRow("exit status")
            << QByteArray("echo '-- Dump completed'\n"
                          "echo 'mysqldump: Got error: 2013: Lost connection' >&2\nexit 2\n")
            << QString() << "mysqldump: Got error: 2013: Lost connection";
        QTest::newRow("no trailer")
            << QByteArray("printf -- '-- MariaDB dump\\nCREATE TABLE t (a int);\\n'\nexit 0\n")
            << QString() << "Дамп БД оборван: нет завершающей строки \"-- Dump completed\"";
        QTest::newRow("killed") << QByteArray("printf 'CREATE TABLE t (a int);\\n'\nkill -KILL $$\n")
                                << QString() << "/bin/mysqldump: crashed";
        QTest::newRow("wrong password") << QByteArray() << "wrong" << "Access denied";
    }

    // A failed dump fails the backup: an existing file at the path stays as it was, the box
    // names the tool's words, the temporary dump is gone and the dialog is not accepted.
    void dumpFails()
    {
        QFETCH(QByteArray, stub);
        QFETCH(QString, password);
        QFETCH(QString, informative);
        fillInstallation();
        if (!stub.isEmpty())
            QVERIFY(Registry::setValue(mysqlGroup, "Location", stubPrefix(stub)));
        const QString path = work->filePath("old.vault");
        QVERIFY(writeFile(path, "the old backup"));
        ModalAnswerer answerer;
        Dialog dialog("root", password.isEmpty() ? rootPassword : password, programDir->path(),
                      path, true, true);
        QVERIFY(!dialog.create());
        QVERIFY(dialog.d.isVisible());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().value(0).text, creationFailed);
        QVERIFY2(answerer.seen().value(0).informative.contains(informative),
                 qPrintable(answerer.seen().value(0).informative));
        QCOMPARE(readFile(path), QByteArray("the old backup"));
        QCOMPARE(QDir(work->path()).entryList({"*.vault*"}, QDir::Files), QStringList{"old.vault"});
    }

    // A path where no file can be made, and a disk that fills while the file is written: one
    // box, the old file unchanged, no half-written file beside it, the dialog open.
    void writeFails()
    {
        fillInstallation();
        {
            const QString path = WriteFailure::unopenablePath(work->path(), "x.vault");
            ModalAnswerer answerer;
            Dialog dialog("root", rootPassword, programDir->path(), path, false, true);
            QVERIFY(!dialog.create());
            QCOMPARE(boxes(answerer),
                     QStringList{"Резервн. копирование|Ошибка создания бекапа"});
        }
        QVERIFY(writeFile(programPath("Zelkon"), QByteArray(20000, 'z')));
        const QString path = work->filePath("old.vault");
        QVERIFY(writeFile(path, "the old backup"));
        ModalAnswerer answerer;
        Dialog dialog("root", rootPassword, programDir->path(), path, false, true);
        {
            WriteFailure::FileSizeLimit full(4000);
            QVERIFY(full.isActive());
            QVERIFY(!dialog.create());
        }
        QVERIFY(dialog.d.isVisible());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().value(0).title, QStringLiteral("Резервн. копирование"));
        QCOMPARE(answerer.seen().value(0).text, QStringLiteral("Ошибка записи 5"));
        QCOMPARE(readFile(path), QByteArray("the old backup"));
        QCOMPARE(QDir(work->path()).entryList({"*.vault*"}, QDir::Files), QStringList{"old.vault"});
    }
};

QTEST_MAIN(TestBackupCreator)
#include "tst_backupcreator.moc"
