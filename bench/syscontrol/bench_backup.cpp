// A backup of a database of about 100 MB ("zelkondb" of a server of the bench's own, 100 program
// rows of 1 MB and 20 000 log rows): the backup dialog with the database part, beside mysqldump
// alone with the same options in the same run. Prints the times, the dialog's peak memory and the
// dump tool's.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/syscontrol/bench_backup
#include "BackupCreator.h"
#include "BackupLoader.h"

#include "db/DbClient.h"
#include "platform/Registry.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {
int fail(const QString &why)
{
    std::fprintf(stderr, "bench_backup: %s\n", qPrintable(why));
    return 1;
}

long peakKb(int who)
{
    struct rusage usage {};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchbackup"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error) || !f.reset(&error))
        return fail(error);
    const QString prefix = TestDatabase::clientPrefix();
    if (prefix.isEmpty())
        return fail(QStringLiteral("the MariaDB client is not installed"));
    Registry::setValue(QStringLiteral("MySQL AB/MySQL Server 5.6"), QStringLiteral("Location"),
                       prefix);
    {
        QSqlDatabase root = f.root();
        QSqlQuery q(root);
        QByteArray blob(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < 100; ++i) {
            for (int b = 0; b < blob.size(); b += 4)
                *reinterpret_cast<quint32 *>(blob.data() + b) = QRandomGenerator::global()->generate();
            q.prepare(QStringLiteral("insert into programms (name_prog, vers, prog_data) "
                                     "values (?, '1', ?)"));
            q.addBindValue(QStringLiteral("B_P_%1").arg(i));
            q.addBindValue(blob);
            if (!q.exec())
                return fail(q.lastError().text());
        }
        root.transaction();
        for (int i = 0; i < 20000; ++i) {
            q.prepare(QStringLiteral("insert into log_work (date_time_event, user, num_po, "
                                     "num_event, value_event, deskribe) values (now(), ?, 4, "
                                     "1025, 2, ?)"));
            q.addBindValue(QStringLiteral("оператор"));
            q.addBindValue(QStringLiteral("Объект с IP: 10.0.%1.%2").arg(i / 250).arg(i % 250));
            if (!q.exec())
                return fail(q.lastError().text());
        }
        root.commit();
    }

    QTemporaryDir out;
    const long basePeak = peakKb(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    const DbClient::Result alone = DbClient::run(
        prefix, QStringLiteral("mysqldump"), TestDatabase::host(), QStringLiteral("root"),
        TestDatabase::rootPassword(), BackupCreator::dumpArguments(), QString(),
        out.filePath(QStringLiteral("alone.sql")), -1);
    const qint64 aloneMs = timer.elapsed();
    if (!alone.ok)
        return fail(alone.errorLine);

    ModalAnswerer answerer;
    BackupCreator dialog;
    dialog.Set_Login(QStringLiteral("root"));
    dialog.Set_Password(TestDatabase::rootPassword());
    dialog.Set_Program_Dir(f.location());
    const QString path = out.filePath(QStringLiteral("bench.vault"));
    dialog.findChild<QLineEdit *>(QStringLiteral("edtBackupWay"))->setText(path);
    dialog.findChild<QCheckBox *>(QStringLiteral("chkPO"))->setChecked(false);
    dialog.show();
    timer.restart();
    dialog.on_btnOk_clicked();
    const qint64 backupMs = timer.elapsed();
    if (dialog.result() != QDialog::Accepted)
        return fail(QStringLiteral("the backup failed (%1 boxes)").arg(answerer.seen().size()));

    const long backupPeak = peakKb(RUSAGE_SELF);
    timer.restart();
    const DbClient::Result importAlone = DbClient::run(
        prefix, QStringLiteral("mariadb"), TestDatabase::host(), QStringLiteral("root"),
        TestDatabase::rootPassword(), {}, out.filePath(QStringLiteral("alone.sql")), QString(), -1);
    const qint64 importMs = timer.elapsed();
    if (!importAlone.ok)
        return fail(importAlone.errorLine);

    BackupLoader loader;
    loader.Set_Login(QStringLiteral("root"));
    loader.Set_Password(TestDatabase::rootPassword());
    loader.Set_Program_Dir(f.location());
    loader.show();
    timer.restart();
    loader.on_treeView_clicked(loader.findChild<QFileSystemModel *>()->index(path));
    const qint64 previewMs = timer.elapsed();
    timer.restart();
    loader.on_btnOk_clicked();
    const qint64 restoreMs = timer.elapsed();
    if (loader.result() != QDialog::Accepted)
        return fail(QStringLiteral("the restore failed (%1 boxes)").arg(answerer.seen().size()));

    std::printf("dump size:               %.1f MB\n",
                QFileInfo(out.filePath(QStringLiteral("alone.sql"))).size() / 1048576.0);
    std::printf("backup file:             %.1f MB\n", QFileInfo(path).size() / 1048576.0);
    std::printf("mysqldump alone:         %lld ms (peak of any child so far %ld KB)\n", aloneMs,
                peakKb(RUSAGE_CHILDREN));
    std::printf("backup dialog:           %lld ms, peak of this process %ld KB (%ld KB before)\n",
                backupMs, backupPeak, basePeak);
    std::printf("mariadb import alone:    %lld ms\n", importMs);
    std::printf("restore dialog:          preview (whole file read) %lld ms, restore (check, "
                "safety dump, import) %lld ms, peak of this process %ld KB\n",
                previewMs, restoreMs, peakKb(RUSAGE_SELF));
    return 0;
}
