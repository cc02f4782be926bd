#include "platform/ServiceScript.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>

namespace ServiceScript {

QByteArray text(const QStringList &steps)
{
    QByteArray out("#!/bin/sh\n");
    for (const QString &step : steps)
        out += step.toUtf8() + '\n';
    // sh reads the script as it goes, so the file may go while its last line runs.
    out += "rm -f -- \"$0\"\n";
    return out;
}

Result run(const QString &path, const QStringList &steps, const QMap<QString, QString> &values,
           int timeoutMs, const QString &workingDirectory)
{
    Result result;
    const QByteArray bytes = text(steps);
    // Written whole or not at all: a half-written script never runs.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        result.errorText = file.errorString();
        return result;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        result.stage = Result::WriteFailed;
        result.errorText = file.errorString();
        file.cancelWriting();
        return result;
    }
    result.stage = Result::Ran;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        environment.insert(it.key(), it.value());
    const QString folder =
        workingDirectory.isEmpty() ? QFileInfo(path).absolutePath() : workingDirectory;
    result.process = ProcessRunner::run(QStringLiteral("/bin/sh"), {path}, timeoutMs, folder,
                                        environment);
    if (QFileInfo::exists(path))
        QFile::remove(path);
    return result;
}

} // namespace ServiceScript
