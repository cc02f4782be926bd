#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the suite's helper programs. A program is always given as a path plus an argument list;
// nothing is ever handed to a shell, so blanks, quotes, ';', '$()' and line feeds in an
// argument reach the program unchanged.
struct ProcessResult
{
    bool started = false;
    bool timedOut = false;    // killed at its time-out
    bool crashed = false;     // ended by a signal
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;        // why it did not start, or empty
};

// A QProcess whose child leads a process group of its own, so that a time-out ends the program
// together with everything it started.
class GroupProcess : public QProcess
{
    Q_OBJECT
public:
    using QProcess::QProcess;
    // Sends SIGKILL to the whole group of the running child.
    void killGroup();

protected:
    void setupChildProcess() override;
};

namespace ProcessRunner {

// Starts the program, waits at most timeoutMs (negative: no limit), kills it (with its process
// group) when the time runs out, and reports how it ended. A non-empty inputFile becomes its
// standard input, a non-empty outputFile takes its standard output (created or truncated).
ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs,
                  const QString &workingDirectory = QString(),
                  const QProcessEnvironment &environment = QProcessEnvironment(),
                  const QString &inputFile = QString(), const QString &outputFile = QString());

// Starts the program detached; the caller neither waits nor reads anything back.
bool startDetached(const QString &program, const QStringList &arguments,
                   const QString &workingDirectory = QString(), qint64 *pid = nullptr);

// Splits a command template at blanks (double quotes group) and then substitutes each
// placeholder inside the arguments, so a substituted value never becomes two arguments.
QStringList splitTemplate(const QString &commandTemplate,
                          const QMap<QString, QString> &substitutions);

} // namespace ProcessRunner
