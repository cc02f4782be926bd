#include "MainWindow.h"

#include "DialogPicketGPS.h"
#include "KlubMapFile.h"

#include "map/QRVSMap.h"
#include "map/QStantion.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

// The safety system's track beside the open map's elements. Only read: nothing of it reaches the
// map, the database or a file.
void MainWindow::Load_map_KLUB()
{
    const QString title = QStringLiteral("Загрузка карты КЛУБ");
    auto say = [&](const QString &text) { QMessageBox::warning(this, title, text); };
    if (!mapOpen) {
        say(QStringLiteral("Карта мониторинга не открыта"));
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Выбрать файл карты КЛУБ-а"), QStringLiteral("*.map"), QString());
    if (path.isEmpty()) {
        say(QStringLiteral("Не выбран ни один файл"));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("Ошибка открытия карты"));
        return;
    }
    const QByteArray data = file.readAll();
    file.close();

    // A refused file simply has no entries.
    KlubMapFile klub;
    klub.Parse(reinterpret_cast<const uchar *>(data.constData()), data.size());
    QVector<QWayPoint> track;
    for (int i = 0; i < klub.Point_Count(); ++i) {
        const QWayPoint p = klub.Get_Point(i);
        if (p.latitude != 0 || p.longitude != 0)
            track.append(p);
    }
    if (track.isEmpty()) {
        say(QStringLiteral("Карта не содержит данных"));
        return;
    }
    QVector<QWayPoint> elements;
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *s = rvsMap->Get_Stantion(i);
        const GpsTextCoordinates gps = Convert_GPS_Text(s->Get_GPS());
        if (gps.latitude == 0 || gps.longitude == 0)
            continue;
        QWayPoint p;
        p.flag1 = gps.north;
        p.flag2 = gps.west;
        p.latitude = qint64(gps.latitude);
        p.longitude = qint64(gps.longitude);
        p.text = s->Get_Name();
        elements.append(p);
    }
    DialogPicketGPS dialog(nullptr);
    dialog.setWindowFlags(Qt::Window);
    dialog.Build_Track_Scene(track, elements, klub.Get_Min_Latitude(), klub.Get_Max_Latitude(),
                             klub.Get_Min_Longitude(), klub.Get_Max_Longitude());
    dialog.exec();
}
