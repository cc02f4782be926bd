#pragma once

#include "eventlog/LogRow.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QIODevice;
class QLockFile;

// The spool files of the event log in the user's own folder: what a program keeps on disk while
// its rows wait for the server (LogSpoolWriter appends them as they are handed over), and what it
// leaves when it ends with rows still waiting (save(): one file, written whole). A later program
// of the same installation (registry group and database) claims such files, writes their rows
// with their own keys and times, and removes each file once all its rows are in the log: rows the
// server has already taken (a program killed while it wrote them, an answer that was lost) are
// not written twice, because the server writes a key once.
//
// A file is a header, then frames each checked by its own SHA-256: the installation, rows, and
// the keys of rows of the file that need no writing any more. A file written whole is refused
// when any of it is wrong; a file that was being appended when its program died loses only a
// last write that never reached the disk whole: a last frame cut short, zeros after its last
// whole frame, or a last frame that runs into zeros from a block boundary to the end (a power
// cut); such a file is named with what was passed over. Each frame's head has a check of its
// own, so that a damaged length is never taken for a frame cut short; in files of the format
// before that check, a frame that runs past the end is refused whole. The
// rows of a refused file, or of a file that is not the user's own (another owner, a mode that
// lets others read or write it, not a plain file), are never written, neither in part nor
// whole: the file is left as it is and named once.
//
// Reading is bounded before it starts: a file above MaxFileBytes, or with more than MaxRows
// rows, is refused from its size or from a frame's count, before the rows are read.
class LogSpool
{
public:
    // No program writes a bigger file (LogSpoolWriter starts a new one before).
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
    // The most rows a program keeps in one file: every row that may wait, and the one that
    // counts those that gave way.
    static constexpr int MaxRows = 10001;
    // The largest frame: one row with the longest texts the server could still take.
    static constexpr int MaxFrameBytes = 32 * 1024 * 1024;
    // Rows go in frames of about this size.
    static constexpr int FrameBytes = 256 * 1024;

    // Whose a file is, as far as its header tells.
    enum class Source {
        Unknown,    // its header was not read
        SavedWhole, // a program's rows saved whole at its end (save())
        Appended,   // the file a program appended to while it ran: it did not end (a kill, a
                    // crash, a power cut)
    };

    // A file left alone, or taken without what a write that never ended left at its end, and
    // why, in the system's words.
    struct Problem
    {
        QString path;
        QString what;    // "файл повреждён", "файл принадлежит другому пользователю", ...
        QString details; // what exactly: the owner and mode found, the place of the damage
        Source source = Source::Unknown;
        bool taken = false; // its rows before the place named in `details` were taken
    };
    // Whose the file is, in the system's words (empty when unknown).
    static QString sourceText(Source source);

    LogSpool();
    // The files still claimed stay for the next program.
    ~LogSpool();
    LogSpool(const LogSpool &) = delete;
    LogSpool &operator=(const LogSpool &) = delete;

    // The folder of the files: "zelkon/eventlog" in the user's data folder
    // ($XDG_DATA_HOME, else ~/.local/share).
    static QString folder();
    // Makes the folder (the user's alone: mode 0700); false with the reason in *error.
    static bool makeFolder(QString *error);
    // A new file name of this program in the folder.
    static QString newPath();

    // Claims the files of the installation that are whole and the user's own, oldest first,
    // as long as their rows fit in `room` (the first one whatever its size), and returns their rows in order (a key that two files hold
    // comes once); each row's `spool` is its file's number for remove(). Files of other
    // installations, files another program holds, and the paths in `passOver` are passed over;
    // the files left alone, and those taken without a last write that never ended, are told in
    // *problems, each once in the program's life. *more says
    // whether files of the installation were left for want of room.
    QVector<LogRow> claim(const QString &group, const QString &database, int room,
                          const QSet<QString> &passOver, QVector<Problem> *problems, bool *more);
    // Every row of claimed file `file` is in the log (or was refused for good): the file goes.
    void remove(int file);
    // The rows of the installation's claimed files that were not written were saved again
    // elsewhere: those files go.
    void removeClaimed(const QString &group, const QString &database);
    // At an end that leaves them for the next program: the claimed files stay, their locks go.
    void releaseClaims();

    // Saves `rows` of the installation in a new file of the folder (more than MaxRows in more
    // files), written whole (under a temporary name, synced, renamed); the path in *path (the
    // paths, joined by ", "), else the reason in *error and no file.
    static bool save(const QString &group, const QString &database, const QVector<LogRow> &rows,
                     QString *path, QString *error);

    // The pieces of a file. header(): the installation, and either the count of the rows of a
    // file written whole or 0 for a file appended to while its program runs (`appended`).
    // rowFrames(): `rows`, in frames of about FrameBytes; a row that does not fit in a frame
    // (longer than any column takes) is left out, and *skipped counts it. settledFrame(): keys
    // of rows of the file that need no writing.
    static QByteArray header(const QString &group, const QString &database, bool appended,
                             int rows = 0);
    static QByteArray rowFrames(const QVector<LogRow> &rows, int *skipped = nullptr);
    static QByteArray settledFrame(const QVector<LogKey> &keys);

    // A whole file, and back. decode() refuses the whole input when any of it is wrong (*what
    // names the first fault); no row is given then. Files of the earlier format (no keys)
    // decode too: their rows get keys made from the file's checksum and their places in it.
    static QByteArray encode(const QString &group, const QString &database,
                             const QVector<LogRow> &rows);
    static bool decode(const QByteArray &bytes, QString *group, QString *database,
                       QVector<LogRow> *rows, QString *what);

    // Whether `time` is a date and time as the writer formats it ("yyyy-MM-dd hh:mm:ss"), on
    // the calendar alone: the zone of the program that reads it plays no part.
    static bool validTime(const QString &time);

private:
    struct Claimed
    {
        QString path;
        QString group;
        QString database;
        std::unique_ptr<QLockFile> lock; // null once removed
    };
    std::vector<Claimed> m_claimed; // a row's `spool` is its index
    QSet<QString> m_named;          // files already told, with what was found
};
