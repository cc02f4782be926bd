#include "BackupFile.h"
#include "BackupLoader.h"

#include "platform/Registry.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include "BackupTestSupport.h"

#include <QTest>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QSqlQuery>
#include <QStringList>
#include <QWidget>
#include <QSqlError>

#include <memory>

namespace {
const QString mysqlGroup = QStringLiteral("MySQL AB/MySQL Server 5.6");
} // namespace

// The database part of a restore, on a server of the test's own: restoring every database never
// touches the server the other tests share.
class TestBackupRestore : public StartupTestCase
{
    Q_OBJECT
public:
    TestBackupRestore() : StartupTestCase(QStringLiteral("restore"), StartupFixture::Zelkondb) {}

private:
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<QTemporaryDir> tempDir;

    // Every table of zelkondb with its checksum, and the server's accounts. Cases follow one
    // another on the same server, each starting from what the one before left.
    QStringList state()
    {
        QStringList out;
        QSqlQuery q(f->root());
        if (!q.exec("show tables from zelkondb"))
            return {q.lastError().text()};
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        for (const QString &t : tables) {
            QSqlQuery c(f->root());
            if (c.exec("checksum table zelkondb.`" + t + "`") && c.next())
                out << t + "=" + c.value(1).toString();
        }
        QSqlQuery users(f->root());
        users.exec("select concat(user, '@', host) from mysql.user order by 1");
        while (users.next())
            out << users.value(0).toString();
        return out;
    }

    void damage()
    {
        QSqlQuery q(f->root());
        QVERIFY(q.exec("drop table if exists zelkondb.soedst"));
        QVERIFY(q.exec("update zelkondb.programms set vers = 'чужая'"));
        QVERIFY(q.exec("insert into zelkondb.programms (name_prog, vers) values ('лишняя', '9')"));
        QVERIFY(q.exec("create user intruder identified by 'x1'"));
    }

    // A backup of the database part as it stands now, with `edit` applied to its dump.
    QString makeBackup(const std::function<QByteArray(QByteArray)> &edit = {})
    {
        const QString path = work->filePath(QStringLiteral("db%1.vault").arg(QDir(work->path()).count()));
        ModalAnswerer answerer;
        Dialog dialog("root", TestDatabase::rootPassword(), work->path(), path, true, false);
        if (!dialog.create()) {
            qWarning("%s", qPrintable(boxes(answerer).join('\n')));
            return QString();
        }
        if (edit) {
            QFile file(path);
            BackupFile backup;
            if (!file.open(QIODevice::ReadOnly) || !backup.read(&file))
                return QString();
            file.close();
            backup.DatabaseDump = edit(backup.DatabaseDump);
            if (!file.open(QIODevice::WriteOnly) || backup.write(&file) >= 0)
                return QString();
        }
        return path;
    }

    // Presses "Загрузить" for the file at `path`; true when the dialog ended accepted.
    bool restore(const QString &path, ModalAnswerer &answerer, const QString &login = "root")
    {
        BackupLoader d;
        d.Set_Login(login);
        d.Set_Password(login == "root" ? TestDatabase::rootPassword() : "Оператор-1");
        d.Set_Program_Dir(work->path());
        d.show();
        auto *model = d.findChild<QFileSystemModel *>();
        d.on_treeView_clicked(model->index(path));
        if (d.selectedFile() != path)
            return false;
        d.on_btnOk_clicked();
        Q_UNUSED(answerer);
        return d.result() == QDialog::Accepted && !d.isVisible();
    }

    QStringList tempFiles() const
    {
        return QDir(tempDir->path()).entryList(QDir::Files | QDir::Hidden);
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        work = std::make_unique<QTemporaryDir>();
        tempDir = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", tempDir->path().toUtf8());
        QVERIFY(Registry::setValue(mysqlGroup, "Location", TestDatabase::clientPrefix()));
        QVERIFY(f->addProgram("netwatch", "1.0", "данные"));
    }

    void cleanup()
    {
        qunsetenv("TMPDIR");
        // Whatever a case did, the accounts it added go.
        QSqlQuery(f->root()).exec("drop user if exists intruder");
    }

    // Back up, damage (a table dropped, rows changed and added, an account added), restore:
    // every table and the accounts are as they were at backup time; nothing stays in TMPDIR.
    void roundTrip()
    {
        const QString path = makeBackup();
        QVERIFY(!path.isEmpty());
        const QStringList before = state();
        damage();
        QVERIFY(state() != before);
        ModalAnswerer answerer;
        QVERIFY2(restore(path, answerer), qPrintable(boxes(answerer).join('\n')));
        QCOMPARE(boxes(answerer), QStringList());
        QCOMPARE(state(), before);
        QCOMPARE(tempFiles(), QStringList());
    }

    // A statement in the middle of the dump fails: the server is put back as it was just
    // before the restore, and the operator is told both.
    void failingMiddle()
    {
        const QString path = makeBackup([](QByteArray dump) {
            const int at = dump.indexOf("USE `zelkondb`;");
            return dump.insert(dump.indexOf('\n', at) + 1, "INSERT INTO no_such_table VALUES (1);\n");
        });
        QVERIFY(!path.isEmpty());
        damage();
        const QStringList before = state();
        ModalAnswerer answerer;
        QVERIFY(!restore(path, answerer));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().value(0).text, QStringLiteral("Ошибка восстановления БД"));
        QVERIFY2(answerer.seen().value(0).informative.contains("no_such_table")
                     && answerer.seen().value(0).informative.contains("до восстановления"),
                 qPrintable(answerer.seen().value(0).informative));
        QCOMPARE(state(), before);
        QCOMPARE(tempFiles(), QStringList());
    }

    // A client that fails every import: the message names the kept safety dump, and importing
    // that file gives back the state from before the restore.
    void everyImportFails()
    {
        const QString path = makeBackup();
        QVERIFY(!path.isEmpty());
        const QString real = TestDatabase::clientPrefix() + "/bin/";
        const QString stub = work->filePath("stub");
        QVERIFY(QDir().mkpath(stub + "/bin"));
        QVERIFY(QFile::link(QFileInfo(real + "mysqldump").canonicalFilePath(), stub + "/bin/mysqldump"));
        QVERIFY(writeFile(stub + "/bin/mysql",
                          "#!/bin/sh\ncase \"$*\" in *--execute=*) exec '"
                              + QFileInfo(real + "mysql").canonicalFilePath().toUtf8()
                              + "' \"$@\";; esac\ncat >/dev/null\n"
                                "echo 'ERROR 2013 (HY000): Lost connection to server' >&2\nexit 1\n",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(Registry::setValue(mysqlGroup, "Location", stub));
        damage();
        const QStringList before = state();
        ModalAnswerer answerer;
        QVERIFY(!restore(path, answerer));
        QCOMPARE(answerer.seen().size(), 1);
        const QString said = answerer.seen().value(0).informative;
        QCOMPARE(tempFiles().size(), 1);
        const QString kept = QDir(tempDir->path()).filePath(tempFiles().value(0));
        QVERIFY2(said.contains("Lost connection") && said.contains(kept), qPrintable(said));
        QVERIFY(QSqlQuery(f->root()).exec("drop database zelkondb"));
        QString error;
        QVERIFY2(TestDatabase::runClient({}, kept, &error), qPrintable(error));
        // The fixture's connection lost its default database with the drop.
        QVERIFY(QSqlQuery(f->root()).exec("use zelkondb"));
        QCOMPARE(state(), before);
        QVERIFY(QFile::remove(kept));
    }

    // Started by an operator, the restore asks for root's password and checks it before
    // anything is touched; a dump without its last line is refused before the import.
    void refusals()
    {
        const QString path = makeBackup();
        const QString cut = makeBackup([](QByteArray dump) {
            return dump.left(dump.lastIndexOf("-- Dump completed"));
        });
        QVERIFY(!path.isEmpty() && !cut.isEmpty());
        damage();
        const QStringList before = state();
        ModalAnswerer answerer;
        answerer.answerWith([](QWidget *w) {
            auto *input = qobject_cast<QInputDialog *>(w);
            QVERIFY(input);
            input->setTextValue("not root's");
            input->accept();
        });
        QVERIFY(!restore(path, answerer, "operator1"));
        QVERIFY(!restore(cut, answerer));
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().value(0).className, QStringLiteral("QInputDialog"));
        QCOMPARE(answerer.seen().value(1).text, QStringLiteral("Ошибка соединения с сервером. "));
        QVERIFY(answerer.seen().value(1).informative.contains("Access denied"));
        QCOMPARE(answerer.seen().value(2).text, QStringLiteral("Файл резервной копии повреждён"));
        QCOMPARE(state(), before);

        answerer.clear();
        answerer.answerWith([](QWidget *w) {
            auto *input = qobject_cast<QInputDialog *>(w);
            QVERIFY(input);
            input->setTextValue(TestDatabase::rootPassword());
            input->accept();
        });
        QVERIFY2(restore(path, answerer, "operator1"), qPrintable(boxes(answerer).join('\n')));
    }
};

QTEST_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
