#include "BackgroundClient.h"

#include <QEventLoop>
#include <QThread>
#include <QWidget>

namespace BackgroundClient {

DbClient::Result run(const QList<QWidget *> &locked, const QString &mysqlPath,
                     const QString &name, const QString &host, const QString &user,
                     const QString &password, const QStringList &arguments,
                     const QString &inputFile, const QString &outputFile)
{
    DbClient::Result result;
    QThread *worker = QThread::create([&] {
        result = DbClient::run(mysqlPath, name, host, user, password, arguments, inputFile,
                               outputFile, -1);
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    for (QWidget *w : locked)
        w->setEnabled(false);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    for (QWidget *w : locked)
        w->setEnabled(true);
    return result;
}

} // namespace BackgroundClient
