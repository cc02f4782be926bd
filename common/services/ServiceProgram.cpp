#include "services/ServiceProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>

ServiceProgram::ServiceProgram(const PrototipeMenuItem &item, const QString &workingDirectory)
    : m_item(item), m_workingDirectory(workingDirectory)
{
}

void ServiceProgram::substitute(const QString &placeholder, const QString &value)
{
    m_substitutions.insert(placeholder, value);
}

QStringList ServiceProgram::arguments() const
{
    return ProcessRunner::splitTemplate(m_item.Get_Command(), m_substitutions);
}

QString ServiceProgram::fileName(const QString &itemFileName)
{
    // Names come from station types made on Windows, so both separators count.
    QString name = itemFileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("program");
    return name;
}

ServiceProgram::Outcome ServiceProgram::run() const
{
    Outcome outcome;
    outcome.arguments = arguments();

    // A folder of its own (mode 0700) keeps other users from replacing the program between its
    // writing and its start, and keeps it from overwriting a file of the installation.
    // QDir::tempPath() is empty when $TMPDIR names no folder; the program must then not land
    // in the root folder.
    const QString base = QDir::tempPath();
    std::unique_ptr<QTemporaryDir> made;
    if (!base.isEmpty() && QFileInfo(base).isDir())
        made.reset(new QTemporaryDir(base + QStringLiteral("/zelkon-service-XXXXXX")));
    if (!made || !made->isValid()) {
        // The same words the item uses when its file cannot be opened.
        QMessageBox::warning(nullptr, QStringLiteral("Запись данных в файл"),
                             QStringLiteral("Ошибка открытия файла"), QMessageBox::Ok);
        return outcome;
    }
    QTemporaryDir &folder = *made;
    outcome.programPath = folder.filePath(fileName(m_item.Get_File_Name()));
    outcome.written = m_item.Save_Program(outcome.programPath);
    if (outcome.written)
        outcome.process = ProcessRunner::run(outcome.programPath, outcome.arguments, m_timeoutMs,
                                             m_workingDirectory);
    outcome.removed = folder.remove();
    return outcome;
}
