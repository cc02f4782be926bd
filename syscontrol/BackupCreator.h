#pragma once

#include <QByteArray>
#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class Ui_BackupCreator;

// Writes a backup file: the registry values of the suite, and as the operator chooses, a dump of
// every database of the local server and the installation's program files. The file appears
// only complete: a failed dump or write leaves no file and keeps one that was there.
class BackupCreator : public QDialog
{
    Q_OBJECT

public:
    explicit BackupCreator(QWidget *parent = nullptr);
    ~BackupCreator() override;

    void Set_Login(const QString &login) { m_login = login; }
    // The dump runs under the logged-in account with this password.
    void Set_Password(const QString &password) { m_password = password; }
    // The directory of the running program, from which the program files are taken.
    void Set_Program_Dir(const QString &dir) { m_programDir = dir; }

    // Reads the file `name` (levels separated by a backslash, as the keys keep them) of `dir`
    // into `files` under that name. 1 when it is missing or unreadable (a box says which), 0
    // when it was added.
    int Add_File_To_Backup(const QString &dir, const QString &name,
                           QMap<QString, QByteArray> &files);

    // The chosen path with ".vault" appended unless its last "."-separated piece is "vault".
    static QString withVaultSuffix(const QString &path);

    // The options of the dump, after those that name the server and the account.
    static QStringList dumpArguments();
    // The names of the program files a backup may carry, in the order they are taken, and the
    // registry values it carries, in the order they are read.
    static QStringList imageFiles();
    static QStringList versionedPrograms();
    static QStringList registryNames();

public slots:
    void on_btnSetWay_clicked();
    void on_pushButton_clicked();
    void on_btnOk_clicked();

private:
    // Runs the dump into a private temporary file and reads it; false after a box said why.
    bool makeDump(const QString &mysqlPath, QByteArray *dump);
    QMap<QString, QByteArray> collectProgramFiles();

    std::unique_ptr<Ui_BackupCreator> ui;
    QString m_login;
    QString m_password;
    QString m_programDir;
};
