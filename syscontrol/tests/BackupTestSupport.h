#pragma once

#include "BackupCreator.h"

#include "ModalAnswerer.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLinkedList>
#include <QTextEdit>
#include <QTypeInfo>


// What the backup dialog's tests share: the form's widgets by name, small files, the boxes a
// case provoked, and the dialog as the main window hands it over.

template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

inline bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return mode == QFile::Permissions() || f.setPermissions(mode);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The boxes a case provoked, as "title|text|informative".
inline QStringList boxes(const ModalAnswerer &answerer)
{
    QStringList out;
    for (const ModalAnswerer::Seen &s : answerer.seen())
        out << s.title + QLatin1Char('|') + s.text
                   + (s.informative.isEmpty() ? QString() : QLatin1Char('|') + s.informative);
    return out;
}

// The dialog as the main window hands it over, with a path, the parts and a comment chosen.
struct Dialog
{
    BackupCreator d;
    Dialog(const QString &login, const QString &password, const QString &programDir,
           const QString &path, bool database, bool programs, const QString &comment = QString())
    {
        d.Set_Login(login);
        d.Set_Password(password);
        d.Set_Program_Dir(programDir);
        child<QLineEdit>(d, "edtBackupWay")->setText(path);
        child<QCheckBox>(d, "chkBD")->setChecked(database);
        child<QCheckBox>(d, "chkPO")->setChecked(programs);
        child<QTextEdit>(d, "textComments")->setPlainText(comment);
        d.show();
    }
    // Presses "Создать"; true when the dialog ended accepted (the main window then reports
    // success).
    bool create()
    {
        d.on_btnOk_clicked();
        return d.result() == QDialog::Accepted && !d.isVisible();
    }
};
