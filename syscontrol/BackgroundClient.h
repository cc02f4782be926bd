#pragma once

#include "db/DbClient.h"

#include <QList>

class QWidget;

// Runs a MariaDB client program without a time limit while the window goes on serving events:
// the dump or import of a whole server may take long, and a window that stops painting looks
// dead. The widgets in `locked` are disabled while it runs.
namespace BackgroundClient {

DbClient::Result run(const QList<QWidget *> &locked, const QString &mysqlPath,
                     const QString &name, const QString &host, const QString &user,
                     const QString &password, const QStringList &arguments,
                     const QString &inputFile, const QString &outputFile);

} // namespace BackgroundClient
