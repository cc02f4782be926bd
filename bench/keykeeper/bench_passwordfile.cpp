// Time of a .kkp save and open (the CRC-32 over the 768-byte block and the file itself) and of a
// password change's work (two key derivations).
//
//     build/test/bench/keykeeper/bench_passwordfile
#include "ConsoleSecrets.h"
#include "CrcTables.h"
#include "PasswordBlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>

int main()
{
    CrcTables crc;
    crc.fill();
    PasswordBlock &block = PasswordBlock::instance();
    for (int i = 0; i < PasswordBlock::kSize; ++i)
        block.bytes()[i] = quint8(i * 13);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.kkp"));
    const int rounds = 2000;

    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r) {
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(block.fileBytes(crc));
        file.commit();
    }
    const double save = timer.nsecsElapsed() / 1e3 / rounds;

    timer.restart();
    int accepted = 0;
    for (int r = 0; r < rounds; ++r) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        accepted += block.fromFile(file.read(PasswordBlock::kFileSize), crc) ? 1 : 0;
    }
    const double open = timer.nsecsElapsed() / 1e3 / rounds;

    timer.restart();
    const int changes = 5;
    quint8 key[32];
    const quint8 codes[6] = {0x81, 0x82, 0x83, 0x01, 0x02, 0xA4};
    for (int r = 0; r < changes; ++r) {
        ConsoleSecrets::deriveKey(codes, 6, block.records[1].salt, key);
        ConsoleSecrets::deriveKey(codes, 6, block.records[1].salt, key);
    }
    const double change = timer.nsecsElapsed() / 1e6 / changes;

    std::printf(".kkp save (784 bytes, CRC-32, write, rename): %8.1f us\n", save);
    std::printf(".kkp open (read, CRC-32 check):               %8.1f us (%d of %d accepted)\n",
                open, accepted, rounds);
    std::printf("password change (two derivations):            %8.1f ms\n", change);
    return 0;
}
