// Time of one key derivation (40000 SHA-256 rounds over 48 bytes), as the on-screen keyboard
// runs it on Enter, beside the same chain in Python's hashlib.
//
//     build/test/bench/consolelink/bench_derivation
#include "ConsoleSecrets.h"

#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

int main()
{
    const quint8 codes[4] = {0x81, 0x87, 0xA4, 0x01};
    const quint8 salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    quint8 key[32];
    const int rounds = 10;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        ConsoleSecrets::deriveKey(codes, 4, salt, key);
    const double ours = timer.nsecsElapsed() / 1e6 / rounds;

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib,time\n"
                                 "b=bytes([0x81,0x87,0xa4,1]).ljust(32,b'\\0'); s=bytes(range(1,17))\n"
                                 "t=time.perf_counter()\n"
                                 "for r in range(%1):\n"
                                 "  k=b\n"
                                 "  for _ in range(40000): k=hashlib.sha256(k+s).digest()\n"
                                 "print((time.perf_counter()-t)*1000/%1)")
                      .arg(rounds)});
    python.waitForFinished(300000);
    const QByteArray reference = python.readAllStandardOutput().trimmed();

    std::printf("key derivation (40000 SHA-256 rounds): %8.2f ms\n", ours);
    std::printf("same chain in Python's hashlib:        %8.2f ms\n",
                reference.isEmpty() ? -1.0 : reference.toDouble());
    return 0;
}
