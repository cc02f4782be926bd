#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class CrcTables;

// One user of the console as its password block holds it: the key derived from the password,
// the salt it was derived with, and the name in code page 866.
struct PasswordRecord
{
    quint8 key[32];
    quint8 salt[16];
    quint8 name[16];

    bool hasPassword() const;
    bool hasName() const;
};
static_assert(sizeof(PasswordRecord) == 64, "a record is 64 bytes");

// The console's twelve users: record 0 is MASTER (only carried between files and the block),
// 1..11 the administrators. One block per process, all zero at start; the window wipes it when
// it goes.
struct PasswordBlock
{
    static constexpr int kRecords = 12;
    static constexpr int kSize = 768;
    static constexpr int kFileSize = 784;

    PasswordRecord records[kRecords];

    static PasswordBlock &instance();

    quint8 *bytes() { return reinterpret_cast<quint8 *>(records); }
    const quint8 *bytes() const { return reinterpret_cast<const quint8 *>(records); }
    void wipe();

    // Name codec: at most 16 characters, through "IBM 866" (what it cannot hold becomes its
    // replacement), copied up to the first zero byte and zero-filled.
    static void encodeName(const QString &text, quint8 *field16);
    static QString decodeName(const quint8 *field16);

    // The .kkp file: "keykeeper" and three zero bytes, the CRC-32 of the block (little-endian),
    // the block.
    QByteArray fileBytes(const CrcTables &crc) const;
    // Takes the block from a file's bytes (beyond 784 ignored); false, block unchanged, when it
    // is short, has another magic or a wrong checksum.
    bool fromFile(const QByteArray &file, const CrcTables &crc);
};
static_assert(sizeof(PasswordBlock) == PasswordBlock::kSize, "a block is 768 bytes");
