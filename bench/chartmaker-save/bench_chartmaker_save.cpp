// Wall time and number of statements for the map editor to save a map of 1000 elements and 1500
// links into "zelkondb": a first save, then overwrites (the deletes of the stored map included),
// each in one transaction. It works on a server of its own (the fixture starts it).
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/chartmaker-save/bench_chartmaker_save
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MemoryMap.h"

#include "map/QRVSMap.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {

const int Stations = 1000;
const int Links = 1500;
const int Circles = 20;
const int Rounds = 5;
const QString Password = QStringLiteral("Bench-save 1");

std::unique_ptr<QRVSMap> bigMap()
{
    auto map = std::make_unique<QRVSMap>();
    map->Set_Name(QStringLiteral("Сеть 1000"));
    map->Set_Width(6000);
    map->Set_Height(4000);
    map->Set_Scale(100);
    for (int k = 0; k < Circles; ++k) {
        QKrug krug;
        krug.Set_Name(QStringLiteral("Круг %1").arg(k + 1));
        map->Add_Krug(krug);
    }
    for (int i = 0; i < Stations; ++i) {
        QStantion s;
        s.Set_Uid(i + 1);
        s.Set_Name(QStringLiteral("Станция %1").arg(i + 1));
        s.Set_Type(i % 3 ? 3 : 200);
        s.Set_Pos(20 + 120 * (i % 50), 20 + 95 * (i / 50));
        s.Set_IP1(quint32(10 | (i & 0xFF) << 24 | (i >> 8) << 16));
        s.Add_Krug(map->Get_Krug(i % Circles));
        s.Add_Piket(i);
        s.Add_Piket(i + 1);
        map->Add_Stantion(s);
    }
    for (int l = 0; l < Links; ++l) {
        const int a = l % Stations;
        const int b = (a + 1 + l / Stations * 49) % Stations;
        QSoedStantion soed;
        soed.Set_Stantion1(a + 1);
        soed.Set_Stantion2(b + 1);
        map->Add_Soed(soed);
    }
    return map;
}

qint64 questions(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("show global status like 'Questions'")) || !q.next())
        return -1;
    return q.value(1).toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupFixture f(QStringLiteral("benchsave"), StartupFixture::Zelkondb);
    QString error;
    if (!f.setUp(&error)) {
        std::fprintf(stderr, "bench_chartmaker_save: %s\n", qPrintable(error));
        return 1;
    }
    const QString login = f.addUser(Password, 1u << 1, 3);
    QSqlQuery grant(f.root());
    bool stored = grant.exec(QStringLiteral("GRANT EXECUTE ON zelkondb.* TO '%1'@'%'").arg(login));
    for (int i = 0; i < MemoryMap::stationTypes().size(); ++i)
        stored =
            stored && f.addProgram(QStringLiteral("B_P_%1").arg(i), QStringLiteral("1"),
                                   StartupFixture::protoFile({MemoryMap::stationTypes().at(i)}));
    if (!stored) {
        std::fprintf(stderr, "bench_chartmaker_save: the fixture could not be made\n");
        return 1;
    }

    MainWindow w;
    w.Set_Login(login);
    w.Set_Password(Password);
    MainWindowTestAccess access(w);
    ModalAnswerer answerer;
    w.show();
    QElapsedTimer t;
    t.start();
    while (!access.scene() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!access.scene()) {
        std::fprintf(stderr, "bench_chartmaker_save: the start-up did not finish\n");
        return 1;
    }
    access.showMap(bigMap());
    QAction *save = w.findChild<QAction *>(QStringLiteral("MAP_Save"));

    QVector<double> times;
    QVector<qint64> statements;
    for (int round = 0; round < Rounds; ++round) {
        answerer.clear();
        answerer.answerWith([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(Password);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        if (round > 0)
            answerer.answerMessageBox(QMessageBox::Yes);
        answerer.answerMessageBox(QMessageBox::Ok);
        const qint64 before = questions(f.root());
        t.restart();
        save->trigger();
        times << t.nsecsElapsed() / 1e6;
        // One of the difference is the count's own statement.
        statements << questions(f.root()) - before - 1;
        const QString last = answerer.seen().isEmpty() ? QString() : answerer.seen().last().text;
        if (last != QStringLiteral("Карта успешно сохранена")) {
            std::fprintf(stderr, "bench_chartmaker_save: %s\n", qPrintable(last));
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("bench_chartmaker_save: %d elements, %d links, %d circles, %d saves\n", Stations,
                Links, Circles, Rounds);
    std::printf("%-40s %9lld statements\n", "first save", statements.first());
    std::printf("%-40s %9lld statements\n", "overwrite", statements.last());
    std::printf("%-40s %9.1f ms\n", "median save (password to box)", times.at(times.size() / 2));
    return 0;
}
