#pragma once

#include "eventlog/LogRow.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QLockFile;

// The event-log rows that still waited for the server when a program of the suite ended, kept in
// the user's own folder until the next program of the same installation starts and writes them.
//
// A program that ends saves what waits in a new file of its own (mode 0600, written whole under
// a temporary name and renamed), one file per installation (registry group and database). The
// first event-log writer of an installation in a later program takes the files of that
// installation, oldest first, and holds a lock on each while its rows are written: once every row
// of a file is in the log, the file goes. A program that ends before then saves those rows again
// with its own, and the files it took go.
//
// A file that is damaged or not the user's own (another owner, a mode that lets others read or
// write it, not a plain file) is never written, neither in part nor whole: it is left as it is
// and named, for the operator to look at.
class LogSpool
{
public:
    // The largest file read (a full queue of long rows is far smaller).
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;

    // A file left alone, and why, in the system's words.
    struct Problem
    {
        QString path;
        QString what;    // "файл повреждён", "файл принадлежит другому пользователю", ...
        QString details; // what exactly: the owner and mode found, the place of the damage
    };

    LogSpool();
    // The files still taken stay for the next program.
    ~LogSpool();
    LogSpool(const LogSpool &) = delete;
    LogSpool &operator=(const LogSpool &) = delete;

    // The folder of the files: "zelkon/eventlog" in the user's data folder
    // ($XDG_DATA_HOME, else ~/.local/share).
    static QString folder();

    // Takes the files of the installation that are whole and the user's own, oldest first, and
    // returns their rows in order; each row's `spool` is its file's number for finished().
    // Files of other installations and files another program has taken are passed over; the
    // files left alone are told in *problems.
    QVector<LogRow> take(const QString &group, const QString &database,
                         QVector<Problem> *problems);
    // Every row of taken file `file` is in the log (or was refused for good): the file goes.
    void finished(int file);
    // The rows of the installation's taken files that were not finished were saved again
    // elsewhere: those files go.
    void finishAll(const QString &group, const QString &database);

    // Saves `rows` of the installation in a new file of the folder; its path in *path, else
    // the reason in *error.
    static bool save(const QString &group, const QString &database, const QVector<LogRow> &rows,
                     QString *path, QString *error);

    // The bytes of a file, and back. decode() refuses the whole input when any of it is wrong
    // (*what names the first fault); no row is given then.
    static QByteArray encode(const QString &group, const QString &database,
                             const QVector<LogRow> &rows);
    static bool decode(const QByteArray &bytes, QString *group, QString *database,
                       QVector<LogRow> *rows, QString *what);

private:
    struct Taken
    {
        QString path;
        QString group;
        QString database;
        std::unique_ptr<QLockFile> lock; // null once finished
    };
    std::vector<Taken> m_taken; // a row's `spool` is its index
};
