#pragma once

#include "platform/IcmpEcho.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

// What consoleview sends to a console and reads from its answers. Every reader holds each
// position and length against the bytes that arrived before it reads them.
namespace ConsoleQuery {

constexpr quint16 kConsolePort = 17476;
constexpr quint16 kSnmpPort = 161;
constexpr int kMaxStateText = 1536;

// "P" "S" D2 seq: the request for one piece of the state text.
QByteArray stateRequest(quint8 sequence);

// An answer "P" "S" D3 seq text for the given sequence byte; *text gets the piece up to a zero
// byte or the datagram's end, at most kMaxStateText bytes (empty: the state text has ended).
bool readStateAnswer(const QByteArray &datagram, quint8 sequence, QByteArray *text);

// The SNMPv2c GetRequest for sysDescr.0 with request-id r1 r2: 42 bytes with the default
// community "kestrel".
QByteArray sysDescrRequest(quint8 r1, quint8 r2, const QString &community);

// The sysDescr.0 value of an answer: the end of the OID followed by the OCTET STRING tag at a
// position from 30 to 39 (moved by as many bytes as the community is longer or shorter than
// "kestrel"), then the string's length and bytes. The string is cut at a zero byte. False when
// the datagram is no such answer or its string would run past its end.
bool readSysDescr(const QByteArray &datagram, QByteArray *value, const QString &community);

// The line that reports an echo: its reply with TTL and time, or the failure's error code.
QString echoLine(const IcmpEcho::Result &result);

} // namespace ConsoleQuery
