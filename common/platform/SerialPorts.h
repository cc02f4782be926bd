#pragma once

#include <QString>

// "COMn" names the device in $ZELKON_COM<n> when set, else /dev/ttyS<n-1>. Other names are
// device paths already and pass unchanged.
namespace SerialPorts {
QString deviceFor(const QString &portName);
}
