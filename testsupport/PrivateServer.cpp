#include "PrivateServer.h"

#include "BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// The reading end of a pipe whose writing end this process alone holds (it is closed on exec):
// it reads end-of-file once this process is gone, however it ends. localdb's watcher waits on
// it, so a test killed by its watchdog takes its servers with it.
int ownerDescriptor()
{
    static const int fd = [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0 || ::fcntl(ends[0], F_SETFD, 0) != 0)
            return -1;
        return ends[0];
    }();
    return fd;
}

// Where a server's folder goes: the machine's memory file system where there is one. Every
// statement that changes a table's layout makes the server sync its files a dozen times, which
// costs nothing there and seconds per script of tables on a disk the tests beside keep busy
// (db/base.sql: 0.13 s against 1.4 s on an idle disk, 6 to 7 s on a busy one). Nothing of a
// test's server is kept beyond the test.
QString folderTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString name = QCoreApplication::applicationName() + QStringLiteral("-XXXXXX");
    if (memory.isDir() && memory.isWritable())
        return memory.filePath() + QLatin1Char('/') + name;
    return QDir(QDir::tempPath()).filePath(name);
}

} // namespace

PrivateServer::PrivateServer()
    : m_dir(folderTemplate()), m_folder(m_dir.filePath(QStringLiteral("server"))),
      m_port(freePort())
{
}

PrivateServer::~PrivateServer()
{
    if (m_dir.isValid() && m_port > 0)
        localdb(QStringLiteral("stop"), m_folder, m_port);
}

qint64 PrivateServer::pid() const
{
    QFile file(m_folder + QStringLiteral("/mysqld.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
    return ok && pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) ? pid : 0;
}

namespace {

// The state letter of /proc/<pid>/stat ('T' for stopped), 0 when it cannot be read.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

bool signalAndWait(qint64 pid, int signal, bool stopped, QString *error)
{
    if (pid <= 0 || ::kill(pid_t(pid), signal) != 0) {
        *error = QStringLiteral("no server process to signal");
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while ((processState(pid) == 'T') != stopped) {
        if (waited.elapsed() > 30000) {
            *error = QStringLiteral("the server process did not %1").arg(stopped ? "stop" : "go on");
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

} // namespace

bool PrivateServer::freeze(QString *error)
{
    return signalAndWait(pid(), SIGSTOP, true, error);
}

bool PrivateServer::thaw(QString *error)
{
    return signalAndWait(pid(), SIGCONT, false, error);
}

bool PrivateServer::bringBack(QString *error)
{
    if (pid() > 0)
        return processState(pid()) != 'T' || thaw(error);
    return start(error);
}

int PrivateServer::freePort()
{
    // A port the kernel hands out itself lies in its range for outgoing connections, and the
    // suite opens thousands of those while a server starts: one of them took the port between
    // the pick and the server's bind. Ports below that range are given only on request.
    int low = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int read = QString::fromLatin1(range.readAll()).simplified().section(' ', 0, 0)
                             .toInt(&ok);
        if (ok)
            low = read;
    }
    const int first = 20000;
    const int last = qMax(first + 1000, low) - 1;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int candidate = QRandomGenerator::global()->bounded(first, last + 1);
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(candidate)))
            return candidate;
    }
    return 0;
}

QList<qint64> PrivateServer::serverProcesses(const QString &folder)
{
    // localdb starts the server with --datadir=<folder>/data; an ended one that waits to be
    // reaped has no command line any more.
    const QByteArray wanted = "--datadir=" + QDir(folder).absoluteFilePath("data").toUtf8();
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().split('\0').contains(wanted))
            found << pid;
    }
    return found;
}

namespace {

// The processor time, in clock ticks, that `root` and every process below it have used, its
// ended children included (a process's own count holds those it has reaped).
qint64 treeTicks(qint64 root)
{
    QHash<qint64, qint64> parent, ticks;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int end = line.lastIndexOf(')');
        if (end < 0)
            continue;
        // From the state on: state, ppid, ..., utime (11), stime, cutime, cstime (14).
        const QList<QByteArray> fields = line.mid(end + 2).split(' ');
        if (fields.size() < 15)
            continue;
        parent.insert(pid, fields.at(1).toLongLong());
        ticks.insert(pid, fields.at(11).toLongLong() + fields.at(12).toLongLong() +
                              fields.at(13).toLongLong() + fields.at(14).toLongLong());
    }
    qint64 sum = 0;
    for (auto it = ticks.cbegin(); it != ticks.cend(); ++it) {
        qint64 up = it.key();
        for (int depth = 0; up > 1 && up != root && depth < 64; ++depth)
            up = parent.value(up, 0);
        if (up == root)
            sum += it.value();
    }
    return sum;
}

} // namespace

bool PrivateServer::finishes(QProcess &process, int idleMs)
{
    if (process.state() == QProcess::Starting)
        process.waitForStarted();
    const qint64 root = process.processId();
    qint64 mark = -1;
    QElapsedTimer idle;
    idle.start();
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(1000))
            break;
        const qint64 now = treeTicks(root);
        if (now != mark) {
            mark = now;
            idle.restart();
        } else if (idle.elapsed() > idleMs) {
            return false;
        }
    }
    return true;
}

PrivateServer::Outcome PrivateServer::localdb(const QString &command, const QString &folder,
                                              int port, const QMap<QString, QString> &extra)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELKON_DB_DIR"), folder);
    env.insert(QStringLiteral("ZELKON_DB_PORT"), QString::number(port));
    env.remove(QStringLiteral("ZELKON_DB_ROOT_PASSWORD"));
    env.remove(QStringLiteral("MYSQL_UNIX_PORT"));
    // Every server a test starts goes with the test.
    if (command == QLatin1String("start") && ownerDescriptor() >= 0)
        env.insert(QStringLiteral("ZELKON_DB_OWNER_FD"), QString::number(ownerDescriptor()));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"),
            {BuildPaths::source(QStringLiteral("scripts/localdb")), command});
    Outcome o;
    if (!finishes(p)) {
        p.kill();
        p.waitForFinished();
        o.err = QStringLiteral("localdb %1 did not finish, and did no work for two minutes")
                    .arg(command);
        return o;
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

namespace {

bool succeeded(const PrivateServer::Outcome &o, const QString &command, QString *error)
{
    if (o.exitCode == 0)
        return true;
    *error = QStringLiteral("localdb %1: %2").arg(command, o.err.trimmed());
    return false;
}

} // namespace

bool PrivateServer::start(QString *error)
{
    if (!m_dir.isValid() || m_port == 0) {
        *error = QStringLiteral("no temporary folder or free port for a private server");
        return false;
    }
    // A new folder is copied from the build tree's seed rather than initialised: the bootstrap
    // costs seconds of processor time, and most database tests start a server of their own.
    QMap<QString, QString> extra;
    if (qEnvironmentVariableIsEmpty("ZELKON_DB_SEED"))
        extra.insert(QStringLiteral("ZELKON_DB_SEED"), seedFolder());
    Outcome o = localdb(QStringLiteral("start"), m_folder, m_port, extra);
    // Another test's server may have taken the port since it was picked; a server that never
    // ran may move to another one (a restarted one keeps the port its clients were given).
    for (int again = 0; again < 3 && o.exitCode != 0 && !m_started &&
                        o.err.contains(QStringLiteral("is in use by another program"));
         ++again) {
        const int port = freePort();
        if (port == 0)
            break;
        m_port = port;
        o = localdb(QStringLiteral("start"), m_folder, m_port, extra);
    }
    const bool ok = succeeded(o, QStringLiteral("start"), error);
    m_started = m_started || ok;
    return ok;
}

QString PrivateServer::seedFolder()
{
    return QDir(BuildPaths::buildRoot()).filePath(QStringLiteral("localdb-seed"));
}

bool PrivateServer::stop(QString *error)
{
    return succeeded(localdb(QStringLiteral("stop"), m_folder, m_port), QStringLiteral("stop"),
                     error);
}

bool PrivateServer::use(QString *error)
{
    const Outcome o = localdb(QStringLiteral("env"), m_folder, m_port);
    if (!succeeded(o, QStringLiteral("env"), error))
        return false;
    // localdb quotes with printf %q; its values (a port, a password of letters and digits,
    // paths of this folder) need none, so a quoted one is refused rather than misread.
    static const QRegularExpression line(QStringLiteral("^export ([A-Z_]+)=([^'\"\\\\$ ]*)$"));
    int found = 0;
    for (const QString &text : o.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch()) {
            *error = QStringLiteral("localdb env: cannot read \"%1\"").arg(text);
            return false;
        }
        qputenv(m.captured(1).toLatin1().constData(), m.captured(2).toUtf8());
        ++found;
    }
    if (found == 0) {
        *error = QStringLiteral("localdb env printed nothing");
        return false;
    }
    return true;
}
