// Time to frame a full write block (1284 payload bytes) for the serial line and to take it
// apart again byte by byte, as the console link does; the buffers are fixed, nothing is
// allocated per byte.
//
//     build/test/bench/consolelink/bench_psframe
#include "PsFrame.h"

#include <QElapsedTimer>
#include <cstdio>

int main()
{
    CrcTables crc;
    crc.fill();
    quint8 payload[1284];
    for (int i = 0; i < 1284; ++i)
        payload[i] = quint8(i * 37 + 11); // every byte value, 7E and 65 among them
    payload[0] = 0x09;
    static quint8 frame[PsFrame::worstCase(1284)];
    const int rounds = 20000;

    QElapsedTimer timer;
    timer.start();
    int length = 0;
    for (int r = 0; r < rounds; ++r)
        length = PsFrame::build(crc, payload, 1284, r & 1, frame);
    const qint64 buildNs = timer.nsecsElapsed();

    length = PsFrame::build(crc, payload, 1284, false, frame);
    PsDeframer deframer(crc, 1288, 4);
    long accepted = 0;
    timer.restart();
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < length; ++i)
            deframer.feed(frame + i, 1, false, [&accepted](const quint8 *, int n) { accepted += n; });
    const qint64 readNs = timer.nsecsElapsed();

    std::printf("frame of a 1284-byte block: %d bytes\n", length);
    std::printf("framing:                %8.2f us per block\n", buildNs / 1e3 / rounds);
    std::printf("deframing byte by byte: %8.2f us per block (%ld payload bytes accepted)\n",
                readNs / 1e3 / rounds, accepted);
    return 0;
}
