#include "BackupCreator.h"

#include "BackgroundClient.h"
#include "BackupFile.h"
#include "ui_BackupCreator.h"

#include "BackupWords.h"
#include "db/DbClient.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryFile>

#include <sys/stat.h>

namespace {
const QString Group = QStringLiteral("Zelkon");
} // namespace

BackupCreator::BackupCreator(QWidget *parent) : QDialog(parent), ui(new Ui_BackupCreator)
{
    ui->setupUi(this);
}

BackupCreator::~BackupCreator() = default;

QString BackupCreator::withVaultSuffix(const QString &path)
{
    if (path.split(QLatin1Char('.')).last() == QLatin1String("vault"))
        return path;
    return path + QStringLiteral(".vault");
}

QStringList BackupCreator::dumpArguments()
{
    return {QStringLiteral("--opt"),
            QStringLiteral("--flush-logs"),
            QStringLiteral("--max_allowed_packet=1G"),
            QStringLiteral("--single-transaction"),
            QStringLiteral("--routines"),
            QStringLiteral("--events"),
            QStringLiteral("--triggers"),
            QStringLiteral("--add-drop-table"),
            QStringLiteral("--extended-insert"),
            QStringLiteral("--all-databases")};
}

QStringList BackupCreator::imageFiles()
{
    return {QStringLiteral("img\\krug.xpm"),         QStringLiteral("img\\Mask.xpm"),
            QStringLiteral("img\\Oid.xpm"),          QStringLiteral("img\\Zelkon-logo.xpm"),
            QStringLiteral("img\\Subt.xpm"),         QStringLiteral("img\\ok.bmp"),
            QStringLiteral("img\\cancel.bmp")};
}

QStringList BackupCreator::versionedPrograms()
{
    return {QStringLiteral("stationsetup"), QStringLiteral("journalview"),
            QStringLiteral("chartmaker"),   QStringLiteral("netwatch"),
            QStringLiteral("syscontrol"),   QStringLiteral("staffeditor")};
}

QStringList BackupCreator::registryNames()
{
    return {QStringLiteral("Location"), QStringLiteral("Zelkon"),     QStringLiteral("stationsetup"),
            QStringLiteral("journalview"), QStringLiteral("chartmaker"), QStringLiteral("netwatch"),
            QStringLiteral("syscontrol"), QStringLiteral("staffeditor"), QStringLiteral("Version"),
            QStringLiteral("ConfP"),     QStringLiteral("IPESMA1"),    QStringLiteral("IPESMA2"),
            QStringLiteral("LastMap"),   QStringLiteral("MainP"),      QStringLiteral("MEP"),
            QStringLiteral("MonP"),      QStringLiteral("SoundWay"),   QStringLiteral("UEP")};
}

void BackupCreator::on_btnSetWay_clicked()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Файл резервной копии лога"),
                                     QStringLiteral("*.vault"), QStringLiteral("*.vault"));
    if (path.isEmpty())
        return;
    ui->edtBackupWay->setText(withVaultSuffix(path));
}

void BackupCreator::on_pushButton_clicked()
{
    reject();
}

int BackupCreator::Add_File_To_Backup(const QString &dir, const QString &name,
                                      QMap<QString, QByteArray> &files)
{
    QFile file(InstallPaths::file(dir, name));
    if (!file.exists()) {
        QMessageBox::information(this, BackupWords::BoxTitle,
                                 QStringLiteral("файл ") + name + QStringLiteral(" отсутствует"));
        return 1;
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A folder in the file's place opens but cannot be read; a read that breaks off is no
    // whole file either.
    if (!file.isOpen() || file.error() != QFileDevice::NoError || bytes.size() != file.size()) {
        QMessageBox::warning(this, BackupWords::BoxTitle,
                             QStringLiteral("Ошибка открытия ") + name);
        return 1;
    }
    files.insert(name, bytes);
    return 0;
}

QMap<QString, QByteArray> BackupCreator::collectProgramFiles()
{
    QMap<QString, QByteArray> files;
    // The Qt and client libraries come with the system's packages, not with the installation,
    // so a backup carries the suite's own files only.
    if (QFileInfo(InstallPaths::file(m_programDir, QStringLiteral("img"))).isDir()) {
        for (const QString &name : imageFiles())
            Add_File_To_Backup(m_programDir, name, files);
    } else {
        QMessageBox::information(this, QString(), QStringLiteral("Отсутствует директория img"));
    }
    for (const char *name : {"licence.txt", "logo.ico", "base.sql", "Zelkon"})
        Add_File_To_Backup(m_programDir, QString::fromLatin1(name), files);
    for (const QString &program : versionedPrograms()) {
        if (!Registry::value(Group, program).isNull())
            Add_File_To_Backup(m_programDir, program, files);
    }
    for (const char *name : {"trapcourier", "controller"})
        Add_File_To_Backup(m_programDir, QString::fromLatin1(name), files);
    return files;
}

bool BackupCreator::makeDump(const QString &mysqlPath, QByteArray *dump)
{
    // The dump holds every account's password history: it goes into a file only this user
    // may read (QTemporaryFile makes it 0600), removed when this returns.
    QTemporaryFile output(QDir(QDir::tempPath()).filePath(QStringLiteral("zelkon-dump-XXXXXX.sql")));
    if (!output.open()) {
        QMessageBox::warning(this, QString(), QStringLiteral("Ошибка открытия бекапа БД"));
        return false;
    }
    output.close();

    // The dump takes as long as the server's data need; the window keeps answering meanwhile,
    // its choices locked and the moving bar saying that it works.
    const QString path = output.fileName();
    ui->progressDump->show();
    const DbClient::Result result = BackgroundClient::run(
        {ui->btnOk, ui->pushButton, ui->btnSetWay, ui->groupBox, ui->textComments}, mysqlPath,
        QStringLiteral("mysqldump"), BackupWords::Host, m_login, m_password, dumpArguments(),
        QString(), path);
    ui->progressDump->hide();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, QString(), QStringLiteral("Ошибка открытия бекапа БД"));
        return false;
    }
    *dump = file.readAll();
    const bool readWhole = file.error() == QFileDevice::NoError && dump->size() == file.size();
    QString why;
    if (!result.ok)
        why = result.errorLine.isEmpty()
                  ? QStringLiteral("mysqldump: код завершения %1").arg(result.exitCode)
                  : result.errorLine;
    else if (!readWhole)
        why = file.errorString();
    else if (!BackupFile::dumpComplete(*dump))
        why = BackupFile::dumpIncompleteText();
    if (why.isEmpty())
        return true;
    dump->clear();
    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Ошибка создания бекапа БД"),
                    QMessageBox::Ok, this);
    box.setInformativeText(why);
    box.exec();
    return false;
}

void BackupCreator::on_btnOk_clicked()
{
    const QString path = ui->edtBackupWay->text();
    if (path.isEmpty()) {
        QMessageBox::warning(this, QString(),
                             QStringLiteral("Не выбран путь сохранения резервной копии"));
        return;
    }
    const bool withDatabase = ui->chkBD->isChecked();
    const bool withPrograms = ui->chkPO->isChecked();
    if (!withDatabase && !withPrograms) {
        QMessageBox::warning(
            this, QString(),
            QStringLiteral("Не выбраны данные, которые нужно сохранить в резервную копию"));
        return;
    }

    BackupFile backup;
    if (withDatabase) {
        const auto software = Registry::openSoftware();
        // Without a registered server there is nothing to dump: the dialog stays as it was.
        if (!software->contains(BackupWords::MySqlLocation))
            return;
        if (!makeDump(software->value(BackupWords::MySqlLocation).toString(), &backup.DatabaseDump))
            return;
        // The operator may have closed the dialog while the dump ran.
        if (!isVisible())
            return;
    }
    if (withPrograms)
        backup.ProgramFiles = collectProgramFiles();

    // The file holds password histories: only its owner may read it, and it replaces an old
    // one only when every byte of it was written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        QMessageBox::warning(this, BackupWords::BoxTitle, QStringLiteral("Ошибка создания бекапа"));
        return;
    }
    backup.CreatedAt = QDateTime::currentDateTime();
    backup.Comment = ui->textComments->toPlainText();
    const auto reg = Registry::openGroup(Group);
    for (const QString &name : registryNames()) {
        if (reg->contains(name))
            backup.RegistryValues.insert(name, reg->value(name).toString());
    }
    backup.RegistryValues.insert(QStringLiteral("iphost"),
                                 reg->value(QStringLiteral("iphost"), QStringLiteral("localhost"))
                                     .toString());
    backup.ContentFlags = (withDatabase ? BackupFile::HasDatabase : 0)
                          | (withPrograms ? BackupFile::HasPrograms : 0);
    int failedStep = backup.write(&file);
    if (failedStep < 0 && !file.commit())
        failedStep = withPrograms ? 5 : withDatabase ? 4 : 3;
    if (failedStep >= 0) {
        file.cancelWriting();
        QMessageBox::warning(this, BackupWords::BoxTitle,
                             QStringLiteral("Ошибка записи %1").arg(failedStep));
        return;
    }
    accept();
}
