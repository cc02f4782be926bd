#include "Pinger.h"

#include "ConsoleQuery.h"
#include "platform/IcmpEcho.h"

#include <QtEndian>

Pinger::Pinger(const QByteArray &payload, QObject *parent) : QObject(parent), m_payload(payload) {}

void Pinger::ku(unsigned long address)
{
    const quint32 target = qFromBigEndian(quint32(address));
    emit rez(ConsoleQuery::echoLine(IcmpEcho::echo(target, m_payload, kTimeoutMs)));
}
