#include "InstanceProcesses.h"

#include "BuildPaths.h"

#include "platform/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

InstanceProcesses::InstanceProcesses(const QString &memoryKey, const QString &semaphoreKey)
    : m_memoryKey(memoryKey), m_semaphoreKey(semaphoreKey)
{
}

QString InstanceProcesses::tmp() const
{
    return m_dir.filePath(QStringLiteral("tmp"));
}

bool InstanceProcesses::setUp()
{
    if (!m_dir.isValid() || !QDir().mkpath(tmp()))
        return false;
    // The guards made in this process must look where the copies keep their lock.
    return qputenv("TMPDIR", tmp().toUtf8());
}

bool InstanceProcesses::start(QProcess &process, const QString &program,
                              const QStringList &arguments, const QString &registry,
                              const QString &workingDir) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp());
    env.insert(QStringLiteral("ZELKON_REGISTRY"), registry);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForStarted();
}

qint64 InstanceProcesses::lockHolder() const
{
    SingleInstance probe(m_memoryKey, m_semaphoreKey);
    QLockFile lock(probe.lockFilePath());
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return 0;
    return pid;
}

void InstanceProcesses::kill(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(10000);
}

void InstanceProcesses::secondStartRaisesTheFirst(StartupFixture &f, const QString &program,
                                                  const QStringList &arguments) const
{
    SingleInstance first(m_memoryKey, m_semaphoreKey);
    QVERIFY(first.tryBecomeFirst());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QProcess second;
    QVERIFY(start(second, program, arguments, f.registryPath(), f.location()));
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 255);
    QTRY_COMPARE(raised.size(), 1);
    QCOMPARE(f.logRows(), QStringList());
}

bool InstanceTestCase::start(QProcess &process, const QStringList &arguments)
{
    return copies.start(process, BuildPaths::built(m_program), arguments, f->registryPath(),
                        f->location());
}

void InstanceTestCase::secondStartRaises(const QStringList &arguments)
{
    copies.secondStartRaisesTheFirst(*f, BuildPaths::built(m_program), arguments);
}

void InstanceTestCase::initTestCase()
{
    StartupTestCase::initTestCase();
    QVERIFY(copies.setUp());
}
