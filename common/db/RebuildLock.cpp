#include "db/RebuildLock.h"

#include "db/DbConnection.h"
#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace {
const QByteArray Head = QByteArrayLiteral("zelkon rebuild lock 1");
// A lock file is a few short lines; anything larger is not one.
const qint64 MostBytes = 4096;

QString machine()
{
    return QSysInfo::machineHostName();
}
} // namespace

QString RebuildLock::lockName()
{
    return QStringLiteral("zelkondb rebuild");
}

QString RebuildLock::fileName()
{
    return QStringLiteral("lock");
}

RebuildLock::RebuildLock(const QString &program) : m_program(program) {}

RebuildLock::~RebuildLock()
{
    release();
}

QString RebuildLock::connectionName() const
{
    return QStringLiteral("rebuild-lock-") + m_program;
}

RebuildLock::Note RebuildLock::read(const QString &path)
{
    Note note;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MostBytes)
        return note;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The head, six fields, "end" and the empty rest after the last line break.
    if (lines.size() != 9 || lines.first() != Head || lines.at(7) != "end" ||
        !lines.at(8).isEmpty())
        return note;
    QMap<QByteArray, QString> fields;
    for (int i = 1; i < 7; ++i) {
        const int space = lines.at(i).indexOf(' ');
        if (space <= 0)
            return note;
        fields.insert(lines.at(i).left(space), QString::fromUtf8(lines.at(i).mid(space + 1)));
    }
    bool pidOk = false, connectionOk = false;
    note.program = fields.value("program");
    note.machine = fields.value("machine");
    note.since = fields.value("since");
    note.server = fields.value("server");
    note.pid = fields.value("pid").toLongLong(&pidOk);
    note.connection = fields.value("connection").toLongLong(&connectionOk);
    note.ok = fields.size() == 6 && pidOk && connectionOk && !note.program.isEmpty() &&
              !note.machine.isEmpty() && !note.server.isEmpty() && !note.since.isEmpty();
    return note;
}

QString RebuildLock::serverIdentity()
{
    QSqlQuery q(QSqlDatabase::database(connectionName(), false));
    if (!q.exec(QStringLiteral("select @@hostname, @@datadir")) || !q.next())
        return QString();
    return q.value(0).toString() + QLatin1Char(':') + QDir::cleanPath(q.value(1).toString());
}

QString RebuildLock::refusal(const QString &runDir, const QString &server) const
{
    const QString path = QDir(runDir).filePath(fileName());
    if (!QFileInfo::exists(path))
        return QString();
    const Note note = read(path);
    const QString keep = QStringLiteral(" Каталог оставлен как есть; если его строки не нужны, "
                                        "перенесите его и запустите программу снова.");
    if (!note.ok)
        return QStringLiteral("Файл блокировки %1 повреждён: чей это каталог переноса, не "
                              "известно, и он не продолжается.")
                   .arg(path) +
               keep;
    if (note.machine != machine())
        return QStringLiteral("Каталог переноса %1 ведёт %2 на компьютере %3, а не на этом: "
                              "отсюда он не продолжается.")
                   .arg(runDir, note.program, note.machine) +
               keep;
    if (note.server != server)
        return QStringLiteral("Каталог переноса %1 ведёт %2 для другого сервера БД (%3): с этим "
                              "сервером он не продолжается.")
                   .arg(runDir, note.program, note.server) +
               keep;
    return QString();
}

QString RebuildLock::describeHolder(qint64 holder, const QStringList &runDirs,
                                    const QString &server)
{
    const QString tail = QStringLiteral(" БД zelkondb не изменена; дождитесь конца той работы и "
                                        "запустите программу снова.");
    for (const QString &dir : runDirs) {
        const Note note = read(QDir(dir).filePath(fileName()));
        if (note.ok && note.connection == holder && note.server == server)
            return QStringLiteral("БД zelkondb сейчас перестраивает %1 на компьютере %2 "
                                  "(процесс %3, с %4).")
                       .arg(note.program, note.machine, QString::number(note.pid), note.since) +
                   tail;
    }
    // A run of another installation of this server, or one that has not written its file yet.
    QString host;
    QSqlQuery q(QSqlDatabase::database(connectionName(), false));
    q.prepare(QStringLiteral("select host from information_schema.processlist where id = ?"));
    q.addBindValue(holder);
    if (q.exec() && q.next())
        host = q.value(0).toString();
    return QStringLiteral("БД zelkondb сейчас перестраивает другая программа (соединение %1%2).")
               .arg(QString::number(holder),
                    host.isEmpty() ? QString() : QStringLiteral(" с ") + host) +
           tail;
}

RebuildLock::Result RebuildLock::take(const QString &user, const QString &password,
                                      const QStringList &runDirs)
{
    release();
    m_error.clear();
    m_heldText.clear();
    const Result result = tryTake(user, password, runDirs);
    if (result != Taken)
        release();
    return result;
}

RebuildLock::Result RebuildLock::tryTake(const QString &user, const QString &password,
                                         const QStringList &runDirs)
{
    qint64 own = 0;
    {
        QSqlDatabase db = DbConnection::open(connectionName(), QStringLiteral("localhost"),
                                             QString(), user, password);
        if (!db.isOpen()) {
            m_error = db.lastError().text();
            return Failed;
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select get_lock(?, 0), connection_id()"));
        q.addBindValue(lockName());
        if (!q.exec() || !q.next() || q.value(0).isNull()) {
            m_error = QStringLiteral("Блокировка перестройки БД не получена: ") +
                      q.lastError().text();
            return Failed;
        }
        m_taken = q.value(0).toInt() == 1;
        own = q.value(1).toLongLong();
        // The server ends an idle connection after its wait_timeout, and with it the lock: a
        // run may wait on its operator for longer.
        if (m_taken)
            q.exec(QStringLiteral("set session wait_timeout = 31536000"));
    }
    const QString server = serverIdentity();
    if (!m_taken) {
        qint64 holder = 0;
        {
            QSqlQuery q(QSqlDatabase::database(connectionName(), false));
            q.prepare(QStringLiteral("select is_used_lock(?)"));
            q.addBindValue(lockName());
            if (q.exec() && q.next())
                holder = q.value(0).toLongLong();
        }
        m_heldText = describeHolder(holder, runDirs, server);
        return Held;
    }
    if (server.isEmpty()) {
        m_error = QStringLiteral("Сервер БД не назвал себя");
        return Failed;
    }
    for (const QString &dir : runDirs) {
        m_error = refusal(dir, server);
        if (!m_error.isEmpty())
            return Failed;
    }
    if (runDirs.isEmpty())
        return Taken;
    const QString ownDir = runDirs.first();
    const QString path = QDir(ownDir).filePath(fileName());
    const QByteArray text = Head + "\nprogram " + m_program.toUtf8() + "\nmachine " +
                            machine().toUtf8() + "\npid " +
                            QByteArray::number(QCoreApplication::applicationPid()) +
                            "\nsince " +
                            QDateTime::currentDateTime()
                                .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                .toUtf8() +
                            "\nserver " + server.toUtf8() + "\nconnection " +
                            QByteArray::number(own) + "\nend\n";
    // The server's lock is what keeps a second run out; the file only names this one. On a disk
    // with no room left the run goes on without it, and the check of the room stops it.
    const bool existed = QDir(ownDir).exists();
    const bool made = existed || QDir().mkpath(ownDir);
    if (made)
        QFile::setPermissions(ownDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    if (made && AtomicFile::write(path, text, 0600) == AtomicFile::Written) {
        m_ownFile = path;
    } else {
        QFile::remove(path);
        if (!existed)
            QDir().rmdir(ownDir);
    }
    return Taken;
}

void RebuildLock::release()
{
    if (!m_ownFile.isEmpty()) {
        // Only a file this run wrote; the directory only when the run left nothing in it.
        QFile::remove(m_ownFile);
        QDir().rmdir(QFileInfo(m_ownFile).path());
        m_ownFile.clear();
    }
    if (!QSqlDatabase::contains(connectionName()))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        if (m_taken && db.isOpen()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select release_lock(?)"));
            q.addBindValue(lockName());
            q.exec();
        }
        db.close();
    }
    m_taken = false;
    QSqlDatabase::removeDatabase(connectionName());
}
