// How a map's size costs: every add checks the name against all stations (names are unique,
// removed ones included) and a new station's uid against all uids, so loading is quadratic in
// the number of stations. Prints the time to load maps of growing size and to look one station
// up by name and by icon.
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <memory>

namespace {
double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "stations  load(ms)  add-new(ms)  by-name(us)  by-item(us)\n";
    for (int count : {1000, 5000, 10000, 20000, 50000}) {
        std::unique_ptr<MyPixmapItem[]> icons(new MyPixmapItem[size_t(count)]);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("Станция %1").arg(i);

        QRVSMap loaded;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            QStantion st;
            st.Set_Name(names.at(i));
            st.Set_Uid(i + 1);
            st.Set_Pixmap_Item(&icons[size_t(i)]);
            loaded.Add_Stantion(st);
        }
        const double load = msSince(timer);

        QRVSMap created;
        timer.restart();
        for (int i = 0; i < count; ++i) {
            QStantion st;
            st.Set_Name(names.at(i));
            created.Add_New_Stantion(st);
        }
        const double addNew = msSince(timer);

        const int rounds = 100;
        timer.restart();
        int found = 0;
        for (int r = 0; r < rounds; ++r)
            found += loaded.Stantion_Index_By_Name(names.last());
        const double byName = msSince(timer) * 1000 / rounds;
        timer.restart();
        for (int r = 0; r < rounds; ++r)
            found += loaded.Stantion_Index_By_Item(&icons[size_t(count - 1)]);
        const double byItem = msSince(timer) * 1000 / rounds;
        if (found != 2 * rounds * (count - 1))
            return 1;

        out << qSetFieldWidth(8) << count << qSetFieldWidth(10) << QString::number(load, 'f', 1)
            << qSetFieldWidth(13) << QString::number(addNew, 'f', 1) << qSetFieldWidth(13)
            << QString::number(byName, 'f', 1) << qSetFieldWidth(13)
            << QString::number(byItem, 'f', 1) << qSetFieldWidth(0) << "\n";
        out.flush();
    }
    return 0;
}
