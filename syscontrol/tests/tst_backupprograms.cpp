#include "BackupFile.h"
#include "BackupLoader.h"

#include "platform/Registry.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "NetworkNamespace.h"
#include "WriteFailure.h"

#include "BackupTestSupport.h"

#include <QTest>
#include <QFileSystemModel>
#include <QProcess>

#include <memory>
#include <sys/stat.h>

namespace {
const QString group = QStringLiteral("Zelkon");

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool writeBackup(const QString &path, const QMap<QString, QByteArray> &files,
                 const QMap<QString, QString> &values)
{
    BackupFile b;
    b.CreatedAt = QDateTime::currentDateTime();
    b.RegistryValues = values;
    b.ContentFlags = BackupFile::HasPrograms;
    b.ProgramFiles = files;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && b.write(&f) < 0;
}
} // namespace

// The program files and the settings of a restore, in a process table of the test's own (the
// kill by name reaches only the test's dummies) and with a small disk for the full-disk case.
class TestBackupPrograms : public QObject
{
    Q_OBJECT
private:
    FreshRegistry registries;
    std::unique_ptr<QTemporaryDir> work;

    // Restores the programs part of the file at `path` into `location`; true when accepted.
    bool restore(const QString &path, const QString &location)
    {
        BackupLoader d;
        d.Set_Login("root");
        d.Set_Password("unused");
        d.Set_Program_Dir(location);
        d.show();
        d.on_treeView_clicked(d.findChild<QFileSystemModel *>()->index(path));
        if (d.selectedFile() != path)
            return false;
        d.on_btnOk_clicked();
        return d.result() == QDialog::Accepted && !d.isVisible();
    }

    // A copy of sleep under a program's name in the installation folder, running.
    QProcess *startDummy(const QString &path)
    {
        QFile::remove(path);
        if (!QFile::copy("/bin/sleep", path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner))
            return nullptr;
        auto *p = new QProcess(this);
        p->start(path, {"600"});
        return p->waitForStarted() ? p : nullptr;
    }

private slots:
    void init()
    {
        registries.next();
        QVERIFY(Registry::setValue(group, "x", "1"));
        work = std::make_unique<QTemporaryDir>();
    }

    // Back up the installation and the settings, change them and start a program, restore: the
    // program is ended, every file is back with its bytes (programs 0555, other files 0444),
    // the carried values are back and the values a backup does not carry are kept.
    void roundTrip()
    {
        const QString location = work->filePath("zelkon");
        const QStringList names = BackupCreator::imageFiles()
                                  + QStringList{"licence.txt", "logo.ico", "base.sql", "Zelkon",
                                                "netwatch", "trapcourier", "controller"};
        for (const QString &name : names)
            QVERIFY(writeFile(location + "/" + QString(name).replace('\\', '/'),
                              "old " + name.toUtf8()));
        QVERIFY(Registry::setValue(group, "netwatch", "2.1"));
        QVERIFY(Registry::setValue(group, "UEP", "12"));
        QVERIFY(Registry::setValue(group, "MonAC", "3"));
        const QString path = work->filePath("programs.vault");
        {
            ModalAnswerer answerer;
            Dialog dialog("root", "unused", location, path, false, true);
            QVERIFY2(dialog.create(), qPrintable(boxes(answerer).join('\n')));
        }

        QVERIFY(QFile::remove(location + "/img/ok.bmp"));
        QVERIFY(writeFile(location + "/licence.txt", "changed"));
        QVERIFY(Registry::setValue(group, "UEP", "99"));
        QVERIFY(Registry::setValue(group, "MonAC", "7"));
        QProcess *dummy = startDummy(location + "/netwatch");
        QVERIFY(dummy);

        ModalAnswerer answerer;
        QVERIFY2(restore(path, location), qPrintable(boxes(answerer).join('\n')));
        QCOMPARE(boxes(answerer), QStringList{"Резервное восстановление|Для корректного "
                                              "восстановления требуется закрыть все другие "
                                              "программы Zelkon. \n Закройте их и нажмите клавшу "
                                              "'OK', иначе они будут принудительно закрыты"});
        QVERIFY(dummy->waitForFinished(10000));
        for (QString name : names) {
            const QString key = name;
            const QString file = location + "/" + name.replace('\\', '/');
            QCOMPARE(readFile(file), "old " + key.toUtf8());
            const bool program = QStringList{"Zelkon", "netwatch", "trapcourier", "controller"}.contains(key);
            QCOMPARE(modeOf(file), program ? 0555 : 0444);
        }
        QCOMPARE(Registry::value(group, "UEP"), QStringLiteral("12"));
        QCOMPARE(Registry::value(group, "netwatch"), QStringLiteral("2.1"));
        QCOMPARE(Registry::value(group, "MonAC"), QStringLiteral("7"));
        QVERIFY(!QFile::exists(location + "/fkill.sh"));
    }

    // Keys that climb out, absolute ones and unknown names are skipped and listed in one box;
    // nothing is written outside the installation; the known ones are restored.
    void unknownNames()
    {
        const QString location = work->filePath("zelkon");
        QVERIFY(QDir().mkpath(location));
        const QString path = work->filePath("odd.vault");
        QVERIFY(writeBackup(path,
                            {{"..\\evil", "x"}, {"\\tmp\\abs", "x"}, {"img\\..\\..\\up", "x"},
                             {"notes.txt", "x"}, {"licence.txt", "Лицензия"}},
                            {{"namebd", "other"}, {"UEP", "5"}}));
        QVERIFY(Registry::setValue(group, "namebd", "zelkondb"));
        ModalAnswerer answerer;
        QVERIFY(restore(path, location));
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().value(1).text, QStringLiteral("Пропущены неизвестные имена:"));
        QCOMPARE(answerer.seen().value(1).informative.split('\n'),
                 (QStringList{"..\\evil", "\\tmp\\abs", "img\\..\\..\\up", "notes.txt", "namebd"}));
        QCOMPARE(readFile(location + "/licence.txt"), QString("Лицензия").toUtf8());
        QCOMPARE(QDir(location).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"licence.txt"});
        QVERIFY(!QFile::exists(work->filePath("evil")) && !QFile::exists("/tmp/abs"));
        QCOMPARE(Registry::value(group, "namebd"), QStringLiteral("zelkondb"));
        QCOMPARE(Registry::value(group, "UEP"), QStringLiteral("5"));
    }

    // An installation folder where nothing can be written (below a regular file): the kill
    // script cannot be made, so nothing runs, nothing is written and the settings stay.
    void unwritableInstallation()
    {
        const QString location = WriteFailure::unopenablePath(work->path(), "zelkon");
        const QString path = work->filePath("p.vault");
        QVERIFY(writeBackup(path, {{"licence.txt", "new"}}, {{"UEP", "5"}}));
        QVERIFY(Registry::setValue(group, "UEP", "12"));
        ModalAnswerer answerer;
        QVERIFY(!restore(path, location));
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().value(1).text, QStringLiteral("Ошибка открытия файла b1"));
        QCOMPARE(Registry::value(group, "UEP"), QStringLiteral("12"));
    }

    // The installation on a disk that fills while a file is written: that file's box, the old
    // file intact, the others restored, the dialog not accepted.
    void fullDisk()
    {
        const QString location = QDir(WriteFailure::smallDisk()).filePath("zelkon");
        QVERIFY(writeFile(location + "/Zelkon", "the old launcher"));
        QVERIFY(writeFile(location + "/base.sql", "old schema"));
        const QString path = work->filePath("big.vault");
        QVERIFY(writeBackup(path, {{"Zelkon", QByteArray(256 * 1024, 'z')}, {"base.sql", "new schema"}},
                            {{"UEP", "5"}}));
        ModalAnswerer answerer;
        {
            WriteFailure::Ballast ballast(WriteFailure::smallDisk(), 64 * 1024);
            QVERIFY(ballast.isActive());
            QVERIFY(!restore(path, location));
        }
        QVERIFY(boxes(answerer).contains("_|Ошибка записи данных в файл Zelkon"));
        QCOMPARE(readFile(location + "/Zelkon"), QByteArray("the old launcher"));
        QCOMPARE(readFile(location + "/base.sql"), QByteArray("new schema"));
        QCOMPARE(QDir(location).entryList(QDir::Files), (QStringList{"base.sql", "Zelkon"}));
    }
};

int main(int argc, char *argv[])
{
    // The process table first: a new one gives the test a new process id. The small disk then
    // goes over a folder made here, so that it keeps that id (and the table's marker holds).
    NetworkNamespace::enter(argc, argv, {QStringLiteral("--pid")});
    const QString disk = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("backupprograms-%1").arg(qEnvironmentVariable("ZELKON_NETNS")));
    QDir().mkpath(disk);
    WriteFailure::enterSmallDisk(argc, argv, 1024 * 1024, disk);
    QApplication app(argc, argv);
    TestBackupPrograms tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_backupprograms.moc"
