#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "UserListFile.h"

#include "db/WorkConnection.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlError>

namespace {
const QString exportTitle = QStringLiteral("Сохранение пользователей");
const QString importTitle = QStringLiteral("Загрузка пользователей");
} // namespace

// Export: every user of the list, password histories included, so the file is the owner's
// alone, and written whole or not at all.
void MainWindow::on_pushButton_4_clicked()
{
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Выбрать файл пользователей радиосети"), QStringLiteral("*.ulist"),
        QStringLiteral("*.ulist"));
    if (name.isEmpty()) {
        QMessageBox::warning(this, exportTitle, QStringLiteral("Не выбран ни один файл"));
        return;
    }
    const QByteArray bytes = UserListFile::encode(users);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        QMessageBox::warning(this, exportTitle, QStringLiteral("Ошибка открытия файла"));
        return;
    }
    const bool written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(bytes) == bytes.size() && file.flush() &&
                         file.commit();
    if (!written) {
        file.cancelWriting();
        QMessageBox::warning(this, exportTitle, QStringLiteral("Ошибка записи файла"));
        return;
    }
    QMessageBox::information(this, exportTitle,
                             QStringLiteral("Список пользователей успешно сохранен"));
}

// Import: the whole file is read and checked before anything is saved.
void MainWindow::on_pushButton_5_clicked()
{
    if (!started)
        return;
    const QString name =
        QFileDialog::getOpenFileName(this, importTitle, QStringLiteral("*.ulist"));
    if (name.isEmpty()) {
        QMessageBox::warning(this, importTitle, QStringLiteral("Не выбран ни один файл"));
        return;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, importTitle, QStringLiteral("Ошибка открытия файла"));
        return;
    }
    const QByteArray bytes = file.readAll();
    const bool readWhole = file.error() == QFileDevice::NoError;
    file.close();
    QVector<UserListFile::Record> records;
    if (!readWhole || !UserListFile::decode(bytes, &records)) {
        QMessageBox::warning(this, importTitle, QStringLiteral("Файл пользователей повреждён"));
        return;
    }

    bool replaceAll = false;
    bool skipAll = false;
    QStringList skipped;
    for (const UserListFile::Record &record : records) {
        UserAccount user = UserListFile::toAccount(record);
        // A login that breaks the rule would name another account than the file's (an empty one
        // the anonymous account); a user without a password would get an account without one.
        if (user.Get_Login().isEmpty() || user.Get_Last_Password().isEmpty()) {
            skipped << (record.login.isEmpty() ? QStringLiteral("\"\"") : record.login);
            continue;
        }
        bool exists = false;
        for (const UserAccount &u : users) {
            if (u.Get_Login() == user.Get_Login()) {
                exists = true;
                break;
            }
        }
        if (!exists) {
            Save_User_Account(user, true);
            continue;
        }
        if (replaceAll) {
            Save_User_Account(user, false);
            continue;
        }
        if (skipAll)
            continue;

        QMessageBox question(this);
        question.setIcon(QMessageBox::Question);
        question.setWindowTitle(importTitle);
        question.setText(QStringLiteral("Пользователь с тиким логином уже существует."));
        question.setInformativeText(QStringLiteral("Заменить?"));
        question.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll |
                                    QMessageBox::NoToAll);
        question.button(QMessageBox::Yes)->setText(QStringLiteral("Заменить"));
        question.button(QMessageBox::No)->setText(QStringLiteral("Пропустить"));
        question.button(QMessageBox::YesToAll)->setText(QStringLiteral("Заменить всех совпадающих"));
        question.button(QMessageBox::NoToAll)->setText(QStringLiteral("Пропустить всех совпадающих"));
        question.setDefaultButton(QMessageBox::Yes);
        question.exec();
        const QMessageBox::StandardButton answer = question.standardButton(question.clickedButton());
        if (answer == QMessageBox::Yes || answer == QMessageBox::YesToAll) {
            replaceAll = answer == QMessageBox::YesToAll;
            Save_User_Account(user, false);
        } else if (answer == QMessageBox::NoToAll) {
            skipAll = true;
        }
    }
    // The words of the connection's last statement, empty when it ran.
    eventLogger->Write_Event(0, QString(), 0x004, 1, connection->statementFailure().text());
    if (!skipped.isEmpty())
        QMessageBox::warning(this, importTitle,
                             QStringLiteral("Пропущены пользователи с недопустимым логином или "
                                            "без пароля: ") +
                                 skipped.join(QStringLiteral(", ")));
}
