#include "db/ProgramRows.h"

#include "platform/KillByName.h"

#include <QSqlQuery>
#include <QVariant>

namespace ProgramRows {

qint64 storedSize(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select coalesce(length(prog_data), 0) from programms "
                                 "where name_prog=?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

QString whyNotInstallable(const QSqlDatabase &db, const QString &name)
{
    return whyNotInstallable(name, KillByName::isPlainName(name) ? storedSize(db, name) : -1);
}

QString whyNotInstallable(const QString &name, qint64 size)
{
    // A name becomes a file name in the installation folder and the name of the processes
    // ended before the file is replaced: a program's name is a plain word, without a folder
    // or an extension.
    if (!KillByName::isPlainName(name))
        return QStringLiteral("нет программы с таким именем (имя программы — латинские буквы, "
                              "цифры и «_», без папки и расширения)");
    // A row without a file would leave the program empty.
    if (size == 0)
        return QStringLiteral("в строке нет файла");
    return QString();
}

} // namespace ProgramRows
