#include "proto/PrototipeMenuItem.h"

#include <QFile>
#include <QMessageBox>
#include <QSaveFile>

PrototipeMenuItem::PrototipeMenuItem()
    : m_fileName(QLatin1String("")), m_note(QLatin1String("")), m_caption(QLatin1String(""))
{
}

QString PrototipeMenuItem::Kind_Text() const
{
    switch (m_kind) {
    case 2:
        return QStringLiteral("Конфигуратор");
    case 9:
        return QStringLiteral("Пункт Меню");
    default:
        return QStringLiteral("Тип №") + QString::number(quint32(m_kind));
    }
}

QString PrototipeMenuItem::Shown_Text() const
{
    return m_shown ? QStringLiteral("Активировано") : QStringLiteral("Отключено");
}

void PrototipeMenuItem::Load_Program(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray content = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            m_program = content;
            return;
        }
    }
    QMessageBox::warning(nullptr, QStringLiteral("Загрузка данных файла"),
                         QStringLiteral("Ошибка открытия файла"), QMessageBox::Ok);
}

bool PrototipeMenuItem::Save_Program(const QString &path) const
{
    // Written beside the target and renamed over it only when complete: a program that did not
    // fully reach the disk must never be the one that runs.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        QMessageBox::warning(nullptr, QStringLiteral("Запись данных в файл"),
                             QStringLiteral("Ошибка открытия файла"), QMessageBox::Ok);
        return false;
    }
    // The flush is checked on its own: a disk that fills up mid-way takes part of the bytes
    // without an error, and the commit would then put a truncated program in place.
    bool written = file.write(m_program) == m_program.size() && file.flush();
    if (written) {
        // The program is started straight from this file.
        written = file.setPermissions(file.permissions() | QFileDevice::ExeOwner |
                                      QFileDevice::ExeGroup | QFileDevice::ExeOther) &&
                  file.commit();
    }
    if (!written) {
        file.cancelWriting();
        QMessageBox::warning(nullptr, QStringLiteral("Запись данных в файл"),
                             QStringLiteral("Ошибка записи данных в файл"), QMessageBox::Ok);
    }
    return written;
}
