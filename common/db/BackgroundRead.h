#pragma once

#include "db/BackgroundJob.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVector>

class WorkConnection;

// One read statement of periodic work (a reload, an update check) as a BackgroundJob: the window's
// thread never waits for the server. The outcome arrives through finished(), on the owner's
// thread; an owner that goes while a read still runs hears nothing.
class BackgroundRead : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundRead(WorkConnection *source, QObject *parent = nullptr);

    // Starts the statement with `values` bound in order; false while the last read still runs
    // (or there is no working connection to take the account from).
    bool start(const QString &sql, const QVariantList &values = {});
    bool isRunning() const { return m_job.isRunning(); }

signals:
    // `rows`: every row, the columns in the statement's order. On failure `errorText` holds the
    // server's and the driver's words.
    void finished(bool ok, const QVector<QVariantList> &rows, const QString &errorText);

private:
    BackgroundJob m_job;
};
