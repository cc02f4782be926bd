#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What consolesetup and keykeeper share of the console's secrets: the process-wide word
// generator, the key derivation of a typed password, the telephone-exchange password mask and
// the administrator list answer (F9).

// The additive generator: 16 words and an index, never reseeded. Every pointer event of the
// on-screen keyboard and every masking step advances it.
quint32 Gen_Next_Word();
quint8 Gen_Next_Byte();

namespace ConsoleSecrets {

// The generator's whole state, so a caller can keep and put back a point of its sequence.
struct GeneratorState
{
    quint32 x[16];
    quint8 n;
};
GeneratorState generatorState();
void setGeneratorState(const GeneratorState &state);

constexpr int kDerivationRounds = 40000;

// The user's 32-byte key: B = codes zero-padded to 32 bytes + salt (16); 40000 times
// B[0..31] := SHA-256(B). `length` is 1..32 (longer is cut). Wipes its working copy.
void deriveKey(const quint8 *codes, int length, const quint8 *salt16, quint8 *key32);

// Overwrites a secret so the compiler cannot drop the writes.
void wipe(void *data, size_t length);
void wipe(QByteArray &bytes);

// The 8 bytes that bind the telephone-exchange password mask to this program; the console must
// use the same bytes to unmask.
void maskConstant(quint8 *out8);

// The administrator list answer, checked. `datagram` is the whole "PS" F9 datagram.
struct AdminList
{
    quint8 challenge[32];
    quint8 nonce2[32];
    quint8 salts[12][16];     // 0 = MASTER, then administrators 1..11
    QString names[11];        // administrators 1..11; empty = none
};
constexpr int kAdminListSize = 470;
enum class AdminListCheck { Good, Short, WrongByte3, BadDigest };
// `zeroByte3`: keykeeper accepts only answers whose byte 3 is 0.
AdminListCheck parseAdminList(const QByteArray &datagram, bool zeroByte3, AdminList *list);

} // namespace ConsoleSecrets
