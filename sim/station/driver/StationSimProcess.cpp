#include "StationSimProcess.h"

#include "BuildPaths.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/resource.h>

namespace stationsim {

StationSimProcess::StationSimProcess()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

StationSimProcess::~StationSimProcess()
{
    stop();
}

QString StationSimProcess::program()
{
    return BuildPaths::built(QStringLiteral(STATIONSIM_PROGRAM));
}

bool StationSimProcess::writeScenario(const QByteArray &scenarioJson, QString &path)
{
    path = m_dir.filePath("scenario.json");
    QFile file(path);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(scenarioJson) != scenarioJson.size() || !file.flush()) {
        m_error = "cannot write the scenario file " + path;
        return false;
    }
    return true;
}

bool StationSimProcess::start(const QByteArray &scenarioJson, const QStringList &arguments,
                              int timeoutMs)
{
    QString path;
    if (!writeScenario(scenarioJson, path))
        return false;
    return startFile(path, arguments, timeoutMs);
}

bool StationSimProcess::load(const QByteArray &scenarioJson, int timeoutMs)
{
    if (m_process.state() != QProcess::Running)
        return start(scenarioJson, {}, timeoutMs);
    QString path;
    if (!writeScenario(scenarioJson, path))
        return false;
    // The simulator has read the file once it answers, so the next load may write it again.
    m_error.clear();
    return send("load " + path, timeoutMs);
}

bool StationSimProcess::startFile(const QString &scenarioPath, const QStringList &arguments,
                                  int timeoutMs)
{
    stop();
    m_out.clear();
    m_err.clear();
    m_readyLine.clear();
    m_error.clear();
    m_process.start(program(),
                    QStringList{"--quit-on-eof"} + arguments + QStringList{scenarioPath});
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = "stationsim did not start: " + m_process.errorString();
        return false;
    }
    // The simulated stations stand for other machines, which the load of this one does not
    // slow: a test at the suite's lower priority would hand it to the simulator, and beside a
    // busy loop per CPU the simulator then read some requests only after their period had
    // passed, so that stations answering every request were counted silent.
    if (::getpriority(PRIO_PROCESS, 0) > 0 &&
        ::setpriority(PRIO_PROCESS, id_t(m_process.processId()), 0) != 0)
        qWarning("stationsim keeps the test's lower priority: %s", std::strerror(errno));
    QString line;
    if (!readLine(line, timeoutMs))
        return false;
    if (!line.startsWith("ready")) {
        m_error = "stationsim said \"" + line + "\" instead of ready";
        return false;
    }
    m_readyLine = line;
    return true;
}

bool StationSimProcess::readLine(QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int end = m_out.indexOf('\n');
        if (end >= 0) {
            line = QString::fromUtf8(m_out.left(end));
            m_out.remove(0, end + 1);
            return true;
        }
        if (m_process.state() == QProcess::NotRunning) {
            m_out += m_process.readAllStandardOutput();
            if (m_out.contains('\n'))
                continue;
            m_error = QString("stationsim ended (exit code %1)").arg(m_process.exitCode());
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = "stationsim gave no answer in time";
            return false;
        }
        if (m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) ||
            m_process.bytesAvailable() > 0)
            m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
    }
}

QString StationSimProcess::command(const QString &line, int timeoutMs)
{
    if (m_process.state() != QProcess::Running) {
        m_error = "stationsim is not running";
        return QString();
    }
    m_process.write(line.toUtf8() + '\n');
    QString answer;
    if (!readLine(answer, timeoutMs))
        return QString();
    if (answer.startsWith("error"))
        m_error = answer;
    return answer;
}

bool StationSimProcess::send(const QString &line, int timeoutMs)
{
    return command(line, timeoutMs).startsWith("ok");
}

qint64 StationSimProcess::counter(const QString &address, const QString &name, int timeoutMs)
{
    const QString answer = command("stats " + address, timeoutMs);
    const QString key = name + '=';
    for (const QString &field : answer.split(' ')) {
        if (field.startsWith(key)) {
            bool ok = false;
            const qint64 v = field.mid(key.size()).toLongLong(&ok);
            return ok ? v : -1;
        }
    }
    return -1;
}

bool StationSimProcess::capture(const QString &address, QVector<Datagram> &datagrams, bool clear,
                                int timeoutMs)
{
    datagrams.clear();
    const QString answer = command("capture " + address + (clear ? " take" : ""), timeoutMs);
    // capture <who> <n> <ms>,<in|out>,<from>:<port>,<to>:<port>,<hex> ...
    const QStringList words = answer.split(' ', Qt::SkipEmptyParts);
    bool ok = words.size() >= 3 && words[0] == "capture";
    const int n = ok ? words[2].toInt(&ok) : 0;
    ok = ok && words.size() == 3 + n;
    auto endpoint = [&ok](const QString &text, QHostAddress &a, quint16 &port) {
        const int colon = text.lastIndexOf(':');
        bool portOk = false;
        port = quint16(text.mid(colon + 1).toUInt(&portOk));
        a = QHostAddress(text.left(colon));
        ok = ok && colon > 0 && portOk && !a.isNull();
    };
    for (int i = 3; ok && i < words.size(); ++i) {
        const QStringList fields = words[i].split(',');
        if (fields.size() != 5 || (fields[1] != "in" && fields[1] != "out")) {
            ok = false;
            break;
        }
        Datagram d;
        d.atMs = fields[0].toDouble(&ok);
        d.sent = fields[1] == "out";
        endpoint(fields[2], d.from, d.fromPort);
        endpoint(fields[3], d.to, d.toPort);
        d.octets = QByteArray::fromHex(fields[4].toLatin1());
        datagrams.append(d);
    }
    if (!ok) {
        datagrams.clear();
        if (!answer.startsWith("error"))
            m_error = "stationsim gave no capture line: " + answer.left(200);
        return false;
    }
    return true;
}

int StationSimProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return -1;
    m_process.write("quit\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
        return -1;
    }
    m_err += m_process.readAllStandardError();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString StationSimProcess::errorText()
{
    m_err += m_process.readAllStandardError();
    QString text = m_error;
    if (!m_err.isEmpty())
        text += (text.isEmpty() ? "" : "\n") + QString::fromUtf8(m_err).trimmed();
    return text;
}

} // namespace stationsim
