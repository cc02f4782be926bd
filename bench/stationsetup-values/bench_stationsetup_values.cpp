// Putting the value map of a read into a built form of 1000 parameters (numbers, choices, texts,
// check boxes, addresses and every tenth a container of eight elements), offscreen: what every
// finished read pays before the operator sees the values. Also the splitting of the containers'
// octets into element values and their assembly from the element widgets.
//
//     export ASAN_OPTIONS=detect_leaks=0    # the sanitizer build
//     QT_QPA_PLATFORM=offscreen build/test/bench/stationsetup-values/bench_stationsetup_values
#include "FormKeys.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "params/ParamRows.h"
#include "platform/LegacyText.h"

#include "FreshRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QFile>
#include <QVBoxLayout>
#include <cstdio>

namespace {
const int Parameters = 1000;
const int Rounds = 5;

// Eight elements: numbers of one and two octets, a choice, a bit group, a text of eight
// octets, an address, a hardware address and a real.
OIDPrototipe container(int n)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.99.%1.0").arg(n));
    p.Set_Key(0x1000);
    p.Set_Type(11);
    p.Add_Text(0x1001, QStringLiteral("Запись %1").arg(n));
    const struct
    {
        quint32 k;
        quint64 mask;
        int type;
    } elements[] = {{1, 0xFF, 6},
                    {2, 0xFFFF, 7},
                    {3, 0xFF, 1},
                    {4, 0xFF, 13},
                    {5, 0xFFFFFFFFFFFFFFFEull, 3},
                    {6, 0xFFFFFFFF, 5},
                    {7, 0xFFFFFFFFFFFFull, 12},
                    {8, ~0ull, 2}};
    for (const auto &e : elements) {
        // A mask of all ones reads its texts from the next table.
        const quint32 table = e.mask == ~0ull ? e.k + 1 : e.k;
        p.Add_Text(qint64(e.k), QString::number(e.mask));
        p.Add_Sub_Text(qint64(e.mask + 1), QStringLiteral("Элемент %1").arg(e.k), table);
        p.Add_Sub_Text(qint64(e.mask + 5), QString::number(e.type), table);
        if (e.type == 1 || e.type == 13) {
            p.Add_Sub_Text(1, QStringLiteral("Первый"), table);
            p.Add_Sub_Text(2, QStringLiteral("Второй"), table);
            p.Add_Sub_Text(4, QStringLiteral("Третий"), table);
        }
    }
    return p;
}

OIDPrototipe scalar(int n)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.99.%1.0").arg(n));
    p.Set_Key(255);
    p.Add_Text(256, QStringLiteral("Параметр %1").arg(n));
    switch (n % 5) {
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
    case 3:
        p.Set_Type(7);
        p.Add_Text(0, QStringLiteral("Нет"));
        p.Add_Text(1, QStringLiteral("Да"));
        p.Add_Text(279, QStringLiteral("1:0"));
        break;
    default:
        p.Set_Type(5);
        break;
    }
    return p;
}

const QByteArray ContainerOctets = QByteArray::fromHex(
    "07" "3412" "02" "05" "4b616e616c0000a0" "c0a80001" "001a2b3c4d5e" "000000000000f03f");

// The values a read leaves: round `r` alternates them, so every widget changes.
QVariant valueOf(int n, int r)
{
    switch (n % 5) {
    case 0:
        return QVariant::fromValue<qulonglong>(quint64(n % 200 + r % 2));
    case 1:
    case 3:
        return (n + r) % 2;
    case 2:
        return LegacyText::decode(QByteArray("Станция ") + QByteArray::number(n + r));
    default:
        return QVariant::fromValue<qulonglong>(0x0A000000u + quint32(n + r));
    }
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
        f.write("[Zelkon]\nLocation=/tmp\n");
    }
    MainWindow w;
    MainWindowTestAccess a(w);
    a.setOpenType(StationPrototype());
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    for (int n = 0; n < Parameters; ++n) {
        const quint64 key = FormKeys::rowKey(n % FormKeys::MaxPageParameters,
                                             n / FormKeys::MaxPageParameters);
        a.params().append(n % 10 == 9 ? container(n) : scalar(n));
        a.keys().append(key);
        w.Create_Param_Widget(a.params().last(), column, qint64(key), 0, &page);
    }

    qint64 decodeNs = 0;
    qint64 applyNs = 0;
    qint64 encodeNs = 0;
    int entries = 0;
    int containers = 0;
    QElapsedTimer timer;
    for (int r = 0; r < Rounds; ++r) {
        a.values().clear();
        containers = 0;
        timer.start();
        for (int n = 0; n < Parameters; ++n) {
            if (n % 10 != 9)
                continue;
            QByteArray octets = ContainerOctets;
            octets[0] = char(r);
            w.Decode_Container_Value(octets, a.params()[n], qint64(a.keys().at(n)), 0);
            ++containers;
        }
        decodeNs += timer.nsecsElapsed();
        for (int n = 0; n < Parameters; ++n) {
            if (n % 10 != 9)
                a.values().insert(a.keys().at(n), valueOf(n, r));
        }
        entries = a.values().size();
        timer.start();
        w.Apply_Values_To_Form(a.values(), true);
        applyNs += timer.nsecsElapsed();
        timer.start();
        for (int n = 0; n < Parameters; ++n) {
            if (n % 10 != 9)
                continue;
            QByteArray octets;
            int bit = 0;
            w.Encode_Container_Value(&octets, a.params()[n], qint64(a.keys().at(n)), 0, &bit);
        }
        encodeNs += timer.nsecsElapsed();
    }
    std::printf("bench_stationsetup_values: %d parameters (%d containers of 8 elements), "
                "%d map entries, mean of %d rounds\n",
                Parameters, containers, entries, Rounds);
    std::printf("%-48s %9.2f ms\n", "Apply_Values_To_Form, every widget changed",
                applyNs / 1e6 / Rounds);
    std::printf("%-48s %9.2f ms\n", "Decode_Container_Value, all containers", decodeNs / 1e6 / Rounds);
    std::printf("%-48s %9.2f ms\n", "Encode_Container_Value, all containers", encodeNs / 1e6 / Rounds);
    return 0;
}
