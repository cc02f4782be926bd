// Reads a safety-system map file of 65535 entries and builds the track dialog's scene with 200
// elements beside it; prints the time of each step. Run with QT_QPA_PLATFORM=offscreen.
#include "DialogPicketGPS.h"
#include "KlubFixtures.h"
#include "KlubMapFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A track north-east of its start, broken every 1000 entries by a key jump.
    QVector<KlubFixtures::Entry> entries;
    for (int i = 0; i < 65535; ++i)
        entries.append({i + (i / 1000) * 2000, 97302105u + quint32(i) * 700,
                        65653468u + quint32(i) * 900});
    const QByteArray bytes = KlubFixtures::file(entries);

    QElapsedTimer t;
    t.start();
    KlubMapFile file;
    const int result = file.Parse(reinterpret_cast<const uchar *>(bytes.constData()),
                                  bytes.size());
    const qint64 parseMs = t.elapsed();
    QVector<QWayPoint> track;
    for (int i = 0; i < file.Point_Count(); ++i)
        track.append(file.Get_Point(i));
    QVector<QWayPoint> elements;
    for (int j = 0; j < 200; ++j) {
        QWayPoint e = file.Get_Point(j * 327);
        e.latitude += 3000;
        e.text = QStringLiteral("Пост %1").arg(j);
        elements.append(e);
    }

    t.restart();
    DialogPicketGPS dialog(nullptr);
    dialog.Build_Track_Scene(track, elements, file.Get_Min_Latitude(), file.Get_Max_Latitude(),
                             file.Get_Min_Longitude(), file.Get_Max_Longitude());
    const qint64 buildMs = t.elapsed();
    const int items = dialog.findChild<QGraphicsView *>()->scene()->items().size();

    std::printf("klub map file: %d bytes, result %d, %d entries, parsed in %lld ms\n",
                int(bytes.size()), result, file.Point_Count(), parseMs);
    std::printf("track scene: %d points, %d elements, %d items, built in %lld ms\n",
                int(track.size()), int(elements.size()), items, buildMs);
    return 0;
}
