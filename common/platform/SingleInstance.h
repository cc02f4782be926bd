#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QWidget;

// Keeps a second copy of a program from running. The keys are those the programs have always
// used ("Zelkon/netwatch/RunSharedMemory", "Zelkon/netwatch/RunSemaphore"): a lock file named
// from the first marks the running copy (a lock left by a killed copy is taken over), a local
// server named from the second lets a later copy ask the first to come forward.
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

signals:
    void raiseRequested();

private:
    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
