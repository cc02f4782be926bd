#pragma once

#include <QtGlobal>

// The key streams that mask the 736-byte transfer block (a 32-byte check value and records
// 1..11) in 23 blocks of 32 bytes. RS-232: k1 = SHA-256(nonce), k(j+1) = SHA-256(k(j)).
// UDP: b1 = SHA-256(N2 || K), b(j+1) = SHA-256(b(j) || K). Masking and unmasking are one XOR.
namespace BlockMask {

constexpr int kPlain = 736;
constexpr int kRecords = 704;

void serial(const quint8 *nonce32, quint8 *block736);
void network(const quint8 *nonce2, const quint8 *key32, quint8 *block736);

} // namespace BlockMask
