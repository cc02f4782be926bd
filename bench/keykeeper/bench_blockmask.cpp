// Time to build an RS-232 FC payload (SHA-256 of the records, 23-block key stream of a nonce)
// and to unmask and check an FB answer, beside the same SHA-256 chains in Python's hashlib.
//
//     build/test/bench/keykeeper/bench_blockmask
#include "BlockMask.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <cstring>

int main()
{
    QByteArray records(BlockMask::kRecords, '\0');
    for (int i = 0; i < records.size(); ++i)
        records[i] = char(i * 11);
    quint8 nonce[32];
    for (int i = 0; i < 32; ++i)
        nonce[i] = quint8(i * 3 + 1);
    const int rounds = 2000;

    QElapsedTimer timer;
    timer.start();
    QByteArray payload;
    for (int r = 0; r < rounds; ++r) {
        QByteArray plain =
            QCryptographicHash::hash(records, QCryptographicHash::Sha256) + records;
        BlockMask::serial(nonce, reinterpret_cast<quint8 *>(plain.data()));
        payload = QByteArray("\xFC\x00\x00\x00", 4) +
                  QByteArray(reinterpret_cast<const char *>(nonce), 32) + plain;
    }
    const double build = timer.nsecsElapsed() / 1e3 / rounds;

    timer.restart();
    int good = 0;
    for (int r = 0; r < rounds; ++r) {
        QByteArray plain = payload.mid(36);
        BlockMask::serial(nonce, reinterpret_cast<quint8 *>(plain.data()));
        good += QCryptographicHash::hash(plain.mid(32), QCryptographicHash::Sha256) ==
                plain.left(32);
    }
    const double check = timer.nsecsElapsed() / 1e3 / rounds;

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib,time\n"
                                 "rec=bytes((i*11)&255 for i in range(704)); n=bytes(range(1,97,3))\n"
                                 "t=time.perf_counter()\n"
                                 "for r in range(%1):\n"
                                 "  p=hashlib.sha256(rec).digest()+rec; k=n; out=bytearray()\n"
                                 "  for j in range(23):\n"
                                 "    k=hashlib.sha256(k).digest(); out+=bytes(a^b for a,b in zip(p[32*j:32*j+32],k))\n"
                                 "print((time.perf_counter()-t)*1e6/%1)")
                      .arg(rounds)});
    python.waitForFinished(300000);
    const QByteArray reference = python.readAllStandardOutput().trimmed();

    std::printf("FC payload (SHA-256 of 704 bytes, 23-block stream): %8.1f us\n", build);
    std::printf("FB unmask and check:                               %8.1f us (%d of %d good)\n",
                check, good, rounds);
    std::printf("same chain and XOR in Python's hashlib:            %8.1f us\n",
                reference.isEmpty() ? -1.0 : reference.toDouble());
    return 0;
}
