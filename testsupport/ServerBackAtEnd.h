#pragma once

#include "PrivateServer.h"

#include <QString>
#include <QtGlobal>

// Gives a case's private server back as the next case needs it when the case ends, whatever its
// outcome: thawed if it was frozen (SIGSTOP), started again if it was stopped or killed. A case
// that failed half way between stopping a server and starting it again otherwise left every
// later case of its test waiting on a server that was not there.
struct ServerBackAtEnd
{
    PrivateServer *server;
    ~ServerBackAtEnd()
    {
        QString error;
        if (server->pid() != 0) {
            if (!server->thaw(&error))
                qWarning("%s", qPrintable(error));
        } else if (!server->start(&error)) {
            qWarning("%s", qPrintable(error));
        }
    }
};
