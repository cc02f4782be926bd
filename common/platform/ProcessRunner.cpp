#include "platform/ProcessRunner.h"

#include <QElapsedTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

void GroupProcess::setupChildProcess()
{
    ::setpgid(0, 0);
}

void GroupProcess::killGroup()
{
    const qint64 pid = processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    kill();
}

namespace ProcessRunner {

ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs,
                  const QString &workingDirectory, const QProcessEnvironment &environment,
                  const QString &inputFile, const QString &outputFile)
{
    ProcessResult result;
    GroupProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(qMax(timeoutMs, 5000))) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        result.timedOut = process.state() != QProcess::NotRunning;
        process.killGroup();
        process.waitForFinished(5000);
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    result.crashed = process.exitStatus() == QProcess::CrashExit && !result.timedOut;
    result.exitCode = process.exitCode();
    return result;
}

bool startDetached(const QString &program, const QStringList &arguments,
                   const QString &workingDirectory, qint64 *pid)
{
    return QProcess::startDetached(program, arguments, workingDirectory, pid);
}

QStringList splitTemplate(const QString &commandTemplate,
                          const QMap<QString, QString> &substitutions)
{
    QStringList parts = QProcess::splitCommand(commandTemplate);
    for (QString &part : parts) {
        // Substitute from one pass over the original text, so a value that itself contains a
        // placeholder is not substituted again.
        QString out;
        int i = 0;
        while (i < part.size()) {
            bool replaced = false;
            for (auto it = substitutions.cbegin(); it != substitutions.cend(); ++it) {
                if (!it.key().isEmpty() && part.midRef(i).startsWith(it.key())) {
                    out += it.value();
                    i += it.key().size();
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                out += part.at(i++);
        }
        part = out;
    }
    return parts;
}

} // namespace ProcessRunner
