#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// Carries the rows of tables of `zelkondb` over a rebuild of the database: each table is saved by
// the server into a file of its database folder, kept in a run directory while the database is
// gone, and loaded back afterwards. The server writes and reads the files; the rows never pass
// through the program.
//
// The run directory (mode 0700, its files 0600: `rvsusers` carries password histories) holds the
// saved files and a manifest, rewritten whole at every step, with each table's saved row count
// (or "absent"), the columns its file holds and the stage the run has reached, closed by a line
// that counts the tables (a manifest that lost lines is refused as damaged). Rows go back into
// their columns by name: a release may add or reorder a table's columns. A saved file is deleted
// only after its table has been verified, so that an interrupted run, however often, loses no
// row: the next run reads the manifest and goes on from it.
class TableCarry
{
public:
    // The results of save() and restore() that are failures.
    enum Code {
        CountFailed = -1,  // the count failed (or the table is absent: absent() tells)
        ExportFailed = -2, // the export, or keeping its file, failed
        NoFile = -3,       // no saved file in the run directory
        MoveFailed = -4,   // the file did not arrive in the database's folder
        EmptyFailed = -5,  // emptying the table failed
        LoadFailed = -6,   // the load failed or did not give the saved rows; the table is as it was
    };

    // How far a run has come. Nothing may be dropped before Saved, and Dropped is recorded
    // before the drop is sent: from then on the saved files may be the only copy of the rows.
    enum Stage { Saving, Saved, Dropped, Restoring, Restored };

    // The carry-over order: the fourteen tables (freshen carries the first eight). A run may
    // carry further tables of the database beyond them (named by letters, digits and '_').
    static const QStringList &tables();
    static bool isTableName(const QString &name);

    // A column of a table as the server describes it: its name and its full type
    // (information_schema's column_type).
    struct Column
    {
        QString name;
        QString type;
    };
    using Columns = QVector<Column>;
    // The columns of `database`.`table` in their order; empty with *error when they cannot be
    // read (none for a table that does not exist).
    static Columns columnsOf(QSqlDatabase db, const QString &database, const QString &table,
                             QString *error);
    // Why rows saved with the columns `saved` cannot go into the columns `target` of `table`
    // by name without loss, in the system's words; empty when they can: every saved column is
    // there with the same type (a column the target adds takes its default).
    static QString misfit(const QString &table, const Columns &saved, const Columns &target);

    // `connectionName`: an open connection on `zelkondb` whose account may export and import
    // files; asked for at each use, so the caller may reconnect between calls. `dbPath`: the
    // database's folder on the server's disk. `runDir`: where the files live meanwhile.
    TableCarry(const QString &connectionName, const QString &dbPath, const QString &runDir);

    // Pause between tries of the count, the export and the emptying (the caller keeps its
    // window responsive there); 1000 ms by default.
    void setPause(int ms, std::function<void(int)> wait);
    // Whether a failed statement is to be tried no more (the program is ending): the save or
    // restore fails at once, as after its last try.
    void setGiveUp(std::function<bool()> giveUp) { m_giveUp = std::move(giveUp); }

    // A new run: makes the run directory, or takes over the one an interrupted run left whose
    // old database was not yet dropped (its files are replaced table by table as the saves go,
    // never deleted first). Refuses one whose manifest says the database was dropped: the caller
    // resumes it instead. False with lastError().
    bool begin();
    // An interrupted run: reads its manifest. False with lastError() when there is none or it
    // is damaged.
    bool resume();
    // Whether `runDir` holds the manifest of a run.
    static bool exists(const QString &runDir);

    // After begin(): the number of rows saved (0: the table is empty, no file), or CountFailed
    // or ExportFailed. The file is on the disk and in the manifest before a count is returned.
    int save(const QString &table);
    // After begin() or resume(): 0 when the saved rows are back in the table and counted (also
    // when an earlier run already did so), or NoFile, MoveFailed, EmptyFailed or LoadFailed.
    int restore(const QString &table);

    // Before the drop: the table is carried no more; its entry and saved file go.
    bool forget(const QString &table);

    // Records the stage in the manifest (on disk before this returns).
    bool setStage(Stage stage);
    Stage stage() const { return m_stage; }

    // The tables the manifest names beyond the carry-over order, in the order of their names.
    QStringList further() const;
    // Every table the manifest names: those of the carry-over order in its order, then further().
    QStringList named() const;

    // What the manifest says of a table.
    bool saved(const QString &table) const { return m_entries.contains(table); }
    bool absent(const QString &table) const;
    qint64 savedCount(const QString &table) const;
    bool restored(const QString &table) const;
    // The columns the table's saved file holds, in the file's order.
    Columns savedColumns(const QString &table) const;

    // A file of the caller's own in the run directory (its name not a table's), on the disk
    // before keep() returns and removed with the directory. False with lastError().
    bool keep(const QString &name, const QByteArray &data);
    bool kept(const QString &name, QByteArray *data);

    // Removes the run directory once every saved table has been restored and verified and it
    // holds no saved file that no restore takes up (notRestored()); false (and nothing removed)
    // otherwise. The directory goes in one step (renamed to runDir + ".ended" first, whose
    // remains a killed process leaves go with the next run).
    bool finish();
    // The saved files ("<table>.sql") in the run directory whose table the manifest does not
    // name, in the order of their names.
    QStringList unnamed() const;
    // The saved files in the run directory that no restore takes up: those unnamed(), and those
    // of tables the manifest names as empty or absent, in the order of their names.
    QStringList notRestored() const;

    // The reason of the last failure, in the system's words, naming the table.
    QString lastError() const { return m_error; }

    QString runDir() const { return m_runDir; }
    QString filePath(const QString &table) const;
    QString manifestPath() const;
    QString endedPath() const;

private:
    struct Entry
    {
        bool absent = false;
        qint64 count = 0;
        qint64 size = 0;
        QByteArray hash; // hex SHA-256 of the saved file
        bool restored = false;
        Columns columns; // of the saved file, in its order (none for an empty table)
    };

    QSqlDatabase db() const;
    bool fail(const QString &message);
    bool readManifest();
    bool writeManifest();
    bool writeWhole(const QString &path, const QByteArray &data) const;
    bool tryStatement(const QString &sql, bool pause, qint64 *count = nullptr);
    bool fileMatches(const QString &path, const Entry &e) const;
    // The saved files the manifest does not name (and, with `emptyToo`, those it names as
    // empty or absent).
    QStringList savedFiles(bool emptyToo) const;

    QString m_connection;
    QString m_dbPath;
    QString m_runDir;
    int m_pauseMs = 1000;
    std::function<void(int)> m_wait;
    std::function<bool()> m_giveUp;
    Stage m_stage = Saving;
    QMap<QString, Entry> m_entries;
    bool m_open = false; // begin() or resume() succeeded
    QString m_error;
};
