// Opening the station parameter window for a group of 256 parameters (frames, tab sets,
// containers, bit groups, choices, number and text lines, a subscriber list), offscreen: the
// time from the menu's call until the window is built and shown, and until its layouts have
// been worked out; then a subscriber list of 1400 records of 34 bytes (one reply carries 1444
// at most), decoded alone and shown in the window's tables. No station and no database are needed:
//
//     QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
//         build/test/bench/netwatch-paramwin/bench_netwatch_paramwin
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "FreshRegistry.h"
#include "SubscriberLists.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Parameters = 256;
constexpr int Openings = 20;
constexpr int Group = 5;
constexpr int Records = 1400;
constexpr int Shows = 10;

OIDPrototipe parameter(int i, quint8 type, qint64 key)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.50.%1.0").arg(i));
    p.Set_Group(Group);
    p.Set_Type(type);
    p.Set_Key(key);
    p.Set_Community(QStringLiteral("kestrel"));
    p.Add_Text(qint64(quint64(key) + 1), QStringLiteral("Параметр %1").arg(i));
    return p;
}

StationPrototype benchType()
{
    StationPrototype type;
    type.Set_Type_Number(30);
    type.Set_Name(QStringLiteral("Стенд"));
    type.Set_Group_Name(Group, QStringLiteral("Все параметры"));
    type.Set_Group_Purpose(Group, StationPrototype::PurposeWindow);
    for (int i = 0; i < Parameters; ++i) {
        OIDPrototipe p;
        switch (i % 8) {
        case 0: // choice of eight texts
            p = parameter(i, 1, 7);
            for (int v = 0; v < 8; ++v)
                p.Add_Text(v, QStringLiteral("значение %1").arg(v));
            break;
        case 1:
            p = parameter(i, 6, 65535);
            break;
        case 2: // bit group of four bits
            p = parameter(i, 17, 15);
            for (int b = 0; b < 4; ++b)
                p.Add_Text(1 << b, QStringLiteral("бит %1").arg(b));
            break;
        case 3: // container of three elements
            p = parameter(i, 4, 0x10);
            for (int k = 1; k <= 3; ++k) {
                p.Add_Text(k, QString::number(100 * k));
                p.Add_Sub_Text(100 * k + 1, QStringLiteral("Элемент %1").arg(k), quint32(k));
                p.Add_Sub_Text(100 * k + 5, k == 2 ? QStringLiteral("5") : QStringLiteral("6"),
                               quint32(k));
            }
            break;
        case 4:
            p = parameter(i, 3, 0);
            p.Add_Text(4, QStringLiteral("16"));
            break;
        case 5:
            p = parameter(i, 5, 0);
            break;
        case 6:
            p = parameter(i, 2, 0);
            break;
        default:
            p = parameter(i, i == 255 ? 51 : 12, 0);
            break;
        }
        const quint64 key = quint64(p.Get_Key());
        // Every 32nd parameter declares a frame, the next one a tab set of four pages; the
        // parameters in between go into them.
        if (i % 32 == 0)
            p.Add_Text(qint64(key + 15), QStringLiteral("1:%1:Рамка %1").arg(i / 32));
        else if (i % 32 < 16)
            p.Add_Text(qint64(key + 15), QStringLiteral("0:%1").arg(i / 32));
        else if (i % 32 == 16)
            p.Add_Text(qint64(key + 8), QStringLiteral("1:4:%1:A:B:C:D").arg(i / 32));
        else
            p.Add_Text(qint64(key + 8), QStringLiteral("0:%1:%2").arg(i / 32).arg(i % 4));
        type.Add_Parameter(p);
    }
    return type;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // An installation of its own, so the window finds its group and asks nothing.
    FreshRegistry registry;
    QFile ini(registry.next());
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Zelkon]\nLocation=/nonexistent\n") < 0)
        return 1;
    ini.close();
    StationPrototype type = benchType();
    MainWindow w;
    MainWindowTestAccess access(w);
    access.setMenu(&type, Group, QStringLiteral("127.0.0.1"));

    QVector<double> built, laidOut;
    int widgets = 0;
    for (int n = 0; n < Openings; ++n) {
        QElapsedTimer clock;
        clock.start();
        w.Show_Menu_Form();
        built << clock.nsecsElapsed() / 1e6;
        access.paramDialog()->layout()->activate();
        laidOut << clock.nsecsElapsed() / 1e6;
        widgets = access.paramWidgets().size();
        // The window the next opening replaces goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("parameter window, %d parameters (%d editors registered), %d openings\n",
                Parameters, widgets, Openings);
    std::printf("  built and shown: median %.1f ms, first %.1f ms\n", median(built), built.first());
    std::printf("  with layouts:    median %.1f ms, first %.1f ms\n", median(laidOut),
                laidOut.first());

    // Every other record a carried radio, with faults, coordinates and exceptional situations.
    QByteArray records;
    for (int i = 0; i < Records; ++i) {
        QByteArray r(SubscriberLists::RecordSize51, '\x5A');
        r[0] = char(i);
        r[1] = char(i >> 8);
        r[3] = char(i % 2);
        records += r;
    }
    const QByteArray list = "<DMRPRSAbList frq='451.2' power='1' frqi1='460' poweri1='2'>" +
                            records.toBase64() + "</DMRPRSAbList>";
    QVector<double> decoded, shown;
    for (int n = 0; n < Shows; ++n) {
        QElapsedTimer clock;
        clock.start();
        const SubscriberLists::ListValue value = SubscriberLists::readList(list);
        const SubscriberLists::Rows51 rows = SubscriberLists::decode51(value.records);
        decoded << clock.nsecsElapsed() / 1e6;
        if (rows.carried.size() + rows.handHeld.size() != Records)
            return 1;
        QMap<quint64, QVariant> values{{quint64(255) << 8, list}};
        clock.restart();
        w.Update_MenuForm_Data(&values, true);
        shown << clock.nsecsElapsed() / 1e6;
    }
    std::printf("subscriber list, %d records of 34 bytes, %d showings\n", Records, Shows);
    std::printf("  read and decoded: median %.1f ms\n", median(decoded));
    std::printf("  shown in tables:  median %.1f ms\n", median(shown));
    return 0;
}
