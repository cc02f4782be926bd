#pragma once

#include "db/BackgroundJob.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

class WorkConnection;

// The statements of one archive run, each on a connection and a thread of its own (BackgroundJob),
// so that the window answers while the server works, hangs or has gone: each takes the working
// connection's server, database and account when it starts. The outcome arrives through
// readDone() and removeDone(), on the owner's thread; an owner that goes first hears nothing.
class ArchiveRun : public QObject
{
    Q_OBJECT
public:
    enum Outcome {
        Done,
        Failed,  // the server said no, or never got the statement: nothing was changed
        Unknown, // the commit went out and its answer was lost: the rows may or may not be gone
    };
    struct Result
    {
        Outcome outcome = Failed;
        QByteArray archive; // read(): the whole archive file
        int rows = 0;       // read(): the rows archived; remove(): the rows deleted
        QString errorText;  // the server's and the driver's words, or the counts that differed
    };

    // `where` selects the run's period from `log_work` with `bounds` bound in order.
    ArchiveRun(WorkConnection *source, const QString &where, const QVariantList &bounds,
               QObject *parent = nullptr);

    // The period's rows, in an archive written by `hostName` with `interfaceText`. False while a
    // statement of the run still runs (or there is no working connection to take the account
    // from).
    bool read(const QString &hostName, const QString &interfaceText);
    // Deletes the period's rows in one transaction, committed only when it removed `archived`
    // rows. Never repeated: the run deletes once or not at all. `beforeCommit` runs on the
    // run's thread between the delete and its commit (tests cut the connection there).
    bool remove(int archived, const std::function<void()> &beforeCommit = {});

    bool isRunning() const { return m_job.isRunning(); }

signals:
    void readDone(const ArchiveRun::Result &result);
    void removeDone(const ArchiveRun::Result &result);

private:
    QString m_where;
    QVariantList m_bounds;
    BackgroundJob m_job;
};
