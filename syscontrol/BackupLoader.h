#pragma once

#include <QDialog>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QFileSystemModel;
class QModelIndex;
class Ui_BackupLoader;
struct BackupFile;

// Restores the database, the programs and the settings from a backup file that the operator
// picks anywhere on the computer, after showing when it was made, its comment and its parts.
// A file is used only when the whole of it reads back as the format says.
class BackupLoader : public QDialog
{
    Q_OBJECT
public:
    explicit BackupLoader(QWidget *parent = nullptr);
    ~BackupLoader() override;

    void Set_Login(const QString &login) { Login = login; }
    void Set_Password(const QString &password) { Password = password; }
    // the installation directory
    void Set_Program_Dir(const QString &dir) { ProgramDir = dir; }

    // The backup file whose preview is shown (empty: none).
    QString selectedFile() const { return SelectedFile; }

public slots:
    void on_treeView_clicked(const QModelIndex &index);
    void on_btnOk_clicked();
    void on_pushButton_clicked();

private:
    // Reads the whole file at `path` into *backup; a box says why when it could not.
    enum Reading { Read, NotOpened, Damaged };
    Reading readBackup(const QString &path, BackupFile *backup);
    void clearPreview(const QString &dateLabel);
    // Imports the dump as root after saving the server's current state; when the import fails
    // the saved state goes back. False after a box said what happened.
    bool restoreDatabase(const QByteArray &dump);
    // Ends the suite's programs, writes each known file and the carried registry values. False
    // when anything could not be put back (a box said what).
    bool restorePrograms(const BackupFile &backup);
    // The executables a backup may hold (written 0555; every other file 0444).
    static QStringList programNames();

    std::unique_ptr<Ui_BackupLoader> ui;
    QString Login;
    QString Password;
    QString ProgramDir;
    QFileSystemModel *FileModel = nullptr;
    QString SelectedFile;
};
