#pragma once

#include <QString>
#include <QStringList>

// One rebuild of `zelkondb` at a time on a server, whichever program runs it (dbinstall's
// installation or upgrade, freshen's local set-up), and a run is alive exactly while its program
// is: a named lock of the server, held on a connection of the run's own, which the server lets go
// when that connection ends, also when the program is killed. It is taken before anything else
// of the run (before `logger` is held, before an unfinished run is looked for), so that what a
// start finds in a run directory was left by a run that is over.
//
// Beside it each run directory holds a lock file that says who runs it: the program, the
// machine, the process, since when, and the server. A second start shows it; a lock file that is
// damaged, or was written on another machine or for another server, stops the run: its directory
// cannot be judged from here, and is named and kept as it is.
class RebuildLock
{
public:
    enum Result {
        Taken,  // the run may go on; the lock file of the own run directory says so
        Held,   // another run holds it: heldText() says who; nothing was changed
        Failed, // the lock could not be taken or a lock file refuses the run: lastError()
    };

    // `program`: the name the lock file gives ("dbinstall", "freshen").
    explicit RebuildLock(const QString &program);
    ~RebuildLock(); // release()

    // On the local server as `user` (root) with `password`. `runDirs`: the run directories of
    // this installation, the run's own first; its lock file is written there (the directory
    // made if needed; a disk without room leaves the run without it). The others' lock files are
    // only read.
    Result take(const QString &user, const QString &password, const QStringList &runDirs);
    // Lets the lock go and removes the own lock file (and the own run directory when nothing
    // else is left in it). Harmless when nothing is held.
    void release();
    bool held() const { return m_taken; }

    // After Held: who runs the rebuild, in the system's words, as a box says it.
    QString heldText() const { return m_heldText; }
    // After Failed: why.
    QString lastError() const { return m_error; }

    // The name of the lock and of the lock file in a run directory.
    static QString lockName();
    static QString fileName();

    // What a lock file holds; `ok` false when it is damaged (not the suite's lock file, cut, a
    // field missing).
    struct Note
    {
        bool ok = false;
        QString program, machine, since, server;
        qint64 pid = 0;
        qint64 connection = 0;
    };
    static Note read(const QString &path);

private:
    Result tryTake(const QString &user, const QString &password, const QStringList &runDirs);
    QString connectionName() const;
    QString serverIdentity();
    QString refusal(const QString &runDir, const QString &server) const;
    QString describeHolder(qint64 holder, const QStringList &runDirs, const QString &server);

    QString m_program;
    QString m_ownFile;
    bool m_taken = false;
    QString m_heldText;
    QString m_error;
};
