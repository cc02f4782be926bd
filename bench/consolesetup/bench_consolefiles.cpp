// Time of a configuration file's save and open (the CRC-32 over the whole image) and of
// exporting and importing the three address tables at their full size.
//
//     build/test/bench/consolesetup/bench_consolefiles
#include "ConsoleFiles.h"
#include "CrcTables.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CrcTables crc;
    crc.fill();
    ConfigImage image = ConfigImage::factory();
    for (int r = 0; r < ConfigImage::kDmrEntries; ++r) {
        image.QStrToDmrId(QString::number(2500000 + r), 768 + 16 * r);
        image.setText(QStringLiteral("Абонент %1").arg(r), 772 + 16 * r, 12, 0);
    }
    for (int r = 0; r < ConfigImage::kRadioEntries; ++r)
        image.QStrToIP4(QStringLiteral("10.0.1.%1").arg(r), 256 + 16 * r);
    const QString comment = QStringLiteral("Пульт ДНЦ\nсмена 2");
    const int rounds = 5000;

    QElapsedTimer timer;
    timer.start();
    QByteArray file;
    for (int i = 0; i < rounds; ++i)
        file = ConsoleFile::build(image, comment, crc);
    const qint64 saveNs = timer.nsecsElapsed();
    timer.restart();
    ConfigImage read;
    QString text;
    int good = 0;
    for (int i = 0; i < rounds; ++i)
        good += ConsoleFile::parse(file, crc, &read, &text) ? 1 : 0;
    const qint64 openNs = timer.nsecsElapsed();

    const ConsoleTable::Book books[] = {{256, 15, false}, {768, 48, true}, {576, 12, false}};
    timer.restart();
    QByteArray texts[3];
    for (int i = 0; i < rounds; ++i)
        for (int b = 0; b < 3; ++b)
            texts[b] = ConsoleTable::exportText(image, books[b]);
    const qint64 exportNs = timer.nsecsElapsed();
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        for (int b = 0; b < 3; ++b) {
            QBuffer buffer(&texts[b]);
            buffer.open(QIODevice::ReadOnly);
            ConsoleTable::import(buffer, read, books[b]);
        }
    const qint64 importNs = timer.nsecsElapsed();

    std::printf("file build (save without the disk): %8.2f us\n", saveNs / 1e3 / rounds);
    std::printf("file check and read (open):          %8.2f us (%d of %d good)\n",
                openNs / 1e3 / rounds, good, rounds);
    std::printf("export of the three tables:          %8.2f us\n", exportNs / 1e3 / rounds);
    std::printf("import of the three tables:          %8.2f us\n", importNs / 1e3 / rounds);
    return 0;
}
