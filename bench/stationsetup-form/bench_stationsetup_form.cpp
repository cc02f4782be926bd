// Opening a station whose type has 1000 parameters on 10 pages (numbers, choices, texts, check
// boxes, a tab set and a framed box per page), offscreen: the time from "Открыть" to the form with
// every row built, without a station (the first read goes to an address nobody answers).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/stationsetup-form/bench_stationsetup_form
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

namespace {
const int Pages = 10;
const int PerPage = 100;
const int Rounds = 5;

StationPrototype bigType()
{
    StationPrototype t;
    t.Set_Type_Number(1);
    t.Set_Name(QStringLiteral("Большой тип"));
    for (int g = 0; g < Pages; ++g) {
        t.Set_Group_Name(g + 1, QStringLiteral("Группа %1").arg(g + 1));
        t.Set_Group_Purpose(g + 1, 4);
        for (int i = 0; i < PerPage; ++i) {
            OIDPrototipe p;
            p.Set_OID(QStringLiteral("1.3.6.1.4.1.99.%1.%2.0").arg(g).arg(i));
            p.Set_Key(255);
            p.Set_Group(g + 1);
            p.Add_Text(256, QStringLiteral("Параметр %1").arg(i));
            switch (i % 4) {
            case 0:
                p.Set_Type(6);
                break;
            case 1:
                p.Set_Type(1);
                p.Add_Text(0, QStringLiteral("Выкл"));
                p.Add_Text(1, QStringLiteral("Вкл"));
                break;
            case 2:
                p.Set_Type(3);
                p.Add_Text(259, QStringLiteral("32"));
                break;
            default:
                p.Set_Type(7);
                p.Add_Text(0, QStringLiteral("Нет"));
                p.Add_Text(1, QStringLiteral("Да"));
                p.Add_Text(279, QStringLiteral("1:0"));
                break;
            }
            if (i == 0)
                p.Add_Text(263, QStringLiteral("1:2:%1:Первая:Вторая").arg(g));
            else if (i < 20)
                p.Add_Text(263, QStringLiteral("0:%1:%2").arg(g).arg(i % 2));
            else if (i == 20)
                p.Add_Text(270, QStringLiteral("1:%1:Рамка").arg(g));
            else if (i < 40)
                p.Add_Text(270, QStringLiteral("0:%1").arg(g));
            t.Add_Parameter(p);
        }
    }
    return t;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FreshRegistry registry;
    {
        QFile f(registry.next());
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // No server: the window's own start-up is declined at its first question.
        f.write("[Zelkon]\nLocation=/tmp\niphost=0.0.0.0\n");
    }
    const StationPrototype type = bigType();
    qint64 total = 0;
    int rows = 0;
    for (int round = 0; round < Rounds; ++round) {
        MainWindow w;
        MainWindowTestAccess a(w);
        if (!ModalAnswerer::escapeUntil([&a] { return a.startupRan(); }))
            return 1;
        a.prototypes() = {type};
        w.findChild<QComboBox *>(QStringLiteral("comboTypeRVS"))->addItem(type.Get_Name());
        a.prepareExchange();
        w.findChild<QLineEdit *>(QStringLiteral("edtIP"))->setText(QStringLiteral("192.0.2.1"));
        // The progress dialog of the first read: closed as soon as it shows; the time up to it
        // is the build.
        QElapsedTimer timer;
        qint64 built = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (built < 0)
                    built = timer.nsecsElapsed();
                modal->close();
            }
        });
        watch.start(0);
        timer.start();
        w.findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
        if (built < 0)
            return 1;
        total += built;
        rows = a.params().size();
        a.configForm()->close();
    }
    std::printf("bench_stationsetup_form: %d parameters on %d pages, mean of %d openings\n", rows,
                Pages, Rounds);
    std::printf("%-44s %9.1f ms\n", "from \"Открыть\" to the built form", total / 1e6 / Rounds);
    return 0;
}
