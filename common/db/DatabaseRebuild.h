#pragma once

#include "db/TableCarry.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class StatementCancel;

// The one rebuild of `zelkondb` over which rows are carried: dbinstall's upgrade and freshen's
// local set-up both run it, so that neither can leave out a step of it. Around it the event log's
// writers are held off (DbAccounts::holdLogger): `logger` is locked and its connections ended
// from before the first table is saved until the saved rows are back in the new database and
// `logger` is made anew, so that no row is written into the old table after it was saved, or
// into the new one before the saved rows are in. The programs keep their rows on disk meanwhile.
//
// Order: the run directory is begun (or an interrupted run taken up), the writers held, every
// carried table saved, the logins of the old `rvsusers` kept beside them; the old database is
// dropped; the new one built by the caller; the saved rows restored; what the caller carries
// besides the tables (lock states, the users' accounts) put back; `logger` made anew. Between
// the steps the sequence asks whether the program is to end (an end signal): before the drop it
// lets the writers go and ends with nothing changed; after it, it ends leaving the run to be
// taken up by the next start, never carrying it on.
class DatabaseRebuild
{
public:
    struct Plan
    {
        QString connection;       // root's connection; open on the server, reopened by the hooks
        QString user, password;   // root's, for a connection of the sequence's own
        QString loggerPassword;   // of the account made anew at the end
        QStringList tables;       // the carried tables in their order
        QStringList further;      // tables beyond them that hold rows (RebuildCheck::alsoCarried)
        bool saveOld = false;     // the old database is whole: its tables are saved and it drops
    };

    struct Hooks
    {
        // Before table k (1-based; 0 for a table beyond the order) is saved or restored.
        std::function<void(const QString &table, int k)> saving, restoring;
        // A table that could not be saved (the run stops before the drop) or restored (the run
        // goes on; the run directory keeps the rows): the caller tells the operator.
        std::function<void(const QString &table, int k, int code, const QString &why)> saveFailed,
            restoreFailed;
        // Every table saved: what else must outlive the old database is kept (false: the run
        // stops before the drop, the caller has told why).
        std::function<bool()> saved;
        // The stage says every table is saved, just before the last moment at which an end
        // leaves the old database as it was.
        std::function<void()> dropping;
        // The old database is dropped (the stage on disk says so first); false: reported.
        std::function<bool()> drop;
        // Without saveOld: whatever of an old database must go before the build (false: stop).
        std::function<bool()> dropUnsaved;
        // The new database: built (built == false) or, for a run taken up after it was built,
        // reopened; the connection is open on `zelkondb` afterwards. False: the caller stopped.
        std::function<bool(bool built)> build;
        // The carried rows are back: the lock states and the users' accounts.
        std::function<void()> restored;
        // Before and after `logger` is made anew (not made: the server's words in `error`).
        std::function<void()> remaking;
        std::function<void(bool made, const QString &error)> remade;
    };

    enum Outcome {
        Finished,          // built, restored, `logger` made anew: the caller verifies, then finish()
        StoppedBeforeDrop, // nothing changed; the writers are let go
        StoppedAfterDrop,  // the run directory holds the rows; the next start takes it up
    };

    DatabaseRebuild(TableCarry &carry, const Plan &plan, const Hooks &hooks);

    // Whether the program is to end, asked at each safe point; by default the end signals
    // (EndSignals), after the events that bring them are served.
    void setStopCheck(std::function<bool()> check) { m_stopWanted = std::move(check); }

    // `resumed`: the carry was taken up by TableCarry::resume() (an interrupted run).
    Outcome run(bool resumed);
    // Whether run() ended for an end signal, not for a failure.
    bool endedBySignal() const { return m_endedBySignal; }
    // Why it stopped, in the system's words (empty when a hook told the operator already).
    QString lastError() const { return m_error; }

    // After Finished and the caller's own checks: every saved file the run did not restore (one
    // the manifest does not name, or names with no rows) is kept beside the run directory and
    // named in *keptAside, never deleted; then the run directory goes. False with lastError().
    bool finish(QStringList *keptAside);

    // What a run that was stopped or killed left, as the next start finds it.
    struct Left
    {
        bool runDirectory = false;  // a run directory with its manifest is there
        bool damaged = false;       // its manifest cannot be read (lastError in `why`)
        bool dropped = false;       // the old database was dropped: the run must be finished
        TableCarry::Stage stage = TableCarry::Saving;
        QString why;
        QStringList logins;         // the users of the old database, as the run kept them
    };
    static Left left(const QString &runDir);
    // Whether the server's `logger` is locked (a hold that no run let go).
    static bool loggerLocked(const QSqlDatabase &admin);
    // Lets the writers go after a run that stopped before its drop; false with *error.
    static bool letWritersGo(const QSqlDatabase &admin, QString *error);
    // The users who cannot log in until the run is finished: every one kept, while `zelkondb`
    // is not there or not restored; else those whose account is missing.
    static QStringList shutOut(const QSqlDatabase &admin, const Left &left);
    // The box's words for an unfinished run found at a start; `held`: `logger` is locked.
    static QString unfinishedText(const QString &runDir, const QStringList &shutOut, bool held);
    // The box's words for a run stopped before its drop whose hold was let go; `runDirs`: the
    // run directories (of either program) that still hold saved copies.
    static QString releasedText(const QStringList &runDirs);
    // The box's words for the other program's run found after its drop (`program` finishes it).
    static QString othersText(const QString &runDir, const QString &program, bool held);
    // The box's words for a run directory that stopped before its drop, found beside a
    // `zelkondb` that is not there (`missing`) or not finished.
    static QString orphanText(const QString &runDir, const QString &program, bool missing);

    // The kept list of the old database's logins (a file of the run directory).
    static QString loginsFile() { return QStringLiteral("logins"); }

private:
    bool stopWanted();
    Outcome stopBeforeDrop();
    bool hold();
    bool keepLogins();

    TableCarry &m_carry;
    Plan m_plan;
    StatementCancel *m_cancel = nullptr; // while run() runs
    Hooks m_hooks;
    std::function<bool()> m_stopWanted;
    bool m_held = false;
    bool m_endedBySignal = false;
    QString m_error;
};
