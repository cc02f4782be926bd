#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class UserAccount;

namespace Ui {
class AddUserDialog;
}

// The dialog in which the operator enters a new user or changes one: login, password with its
// confirmation, full name, post and roles. OK checks the entries in a fixed order, writes them
// into the caller's record and accepts; the caller saves the record. Nothing here touches the
// database or the event log.
class AddUserDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AddUserDialog(QWidget *parent = nullptr);
    ~AddUserDialog() override;

    // Binds the caller's record (not owned); when editing, fills the form from it.
    void Fill_For_Edit(UserAccount *user, bool edit);
    // The logins in use (not owned); a new login must not be one of them.
    void Set_Used_Logins(QStringList *logins);
    // Editing never changes the login.
    void Lock_Login();
    // Editing a user whose stored login breaks the login rule: the stored login is shown and
    // may be corrected (the dialog's checks then hold the corrected one to the rule).
    void Correct_Login(const QString &storedLogin);

public slots:
    void on_checkAdmn_clicked(bool checked);
    void on_checkConfig_clicked(bool checked);
    void on_checkUSREDTR_clicked(bool checked);
    void on_checkLogger_clicked(bool checked);
    void on_checkMAPEDTR_clicked(bool checked);
    void on_checkMonitoring_clicked(bool checked);
    void on_btnCansel_clicked();
    void on_btnOk_clicked();
    void on_checkBackUp_clicked(bool checked);

private:
    // A role box clicked into the unticked state takes the administrator away.
    void roleClicked(bool checked);
    void refuse(const QString &text, const QString &title = QString());

    Ui::AddUserDialog *ui;
    quint8 classMinimum;
    UserAccount *user = nullptr;
    QStringList *usedLogins = nullptr;
    QString rememberedLogin;
    QString currentPassword;
};
