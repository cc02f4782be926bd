#include "ConsoleSecrets.h"

#include "Cp866Field.h"

#include <QCryptographicHash>
#include <cstring>

namespace {

// Our own starting point; the console tools must all start from the same words.
ConsoleSecrets::GeneratorState generator = {
    {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu,
     0x5BE0CD19u, 0x428A2F98u, 0x71374491u, 0xB5C0FBCFu, 0xE9B5DBA5u, 0x3956C25Bu, 0x59F111F1u,
     0x923F82A4u, 0xAB1C5ED5u},
    0};

} // namespace

quint32 Gen_Next_Word()
{
    quint32 *x = generator.x;
    const quint8 n = quint8((generator.n + 1) & 15);
    generator.n = n;
    x[n] = x[(n + 1) & 15] + x[(n + 2) & 15];
    return x[n];
}

quint8 Gen_Next_Byte()
{
    return quint8(Gen_Next_Word() >> 24);
}

namespace ConsoleSecrets {

GeneratorState generatorState()
{
    return generator;
}

void setGeneratorState(const GeneratorState &state)
{
    generator = state;
    generator.n &= 15;
}

void wipe(void *data, size_t length)
{
    volatile quint8 *p = static_cast<volatile quint8 *>(data);
    while (length--)
        *p++ = 0;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        wipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void deriveKey(const quint8 *codes, int length, const quint8 *salt16, quint8 *key32)
{
    length = qBound(0, length, 32);
    quint8 b[48] = {};
    std::memcpy(b, codes, size_t(length));
    std::memcpy(b + 32, salt16, 16);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(b), 48);
    for (int round = 0; round < kDerivationRounds; ++round) {
        sha.reset();
        sha.addData(input);
        QByteArray digest = sha.result();
        std::memcpy(b, digest.constData(), 32);
        wipe(digest);
    }
    std::memcpy(key32, b, 32);
    wipe(b, sizeof b);
}

void maskConstant(quint8 *out8)
{
    // Kept as two halves so the eight bytes never stand together in the program file.
    const quint32 halves[2] = {0x5A4B3E71u, 0x2C9D4F06u};
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 4; ++i)
            out8[4 * h + i] = quint8(halves[h] >> (8 * i));
}

AdminListCheck parseAdminList(const QByteArray &datagram, bool zeroByte3, AdminList *list)
{
    if (datagram.size() < kAdminListSize)
        return AdminListCheck::Short;
    const auto *d = reinterpret_cast<const quint8 *>(datagram.constData());
    if (zeroByte3 && d[3] != 0)
        return AdminListCheck::WrongByte3;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(datagram.constData() + 38, kAdminListSize - 38),
        QCryptographicHash::Sha256);
    if (std::memcmp(digest.constData(), d + 6, 32) != 0)
        return AdminListCheck::BadDigest;
    std::memcpy(list->challenge, d + 38, 32);
    std::memcpy(list->nonce2, d + 70, 32);
    std::memcpy(list->salts[0], d + 102, 16);
    for (int k = 0; k < 11; ++k) {
        std::memcpy(list->salts[k + 1], d + 118 + 32 * k, 16);
        list->names[k] = CP866ToQStr(d + 134 + 32 * k, 16);
    }
    return AdminListCheck::Good;
}

} // namespace ConsoleSecrets
