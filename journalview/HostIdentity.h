#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// How the log viewer names the computer it runs on: in its window title, and in the header of
// every log archive it writes (so a viewed archive names the computer that wrote it).
namespace HostIdentity {

// One network interface as the system lists it: its hardware address and its address entries,
// each with its broadcast address (null where the entry has none).
struct Interface
{
    struct Entry
    {
        QHostAddress ip;
        QHostAddress broadcast;
    };
    QString hardwareAddress;
    QList<Entry> entries;
};

// The system's interfaces, in the order the system lists them.
QList<Interface> systemInterfaces();

// "MAC=<hardware address>[IP=<a> IP=<b>]" for every interface with at least one entry that has a
// broadcast address, listing only such entries; blocks follow each other without a separator.
// Loopback and IPv6-only interfaces have no such entry and are left out.
QString interfaceText(const QList<Interface> &interfaces);

// "Zelkon-просмотр логов. Имя компьютера <host> <interface text>".
QString windowTitle(const QString &hostName, const QString &interfaceText);

} // namespace HostIdentity
