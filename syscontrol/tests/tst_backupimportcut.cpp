#include "BackupFile.h"
#include "BackupLoader.h"

#include "platform/Registry.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include "BackupTestSupport.h"

#include <QTest>
#include <QFileSystemModel>
#include <QSqlQuery>

// The import's connection cut by root's KILL while it runs, on a server of the test's own: the
// safety dump goes back in, and the operator is told both.
class TestBackupImportCut : public StartupTestCase
{
    Q_OBJECT
public:
    TestBackupImportCut() : StartupTestCase(QStringLiteral("importcut"), StartupFixture::Zelkondb)
    {
    }

private slots:
    void connectionKilled()
    {
        QVERIFY(Registry::setValue("MySQL AB/MySQL Server 5.6", "Location",
                                   TestDatabase::clientPrefix()));
        QTemporaryDir work;
        const QString path = work.filePath("cut.vault");
        {
            ModalAnswerer answerer;
            Dialog dialog("root", TestDatabase::rootPassword(), work.path(), path, true, false);
            QVERIFY2(dialog.create(), qPrintable(boxes(answerer).join('\n')));
        }
        // A statement that waits in the middle of the dump, after zelkondb's tables were
        // dropped and before they are all back: the moment to cut the connection.
        {
            QFile file(path);
            BackupFile backup;
            QVERIFY(file.open(QIODevice::ReadOnly) && backup.read(&file));
            file.close();
            const int at = backup.DatabaseDump.indexOf("CREATE TABLE `station`");
            QVERIFY(at > 0);
            backup.DatabaseDump.insert(at, "SELECT SLEEP(60) AS cut_here;\n");
            QVERIFY(file.open(QIODevice::WriteOnly) && backup.write(&file) < 0);
        }
        QSqlQuery q(f->root());
        QVERIFY(q.exec("insert into programms (name_prog, vers) values ('до восстановления', '1')"));

        auto rows = [this] {
            QSqlQuery r(f->root());
            QStringList out;
            r.exec("select name_prog from zelkondb.programms order by 1");
            while (r.next())
                out << r.value(0).toString();
            return out;
        };
        const QStringList before = rows();
        bool killed = false;
        QTimer cutter;
        connect(&cutter, &QTimer::timeout, [&] {
            QSqlQuery p(f->root());
            p.exec("select id from information_schema.processlist where info like "
                   "'SELECT SLEEP(60) AS cut_here%'");
            if (p.next()) {
                killed = QSqlQuery(f->root()).exec("kill " + p.value(0).toString());
                cutter.stop();
            }
        });
        cutter.start(50);

        ModalAnswerer answerer;
        BackupLoader d;
        d.Set_Login("root");
        d.Set_Password(TestDatabase::rootPassword());
        d.Set_Program_Dir(work.path());
        d.show();
        d.on_treeView_clicked(d.findChild<QFileSystemModel *>()->index(path));
        QCOMPARE(d.selectedFile(), path);
        d.on_btnOk_clicked();
        QVERIFY(killed);
        QVERIFY(d.isVisible());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().value(0).text, QStringLiteral("Ошибка восстановления БД"));
        QVERIFY2(answerer.seen().value(0).informative.contains("до восстановления"),
                 qPrintable(answerer.seen().value(0).informative));
        QCOMPARE(rows(), before);
    }
};

QTEST_MAIN(TestBackupImportCut)
#include "tst_backupimportcut.moc"
