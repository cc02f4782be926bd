#include "AddUserDialog.h"
#include "ui_AddUserDialog.h"

#include "account/SettingsWords.h"
#include "account/UserAccount.h"

#include <QDateTime>
#include <QMessageBox>

#include <algorithm>

AddUserDialog::AddUserDialog(QWidget *parent) : QDialog(parent), ui(new Ui::AddUserDialog)
{
    ui->setupUi(this);
    // Only a click by the operator couples the boxes; ticks set by the program do not.
    connect(ui->checkAdmn, &QCheckBox::clicked, this, &AddUserDialog::on_checkAdmn_clicked);
    connect(ui->checkConfig, &QCheckBox::clicked, this, &AddUserDialog::on_checkConfig_clicked);
    connect(ui->checkUSREDTR, &QCheckBox::clicked, this, &AddUserDialog::on_checkUSREDTR_clicked);
    connect(ui->checkLogger, &QCheckBox::clicked, this, &AddUserDialog::on_checkLogger_clicked);
    connect(ui->checkMAPEDTR, &QCheckBox::clicked, this, &AddUserDialog::on_checkMAPEDTR_clicked);
    connect(ui->checkMonitoring, &QCheckBox::clicked, this,
            &AddUserDialog::on_checkMonitoring_clicked);
    connect(ui->checkBackUp, &QCheckBox::clicked, this, &AddUserDialog::on_checkBackUp_clicked);
    connect(ui->btnCansel, &QPushButton::clicked, this, &AddUserDialog::on_btnCansel_clicked);
    connect(ui->btnOk, &QPushButton::clicked, this, &AddUserDialog::on_btnOk_clicked);

    // The same minimum as the record's password check, so the box names what the check wants.
    classMinimum = std::min<quint8>(SettingsWords::readOrDefault<MainPWord>().complexity,
                                    MainPWord::ComplexityMax);
}

AddUserDialog::~AddUserDialog()
{
    delete ui;
}

void AddUserDialog::Fill_For_Edit(UserAccount *record, bool edit)
{
    user = record;
    rememberedLogin.clear();
    currentPassword.clear();
    if (!edit)
        return;

    ui->lineLogin->setText(user->Get_Login());
    ui->linePass->setText(user->Get_Last_Password());
    ui->linePassConfirm->setText(user->Get_Last_Password());
    ui->lineFIO->setText(user->Get_FIO());
    ui->linePost->setText(user->Get_Post());
    if (user->Has_Right(UserAccount::Administrator)) {
        for (QCheckBox *box : {ui->checkMonitoring, ui->checkMAPEDTR, ui->checkLogger,
                               ui->checkUSREDTR, ui->checkConfig, ui->checkBackUp, ui->checkAdmn})
            box->setChecked(true);
    } else {
        ui->checkBackUp->setChecked(user->Has_Right(UserAccount::DatabaseExport));
        ui->checkConfig->setChecked(user->Has_Right(UserAccount::StationConfiguration));
        ui->checkLogger->setChecked(user->Has_Right(UserAccount::LogManagement));
        ui->checkMAPEDTR->setChecked(user->Has_Right(UserAccount::MapEditing));
        ui->checkMonitoring->setChecked(user->Has_Right(UserAccount::Monitoring));
        ui->checkUSREDTR->setChecked(user->Has_Right(UserAccount::UserManagement));
        ui->checkAdmn->setChecked(false);
    }
    ui->btnOk->setText(QStringLiteral("Изменить"));
    rememberedLogin = user->Get_Login();
    currentPassword = user->Get_Last_Password();
}

void AddUserDialog::Set_Used_Logins(QStringList *logins)
{
    usedLogins = logins;
}

void AddUserDialog::Lock_Login()
{
    ui->lineLogin->setReadOnly(true);
    ui->lineLogin->setEnabled(false);
}

void AddUserDialog::Correct_Login(const QString &storedLogin)
{
    ui->lineLogin->setReadOnly(false);
    ui->lineLogin->setEnabled(true);
    // The whole stored text, so that the operator sees what is to be corrected.
    ui->lineLogin->setMaxLength(qMax(ui->lineLogin->maxLength(), storedLogin.size()));
    ui->lineLogin->setText(storedLogin);
    ui->lineLogin->setToolTip(QStringLiteral("Логин не отвечает правилам: исправьте его"));
    rememberedLogin = storedLogin;
    ui->lineLogin->setFocus();
    ui->lineLogin->selectAll();
}

void AddUserDialog::on_checkAdmn_clicked(bool checked)
{
    if (!checked)
        return;
    for (QCheckBox *box : {ui->checkMonitoring, ui->checkMAPEDTR, ui->checkLogger, ui->checkUSREDTR,
                           ui->checkConfig, ui->checkBackUp})
        box->setChecked(true);
}

void AddUserDialog::roleClicked(bool checked)
{
    if (!checked)
        ui->checkAdmn->setChecked(false);
}

void AddUserDialog::on_checkConfig_clicked(bool checked)
{
    roleClicked(checked);
}

void AddUserDialog::on_checkUSREDTR_clicked(bool checked)
{
    roleClicked(checked);
}

void AddUserDialog::on_checkLogger_clicked(bool checked)
{
    roleClicked(checked);
}

void AddUserDialog::on_checkMAPEDTR_clicked(bool checked)
{
    roleClicked(checked);
}

void AddUserDialog::on_checkMonitoring_clicked(bool checked)
{
    roleClicked(checked);
}

void AddUserDialog::on_checkBackUp_clicked(bool checked)
{
    roleClicked(checked);
}

void AddUserDialog::on_btnCansel_clicked()
{
    reject();
}

void AddUserDialog::refuse(const QString &text, const QString &title)
{
    QMessageBox::warning(this, title.isEmpty() ? QStringLiteral("Ошибка ввода данных") : title,
                         text, QMessageBox::Ok);
}

void AddUserDialog::on_btnOk_clicked()
{
    if (!user)
        return;
    const QString login = ui->lineLogin->text();
    if (login != rememberedLogin && usedLogins && usedLogins->contains(login)) {
        refuse(QStringLiteral("Логин уже используется"));
        return;
    }
    switch (user->Set_Login(login)) {
    case -2:
        refuse(QStringLiteral("Длина логина более 16 символов"));
        return;
    case -1:
        refuse(QStringLiteral("Длина логина менее 6 символов"));
        return;
    case -3:
        refuse(QStringLiteral("Логин содержит не разрешенные символы"));
        return;
    default:
        break;
    }
    if (ui->lineFIO->text().isEmpty()) {
        refuse(QStringLiteral("Не введены ФИО пользователя"));
        return;
    }
    user->Set_FIO(ui->lineFIO->text());
    if (ui->linePost->text().isEmpty()) {
        refuse(QStringLiteral("Не введена должность пользователя"));
        return;
    }
    user->Set_Post(ui->linePost->text());

    const QList<QCheckBox *> roles{ui->checkMonitoring, ui->checkMAPEDTR, ui->checkLogger,
                                   ui->checkUSREDTR,    ui->checkConfig,  ui->checkBackUp,
                                   ui->checkAdmn};
    if (std::none_of(roles.begin(), roles.end(), [](QCheckBox *b) { return b->isChecked(); })) {
        refuse(QStringLiteral("Не выбрана ни одна роль пользователя"));
        return;
    }

    const QString password = ui->linePass->text();
    if (password != currentPassword || currentPassword.isEmpty()) {
        if (ui->linePassConfirm->text() != password) {
            refuse(QStringLiteral("Пароль и подтверждение не совпадают"));
            return;
        }
        switch (user->Check_New_Password(password)) {
        case -1:
            refuse(QStringLiteral("Длина пароля менее 8 символов"));
            return;
        case -2:
            refuse(QStringLiteral("Новый пароль содержит менее ") +
                       QString::number(MainPWord::requiredClasses(classMinimum)) +
                       QStringLiteral(" - х групп типов символов"),
                   QStringLiteral("Изменение пароля"));
            return;
        case -3:
            refuse(QStringLiteral("Данный пароль уже использовался"));
            return;
        case -4:
            refuse(QStringLiteral("Данный пароль содержит полседовательности более 4-х символов, "
                                  "содержащиеся в предыдущих паролях"));
            return;
        default:
            break;
        }
    }

    if (ui->checkAdmn->isChecked()) {
        user->Set_Right(UserAccount::Administrator, true);
    } else {
        // Right 5 has no box: it keeps what the record held.
        user->Set_Right(UserAccount::Administrator, false);
        user->Set_Right(UserAccount::Monitoring, ui->checkMonitoring->isChecked());
        user->Set_Right(UserAccount::MapEditing, ui->checkMAPEDTR->isChecked());
        user->Set_Right(UserAccount::LogManagement, ui->checkLogger->isChecked());
        user->Set_Right(UserAccount::UserManagement, ui->checkUSREDTR->isChecked());
        user->Set_Right(UserAccount::StationConfiguration, ui->checkConfig->isChecked());
        user->Set_Right(UserAccount::DatabaseExport, ui->checkBackUp->isChecked());
    }

    if (password != currentPassword && !currentPassword.isEmpty())
        user->Set_Date_Change_Password(QDateTime::currentDateTime());
    accept();
}
