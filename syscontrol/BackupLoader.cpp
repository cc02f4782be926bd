#include "BackupLoader.h"

#include "BackgroundClient.h"
#include "BackupCreator.h"
#include "BackupFile.h"
#include "ui_BackupLoader.h"

#include "BackupWords.h"
#include "platform/AtomicFile.h"
#include "platform/InstallPaths.h"
#include "platform/KillByName.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryFile>

namespace {
const QString DateLabel = QStringLiteral("Дата создания бекапа: ");
const QString Root = QStringLiteral("root");
const QStringList ImportArguments{QStringLiteral("--max_allowed_packet=1G")};

void warn(QWidget *parent, const QString &title, const QString &text,
          const QString &detail = QString())
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

void offerPart(QCheckBox *box, bool held)
{
    box->setCheckable(held);
    box->setChecked(held);
}
} // namespace

BackupLoader::BackupLoader(QWidget *parent) : QDialog(parent), ui(new Ui_BackupLoader)
{
    ui->setupUi(this);
    FileModel = new QFileSystemModel(this);
    FileModel->setFilter(QDir::Drives | QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    FileModel->setNameFilters({QStringLiteral("*.vault")});
    FileModel->setRootPath(QDir::rootPath());
    ui->treeView->setModel(FileModel);
    ui->treeView->setRootIndex(FileModel->index(QDir::rootPath()));
}

BackupLoader::~BackupLoader() = default;

void BackupLoader::clearPreview(const QString &dateLabel)
{
    ui->lblDateTime->setText(dateLabel);
    ui->textComments->clear();
    offerPart(ui->chkBD, false);
    offerPart(ui->chkPO, false);
    SelectedFile.clear();
}

BackupLoader::Reading BackupLoader::readBackup(const QString &path, BackupFile *backup)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, BackupWords::BoxTitle, QStringLiteral("Ошибка создания бекапа"));
        return NotOpened;
    }
    if (!backup->read(&file)) {
        QMessageBox::warning(this, BackupWords::BoxTitle,
                             QStringLiteral("Файл резервной копии повреждён"));
        return Damaged;
    }
    return Read;
}

void BackupLoader::on_treeView_clicked(const QModelIndex &index)
{
    const QFileInfo info = FileModel->fileInfo(index);
    if (info.isDir()) {
        clearPreview(DateLabel);
        return;
    }
    if (info.fileName().split(QLatin1Char('.')).last() != QLatin1String("vault"))
        return;
    // The whole file is read, so that a file cut short or damaged anywhere is refused here
    // already and never offered for a restore. One that cannot be opened leaves the preview
    // as it was.
    const QString path = info.absoluteFilePath();
    BackupFile backup;
    switch (readBackup(path, &backup)) {
    case NotOpened:
        return;
    case Damaged:
        clearPreview(DateLabel);
        return;
    case Read:
        break;
    }
    ui->lblDateTime->setText(DateLabel + backup.CreatedAt.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
    ui->textComments->setPlainText(backup.Comment);
    offerPart(ui->chkBD, backup.ContentFlags & BackupFile::HasDatabase);
    offerPart(ui->chkPO, backup.ContentFlags & BackupFile::HasPrograms);
    SelectedFile = path;
}

void BackupLoader::on_btnOk_clicked()
{
    if (SelectedFile.isEmpty()) {
        QMessageBox::warning(this, QString(), QStringLiteral("Не выбрам файл"));
        return;
    }
    const bool database = ui->chkBD->isCheckable() && ui->chkBD->isChecked();
    const bool programs = ui->chkPO->isCheckable() && ui->chkPO->isChecked();
    if (!database && !programs) {
        QMessageBox::warning(this, QString(), QStringLiteral("Не выбраны данные для восстановления"));
        return;
    }
    BackupFile backup;
    if (readBackup(SelectedFile, &backup) != Read)
        return;
    if (database && !restoreDatabase(backup.DatabaseDump))
        return;
    if (programs && !restorePrograms(backup))
        return;
    accept();
}

QStringList BackupLoader::programNames()
{
    return QStringList{QStringLiteral("Zelkon")} + BackupCreator::versionedPrograms()
           + QStringList{QStringLiteral("trapcourier"), QStringLiteral("controller")};
}

bool BackupLoader::restorePrograms(const BackupFile &backup)
{
    QMessageBox::information(
        this, QStringLiteral("Резервное восстановление"),
        QStringLiteral("Для корректного восстановления требуется закрыть все другие программы "
                       "Zelkon. \n Закройте их и нажмите клавшу 'OK', иначе они будут "
                       "принудительно закрыты"));

    // Only the names a backup is made of are put back: a key of any other name (a path that
    // climbs out with "..", an absolute one, an unknown file or registry value) is skipped.
    const QStringList programs = programNames();
    const QStringList known = BackupCreator::imageFiles() + programs
                              + QStringList{QStringLiteral("licence.txt"),
                                            QStringLiteral("logo.ico"),
                                            QStringLiteral("base.sql")};
    const QStringList settings = BackupCreator::registryNames() + QStringList{QStringLiteral("iphost")};
    QStringList skipped;
    for (const QString &key : backup.ProgramFiles.keys()) {
        if (!known.contains(key))
            skipped << key;
    }
    for (const QString &key : backup.RegistryValues.keys()) {
        if (!settings.contains(key))
            skipped << key;
    }
    if (!skipped.isEmpty())
        warn(this, BackupWords::BoxTitle, QStringLiteral("Пропущены неизвестные имена:"),
             skipped.join(QLatin1Char('\n')));

    const ServiceScript::Result kill = KillByName::run(
        InstallPaths::file(ProgramDir, QStringLiteral("fkill.sh")),
        {QStringLiteral("Zelkon"), QStringLiteral("stationsetup"), QStringLiteral("journalview"),
         QStringLiteral("chartmaker"), QStringLiteral("netwatch"), QStringLiteral("staffeditor"),
         QStringLiteral("typecraft")},
        ProgramDir);
    if (kill.stage != ServiceScript::Result::Ran) {
        warn(this, QString(), QStringLiteral("Ошибка открытия файла b1"), kill.errorText);
        return false;
    }

    // Each file takes its old one's place by rename only when it is whole, so a running
    // program goes on from its old file and a full disk leaves the old files as they were.
    bool whole = true;
    for (auto it = backup.ProgramFiles.cbegin(); it != backup.ProgramFiles.cend(); ++it) {
        if (!known.contains(it.key()))
            continue;
        const QString target = InstallPaths::file(ProgramDir, it.key());
        const QString name = QFileInfo(target).fileName();
        const int mode = programs.contains(it.key()) ? 0555 : 0444;
        const bool folder = QDir().mkpath(QFileInfo(target).absolutePath());
        const AtomicFile::Result written =
            folder ? AtomicFile::write(target, it.value(), mode) : AtomicFile::OpenFailed;
        if (written == AtomicFile::OpenFailed) {
            QMessageBox::warning(this, QString(), QStringLiteral("Ошибка открытия файла ") + name);
            whole = false;
        } else if (written == AtomicFile::WriteFailed) {
            QMessageBox::warning(this, QStringLiteral("_"),
                                 QStringLiteral("Ошибка записи данных в файл ") + it.key());
            whole = false;
        }
    }

    // Only the values the backup carries are written; the others (the station types' versions,
    // MonAC, PHM, PAM, aupd, Build, namebd) stay as they are.
    for (auto it = backup.RegistryValues.cbegin(); it != backup.RegistryValues.cend(); ++it) {
        if (settings.contains(it.key())
            && !Registry::setValue(QStringLiteral("Zelkon"), it.key(), it.value())) {
            warn(this, BackupWords::BoxTitle,
                 QStringLiteral("Ошибка записи данных в файл ") + Registry::filePath());
            whole = false;
            break;
        }
    }
    return whole;
}

bool BackupLoader::restoreDatabase(const QByteArray &dump)
{
    if (!BackupFile::dumpComplete(dump)) {
        warn(this, BackupWords::BoxTitle, QStringLiteral("Файл резервной копии повреждён"),
             BackupFile::dumpIncompleteText());
        return false;
    }
    const auto software = Registry::openSoftware();
    if (!software->contains(BackupWords::MySqlLocation)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка соединения"),
                              QStringLiteral("MySQL не установлен"));
        return false;
    }
    const QString mysqlPath = software->value(BackupWords::MySqlLocation).toString();

    // A dump of every database, accounts included, can be applied by root only.
    QString rootPassword = Password;
    if (Login != Root) {
        bool ok = false;
        rootPassword = QInputDialog::getText(this, BackupWords::BoxTitle,
                                             QStringLiteral("Введите root пароль"),
                                             QLineEdit::Password, QString(), &ok);
        if (!ok)
            return false;
    }
    const QList<QWidget *> locked{ui->btnOk, ui->pushButton, ui->treeView, ui->groupBox};
    auto client = [&](const QString &name, const QStringList &arguments, const QString &input,
                      const QString &output) {
        return BackgroundClient::run(locked, mysqlPath, name, BackupWords::Host, Root, rootPassword,
                                     arguments, input, output);
    };
    const DbClient::Result check =
        client(QStringLiteral("mysql"), {QStringLiteral("--execute=SELECT 1")}, QString(),
               QString());
    if (!check.ok) {
        warn(this, QStringLiteral("Ошибка соединения"),
             QStringLiteral("Ошибка соединения с сервером. "), check.errorLine);
        return false;
    }

    // Both dumps hold password histories: files only this user may read, gone afterwards
    // unless the safety dump is all that is left of the old state.
    const QString pattern = QDir(QDir::tempPath()).filePath(QStringLiteral("zelkon-%1-XXXXXX.sql"));
    QTemporaryFile incoming(pattern.arg(QStringLiteral("restore")));
    QTemporaryFile safety(pattern.arg(QStringLiteral("before-restore")));
    if (!incoming.open() || incoming.write(dump) != dump.size() || !incoming.flush()
        || !safety.open()) {
        warn(this, BackupWords::BoxTitle, QStringLiteral("Ошибка создания бекапа"),
             incoming.errorString());
        return false;
    }
    incoming.close();
    safety.close();

    const DbClient::Result saved =
        client(QStringLiteral("mysqldump"), BackupCreator::dumpArguments(), QString(),
               safety.fileName());
    QFile savedFile(safety.fileName());
    const bool savedWhole = saved.ok && savedFile.open(QIODevice::ReadOnly)
                            && BackupFile::dumpComplete(savedFile.readAll());
    savedFile.close();
    if (!savedWhole) {
        warn(this, BackupWords::BoxTitle, QStringLiteral("Ошибка создания бекапа БД"),
             saved.ok ? BackupFile::dumpIncompleteText() : saved.errorLine);
        return false;
    }

    const DbClient::Result imported =
        client(QStringLiteral("mysql"), ImportArguments, incoming.fileName(), QString());
    if (imported.ok)
        return true;
    const QString why = imported.errorLine.isEmpty()
                            ? QStringLiteral("mysql: код завершения %1").arg(imported.exitCode)
                            : imported.errorLine;
    const DbClient::Result back =
        client(QStringLiteral("mysql"), ImportArguments, safety.fileName(), QString());
    if (back.ok) {
        warn(this, BackupWords::BoxTitle, QStringLiteral("Ошибка восстановления БД"),
             why + QStringLiteral("\nБД возвращена в состояние до восстановления."));
        return false;
    }
    safety.setAutoRemove(false);
    warn(this, BackupWords::BoxTitle, QStringLiteral("Ошибка восстановления БД"),
         why + QStringLiteral("\nВернуть прежнее состояние БД не удалось: ") + back.errorLine +
             QStringLiteral("\nПрежнее состояние сохранено в файле ") + safety.fileName());
    return false;
}

void BackupLoader::on_pushButton_clicked()
{
    reject();
}
