#include "db/DbClient.h"

#include "db/DbConnection.h"
#include "platform/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace DbClient {

QString program(const QString &mysqlPath, const QString &name)
{
    return QDir::cleanPath(mysqlPath + QStringLiteral("/bin/") + name);
}

QStringList connectionArguments(const QString &host, const QString &user)
{
    QStringList args{QStringLiteral("--no-defaults")};
    if (host == QLatin1String("localhost")) {
        args << QStringLiteral("--protocol=socket");
        const QString socket = DbConnection::unixSocket();
        if (!socket.isEmpty())
            args << QStringLiteral("--socket=") + socket;
    } else {
        args << QStringLiteral("--protocol=tcp") << QStringLiteral("--host=") + host
             << QStringLiteral("--port=%1").arg(DbConnection::port());
    }
    args << QStringLiteral("--user=") + user << QStringLiteral("--default-character-set=utf8mb4");
    return args;
}

namespace {
// Why `path` cannot be the client, or empty when it can be started.
QString unusableProgram(const QString &path)
{
    const QFileInfo program(path);
    if (!program.exists())
        return path + QStringLiteral(": программа не найдена");
    if (!program.isFile() || !program.isExecutable())
        return path + QStringLiteral(": программа не запускается");
    return QString();
}

Result finished(const QString &path, const ProcessResult &ran)
{
    Result result;
    if (!ran.started) {
        result.errorLine = path + QStringLiteral(": ") + ran.errorText;
        return result;
    }
    if (ran.timedOut) {
        result.errorLine = path + QStringLiteral(": did not finish in time");
        return result;
    }
    if (ran.crashed) {
        result.errorLine = path + QStringLiteral(": crashed");
        return result;
    }
    result.exitCode = ran.exitCode;
    result.ok = ran.exitCode == 0;
    // Reading statements from a file, the client echoes a failed statement between lines of
    // dashes before its "ERROR ..." line; the error line is what the operator needs.
    QString first;
    const QStringList lines = QString::fromUtf8(ran.standardError).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("ERROR"))) {
            result.errorLine = line;
            return result;
        }
        if (first.isEmpty() && !line.isEmpty() && !line.startsWith(QLatin1String("---")))
            first = line;
    }
    if (first.isEmpty() && !result.ok)
        first = path + QStringLiteral(": exit status %1").arg(ran.exitCode);
    result.errorLine = first;
    return result;
}
} // namespace

Result version(const QString &mysqlPath, const QString &name)
{
    const QString path = program(mysqlPath, name);
    Result result;
    result.errorLine = unusableProgram(path);
    if (!result.errorLine.isEmpty())
        return result;
    result = finished(
        path, ProcessRunner::run(
                  path, {QStringLiteral("--no-defaults"), QStringLiteral("--version")}, 30000));
    if (!result.ok && !result.errorLine.startsWith(path))
        result.errorLine = path + QStringLiteral(": ") + result.errorLine;
    return result;
}

Result run(const QString &mysqlPath, const QString &name, const QString &host, const QString &user,
           const QString &password, const QStringList &arguments, const QString &inputFile,
           const QString &outputFile, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MYSQL_PWD"), password);
    const QString path = program(mysqlPath, name);
    // Each missing thing is named: a client started on a missing input would report only its
    // own path.
    Result result;
    const QFileInfo input(inputFile);
    if (!inputFile.isEmpty() && (!input.exists() || input.isDir()))
        result.errorLine = inputFile + QStringLiteral(": входной файл не найден");
    else if (!inputFile.isEmpty() && !input.isReadable())
        result.errorLine = inputFile + QStringLiteral(": входной файл не читается");
    else if (!outputFile.isEmpty() && !QFileInfo(QFileInfo(outputFile).absolutePath()).isDir())
        result.errorLine = outputFile + QStringLiteral(": нет каталога для выходного файла");
    else
        result.errorLine = unusableProgram(path);
    if (!result.errorLine.isEmpty())
        return result;
    return finished(path,
                    ProcessRunner::run(path, connectionArguments(host, user) + arguments, timeoutMs,
                                       QString(), environment, inputFile, outputFile));
}

} // namespace DbClient
