// Time to write every text and address field of a console image through the codecs and read
// them back, as a file open or a full refresh does.
//
//     build/test/bench/consolesetup/bench_consoleimage
#include "ConfigImage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {

const int Rounds = 2000;

struct Field
{
    int offset;
    int length; // 4: an address; 0: a DMR ID; else a code-page-866 field of this length
    int filter;
};

QList<Field> everyField()
{
    QList<Field> fields;
    for (int offset : {16, 24, 32, 36, 40, 44, 48, 52, 56, 132})
        fields.append({offset, 4, 0});
    fields.append({96, 32, 3});
    fields.append({176, 16, 1});
    fields.append({192, 16, 1});
    fields.append({208, 32, 1});
    for (int r = 0; r < ConfigImage::kRadioEntries; ++r)
        fields << Field{256 + 16 * r, 4, 0} << Field{260 + 16 * r, 12, 0};
    for (int r = 0; r < ConfigImage::kConsoleEntries; ++r)
        fields << Field{576 + 16 * r, 4, 0} << Field{580 + 16 * r, 12, 0};
    for (int r = 0; r < ConfigImage::kDmrEntries; ++r)
        fields << Field{768 + 16 * r, 0, 0} << Field{772 + 16 * r, 12, 0};
    for (int k = 0; k < ConfigImage::kPhoneEntries; ++k)
        fields << Field{1952 + 44 * k, 12, 2} << Field{1964 + 44 * k, 32, 0};
    return fields;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<Field> fields = everyField();
    QStringList texts;
    for (const Field &f : fields)
        texts << (f.length == 4   ? QStringLiteral("192.168.%1.%2").arg(f.offset % 256).arg(f.offset % 200)
                  : f.length == 0 ? QString::number(2500000 + f.offset)
                                  : QStringLiteral("Диспетчер Ёлкино-%1 sip.user").arg(f.offset));

    ConfigImage image = ConfigImage::factory();
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < Rounds; ++round)
        for (int i = 0; i < fields.size(); ++i) {
            const Field &f = fields[i];
            if (f.length == 4)
                image.QStrToIP4(texts[i], f.offset);
            else if (f.length == 0)
                image.QStrToDmrId(texts[i], f.offset);
            else
                image.setText(texts[i], f.offset, f.length, f.filter);
        }
    const qint64 writeNs = timer.nsecsElapsed();

    qint64 chars = 0;
    timer.restart();
    for (int round = 0; round < Rounds; ++round)
        for (const Field &f : fields)
            chars += (f.length == 4   ? image.IP4ToQStr(unsigned(f.offset))
                      : f.length == 0 ? image.DmrIdToQStr(f.offset)
                                      : image.text(f.offset, f.length))
                         .size();
    const qint64 readNs = timer.nsecsElapsed();

    std::printf("fields per image: %d, rounds: %d (%lld characters read)\n", int(fields.size()),
                Rounds, chars);
    std::printf("write every field: %8.1f us per image\n", writeNs / 1e3 / Rounds);
    std::printf("read every field:  %8.1f us per image\n", readNs / 1e3 / Rounds);
    return 0;
}
