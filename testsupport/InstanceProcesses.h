#pragma once

#include "StartupFixture.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Real copies of a program that meet through its single-instance guard with the program's own
// keys. The guard keeps its lock file and socket below TMPDIR: setUp() gives this process and
// every copy it starts a TMPDIR of the test's own, so copies of other tests never meet them.
//
//     InstanceProcesses copies(memoryKey, semaphoreKey);
//     QVERIFY(copies.setUp());                        // initTestCase
//     QProcess first;
//     copies.start(first, PROGRAM_BIN, {login, password}, f->registryPath(), f->location());
//     QTRY_COMPARE(copies.lockHolder(), first.processId());
class InstanceProcesses
{
public:
    InstanceProcesses(const QString &memoryKey, const QString &semaphoreKey);

    bool setUp();

    // Starts `program` with the test's TMPDIR, `registry` as $ZELKON_REGISTRY and `workingDir`
    // as its working directory; its output goes to the test's.
    bool start(QProcess &process, const QString &program, const QStringList &arguments,
               const QString &registry, const QString &workingDir) const;

    // The process that holds the guard's lock; 0 when none does.
    qint64 lockHolder() const;

    // This process takes the guard first; a copy started with `arguments` (a login that would
    // pass) then asks it to come forward, ends with -1 and writes nothing into `f`'s log.
    void secondStartRaisesTheFirst(StartupFixture &f, const QString &program,
                                   const QStringList &arguments) const;

    // Kills a copy outright (SIGKILL), as a crash would end it, and waits for its end.
    static void kill(QProcess &process);

private:
    QString tmp() const;

    QString m_memoryKey;
    QString m_semaphoreKey;
    QTemporaryDir m_dir;
};

// The test object of an instance test of a program that logs in: a start-up fixture for the
// whole program (StartupTestCase) and its copies, which start in the fixture's registry and
// installation folder. `program` is the program's path in the build (its BuildPaths name).
class InstanceTestCase : public StartupTestCase
{
    Q_OBJECT
protected:
    InstanceTestCase(const QString &tag, const QString &program, const QString &memoryKey,
                     const QString &semaphoreKey)
        : StartupTestCase(tag, StartupFixture::Zelkondb), copies(memoryKey, semaphoreKey),
          m_program(program)
    {
    }

    InstanceProcesses copies;

    bool start(QProcess &process, const QStringList &arguments);
    // InstanceProcesses::secondStartRaisesTheFirst with the program and these arguments.
    void secondStartRaises(const QStringList &arguments);

protected slots:
    void initTestCase();

private:
    QString m_program;
};
