#include "BlockMask.h"

#include "ConsoleSecrets.h"

#include <QCryptographicHash>
#include <cstring>

namespace {

// Hashes `state` (32 or 64 bytes) into its first 32 bytes and XORs them onto each block.
void stream(quint8 *state, int stateLength, quint8 *block736)
{
    for (int j = 0; j < BlockMask::kPlain / 32; ++j) {
        QByteArray digest = QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char *>(state), stateLength),
            QCryptographicHash::Sha256);
        std::memcpy(state, digest.constData(), 32);
        ConsoleSecrets::wipe(digest);
        for (int i = 0; i < 32; ++i)
            block736[32 * j + i] ^= state[i];
    }
}

} // namespace

void BlockMask::serial(const quint8 *nonce32, quint8 *block736)
{
    quint8 state[32];
    std::memcpy(state, nonce32, 32);
    stream(state, 32, block736);
    ConsoleSecrets::wipe(state, sizeof state);
}

void BlockMask::network(const quint8 *nonce2, const quint8 *key32, quint8 *block736)
{
    quint8 state[64];
    std::memcpy(state, nonce2, 32);
    std::memcpy(state + 32, key32, 32);
    stream(state, 64, block736);
    ConsoleSecrets::wipe(state, sizeof state);
}
