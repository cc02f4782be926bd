#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QWidget;

// Keeps a second copy of a program from running. The keys are those the programs have always
// used ("Zelkon/netwatch/RunSharedMemory", "Zelkon/netwatch/RunSemaphore"): a file named from
// the first, locked by the kernel for as long as the running copy lives (flock), marks it, and a
// local server named from the second lets a later copy ask the first to come forward. The lock
// dies with its process whatever ends it, so a file a killed copy left is never taken for a live
// copy (not even when a later process gets the killed one's number); every end that runs code
// removes both files (removeMarks()).
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    SingleInstance(const QString &memoryKey, const QString &semaphoreKey,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // True for the first copy; it then listens for later copies.
    bool tryBecomeFirst();

    // A later copy asks the first to raise its window; true when the first answered.
    bool askFirstToRaise(int timeoutMs = 2000);

    // Restores a minimised window and brings it forward.
    static void raiseWindow(QWidget *window);

    QString lockFilePath() const { return m_lockPath; }

    // The files of the first copy of this process go (its lock file and its server's socket).
    // Only unlink(): the end's thread calls it while the process ends (EndSignals).
    static void removeMarks();

signals:
    void raiseRequested();

private:
    QString m_lockPath;
    QString m_serverName;
    int m_lockFd = -1; // held while this is the first copy
    QLocalServer *m_server = nullptr;
};
