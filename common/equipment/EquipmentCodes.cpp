#include "equipment/EquipmentCodes.h"

#include <QHash>

namespace EquipmentCodes {
namespace {

struct Row
{
    quint16 code;
    const char16_t *name;
};

const Row safetyDevices[] = {
    {0, u"Нет"}, {1, u"БХВ"}, {2, u"СУТП"}, {3, u"РУТП"}, {4, u"ИСАВП-РТ"},
};

const Row brakeDevices[] = {
    {0, u"Нет"},
    {1, u"КЛУБ"},
    {2, u"БЛОК"},
};

const Row manufacturers[] = {
    {0, u"Не определен"},
    {1, u"Тарвел"},
    {2, u"КОРВЕНТ"},
};

// Manufacturers 0 and 1 share one list.
const Row radioModelsTarvel[] = {
    {0, u"ТРК-7-63"}, {1, u"ТРК-7-65"}, {2, u"ТРК-7-68"}, {3, u"ТРК-7-70"}, {4, u"ТРК-7-74"},
};
const Row radioModelsKorvent[] = {{0, u"СТ-840"}};
const Row radioModelsThird[] = {{0, u"ТРК-7-76"}};

// In code order. Three names occur twice (91/96, 146/239, 251/253): a name leads back to its
// first code.
// clang-format off
const Row locomotiveSeries[] = {
    {1, u"ER20CF"},
    {2, u"Сапсан"},
    {3, u"Sm6"},
    {4, u"Ласточка"},
    {11, u"ЧС1"},
    {12, u"ЧС2"},
    {13, u"ЧС2К"},
    {14, u"ЧС2Т"},
    {15, u"ЧС3"},
    {16, u"ЧС6"},
    {17, u"ЧС7"},
    {18, u"ЧС200"},
    {19, u"ЭП2"},
    {20, u"ЭП2К"},
    {21, u"ЭП4"},
    {22, u"ЭП6"},
    {23, u"ЭП100"},
    {24, u"ЧС4"},
    {25, u"ЧС4Т"},
    {26, u"ЧС8"},
    {27, u"ЭП1"},
    {28, u"ЭП3"},
    {29, u"ЭП5"},
    {30, u"ЭП200"},
    {31, u"ВЛ40"},
    {32, u"ВЛ60ПК"},
    {33, u"ВЛ65"},
    {34, u"ЭП9"},
    {35, u"ЭП10"},
    {36, u"ВЛ8"},
    {37, u"ВЛ10"},
    {38, u"ВЛ10У"},
    {39, u"ВЛ10К"},
    {40, u"ВЛ10УК"},
    {41, u"ВЛ11"},
    {42, u"ВЛ11М"},
    {43, u"ВЛ15"},
    {44, u"ВЛ22"},
    {45, u"ВЛ22М"},
    {46, u"ВЛ23"},
    {47, u"2ЭС4К"},
    {48, u"Э4"},
    {49, u"Э6"},
    {50, u"ВЛ60"},
    {51, u"ВЛ60К"},
    {52, u"ВЛ80С"},
    {53, u"ВЛ80Т"},
    {54, u"ВЛ80Р"},
    {55, u"ВЛ80К"},
    {56, u"ВЛ80М"},
    {57, u"ВЛ80ТК"},
    {58, u"ВЛ80СМ"},
    {59, u"Н80М"},
    {60, u"Э3"},
    {61, u"Э5"},
    {62, u"2ЭС5К"},
    {63, u"ДЭ1"},
    {64, u"ВЛ82"},
    {65, u"ВЛ82М"},
    {66, u"Э9"},
    {67, u"Э10"},
    {68, u"ЭР1"},
    {69, u"ЭР2"},
    {70, u"ЭР2Р"},
    {71, u"ЭР2Т"},
    {72, u"ЭР200"},
    {73, u"ЭТ2"},
    {74, u"ЭТ2х"},
    {75, u"ЭД2"},
    {76, u"ЭД2Т"},
    {77, u"ЭД2Э"},
    {78, u"ЭД4"},
    {79, u"ЭД4М"},
    {80, u"ЭД4МК"},
    {81, u"ЭД6"},
    {82, u"ЭД8"},
    {83, u"ЭМ2"},
    {84, u"ЭМ2И"},
    {85, u"ЭМ2ИК"},
    {86, u"ЭМ4"},
    {87, u"ЭПЛ2Т"},
    {88, u"ЭР9"},
    {89, u"ЭР9х"},
    {90, u"ЭД9х"},
    {91, u"ЭД12Д"},
    {92, u"ЭМ9"},
    {93, u"ЭПЛ9Т"},
    {94, u"ЭНЗ"},
    {95, u"ЭС250"},
    {96, u"ЭД12Д"},
    {97, u"Д"},
    {98, u"Д1"},
    {99, u"ДР1"},
    {100, u"ДР1х"},
    {101, u"ДРБ1"},
    {102, u"ДДБ1"},
    {103, u"ДПМ1"},
    {104, u"ДПЛ"},
    {105, u"ДЛ2"},
    {106, u"МДП"},
    {107, u"СДП"},
    {108, u"КИХА-58"},
    {109, u"РА"},
    {110, u"РА-1"},
    {111, u"РА-В"},
    {112, u"РА-2"},
    {113, u"АЧ-2"},
    {114, u"ТЭ7"},
    {115, u"ТЭП10"},
    {116, u"ТЭП10Л"},
    {117, u"ТЭП60"},
    {118, u"2ТЭП60"},
    {119, u"ТЭП70"},
    {121, u"ТГМ1,2"},
    {122, u"ТГМ3"},
    {123, u"ТГМ4"},
    {124, u"ТГМ6"},
    {125, u"ТГМ7"},
    {126, u"ТГМ11"},
    {127, u"ТГМ16"},
    {128, u"ТГМ17"},
    {129, u"ТГМ23"},
    {130, u"ТГМ40"},
    {131, u"ЧМЭ2"},
    {132, u"ЧМЭ3"},
    {133, u"ЧМЭ3К"},
    {134, u"ЧМЭ5"},
    {135, u"ТЭМ1"},
    {136, u"ТЭМ2"},
    {137, u"ТЭМ2К"},
    {138, u"ТЭМ3"},
    {139, u"ТЭМ5"},
    {140, u"ТЭМ7"},
    {141, u"ТЭМ10"},
    {142, u"ТЭМ10К"},
    {143, u"ТЭМ15"},
    {144, u"ТЭМ18"},
    {145, u"ТЭМ21"},
    {146, u"ТГК2"},
    {147, u"ТГК21"},
    {148, u"ТГК22"},
    {149, u"ТУ7А"},
    {150, u"ТУ8"},
    {151, u"ТЭП70БС"},
    {152, u"ТЭП70У"},
    {153, u"ТЭП75"},
    {154, u"ТЭП80"},
    {155, u"ТЭ3"},
    {156, u"ТЭ10"},
    {157, u"ТЭ10Л"},
    {158, u"2ТЭ10"},
    {159, u"2ТЭ10х"},
    {160, u"3ТЭ10"},
    {161, u"3ТЭ10х"},
    {162, u"4ТЭ10С"},
    {163, u"ТЭ25"},
    {164, u"2ТЭ25"},
    {165, u"2ТЭ25К"},
    {166, u"ТЭ35"},
    {167, u"2ТЭ35"},
    {168, u"2ТЭ40"},
    {169, u"2ТЭ70"},
    {170, u"ТЭ109"},
    {171, u"ТЭ116"},
    {172, u"2ТЭ116"},
    {173, u"2ТЭ116К"},
    {174, u"2ТЭ116КМ"},
    {175, u"2ТЭ121"},
    {176, u"М62"},
    {177, u"М62У"},
    {178, u"М62УП"},
    {179, u"2М62"},
    {180, u"2М62х"},
    {181, u"3М62"},
    {182, u"3М62У"},
    {183, u"ТГ16"},
    {184, u"ТГ20"},
    {185, u"ТГ102"},
    {186, u"ТЭРА1"},
    {187, u"АГВ"},
    {188, u"АГД"},
    {189, u"АГМс,у"},
    {190, u"АГС"},
    {191, u"АГС-1"},
    {192, u"АДМ"},
    {193, u"АДМс"},
    {194, u"АЛг"},
    {195, u"АМД-1"},
    {196, u"АМД-2"},
    {197, u"АРВ"},
    {198, u"АРВ-1"},
    {199, u"АС-1"},
    {200, u"АС-3М"},
    {201, u"АС-4"},
    {202, u"АСГ-30"},
    {203, u"АМ"},
    {204, u"БУМ"},
    {205, u"ВПР-02,04"},
    {206, u"ВПР-1200"},
    {207, u"ВПРМ-02К"},
    {208, u"ВПРС-02"},
    {209, u"ВПРС-03"},
    {210, u"ВПРС-500"},
    {211, u"ДГку"},
    {212, u"ДМС"},
    {213, u"ДСП"},
    {214, u"ДСП-С"},
    {215, u"МБ"},
    {216, u"МПРС"},
    {217, u"МПТ-4"},
    {218, u"МПТ6-2Ш"},
    {219, u"МПТ-6.2"},
    {220, u"ОТ-400"},
    {221, u"ОТ-800"},
    {222, u"ПА 300/Р"},
    {223, u"ПА 400"},
    {224, u"ПБ"},
    {225, u"ПБ-01"},
    {226, u"ПЛТ-500"},
    {227, u"ПМГ"},
    {228, u"ПРСМ-3"},
    {229, u"ПРСМ-4"},
    {230, u"ПРСМ-5"},
    {231, u"ПТМ-630"},
    {232, u"Р-2000"},
    {233, u"РБ"},
    {234, u"РМ-80"},
    {235, u"РОМ-3"},
    {236, u"РШП-48"},
    {237, u"СМ-5"},
    {238, u"СП-93Р"},
    {239, u"ТГК2"},
    {240, u"ТГМ-40С"},
    {241, u"ТЭУ-400"},
    {242, u"УБРМ"},
    {243, u"УТМ-1"},
    {244, u"УТМ-2М"},
    {245, u"GWM110"},
    {246, u"RM76UHR"},
    {247, u"RR-16"},
    {248, u"RR48-HR"},
    {249, u"Speno"},
    {250, u"SSP103"},
    {251, u"08-275/3S"},
    {252, u"08-16"},
    {253, u"08-275/3S"},
    {254, u"08-475/4S"},
    {255, u"09-32CSM"},
};
// clang-format on

// The series are looked up for every list record a parameter window shows: index them once.
struct SeriesIndex
{
    QString byCode[256];
    QHash<QString, int> byName;

    SeriesIndex()
    {
        for (const Row &row : locomotiveSeries) {
            const QString name = QString::fromUtf16(row.name);
            byCode[row.code] = name;
            if (!byName.contains(name))
                byName.insert(name, row.code);
        }
    }
};

const SeriesIndex &seriesIndex()
{
    static const SeriesIndex index;
    return index;
}

QString nameOf(const Row &row)
{
    return QString::fromUtf16(row.name);
}

template <std::size_t N> const Row *findCode(const Row (&table)[N], quint16 code)
{
    for (const Row &row : table)
        if (row.code == code)
            return &row;
    return nullptr;
}

template <std::size_t N> const Row *findName(const Row (&table)[N], const QString &name)
{
    for (const Row &row : table)
        if (nameOf(row) == name)
            return &row;
    return nullptr;
}

template <std::size_t N>
QString textOr(const Row (&table)[N], quint16 code, const QString &fallbackWord)
{
    if (const Row *row = findCode(table, code))
        return nameOf(*row);
    return fallbackWord + QString::number(code);
}

template <std::size_t N> quint8 codeOr255(const Row (&table)[N], const QString &name)
{
    const Row *row = findName(table, name);
    return row ? quint8(row->code) : quint8(255);
}

const QString codeWord = QStringLiteral("Код №");
const QString typeWord = QStringLiteral("Тип: ");

} // namespace

QString Safety_Device_Text(quint8 code)
{
    return textOr(safetyDevices, code, codeWord);
}

QString Brake_Device_Text(quint8 code)
{
    return textOr(brakeDevices, code, codeWord);
}

QString Manufacturer_Text(quint8 code)
{
    return textOr(manufacturers, code, codeWord);
}

QString Radio_Model_Text(quint8 manufacturer, quint8 model)
{
    switch (manufacturer) {
    case 0:
    case 1:
        return textOr(radioModelsTarvel, model, codeWord);
    case 2:
        return textOr(radioModelsKorvent, model, codeWord);
    case 3:
        return textOr(radioModelsThird, model, codeWord);
    default:
        return QString();
    }
}

QString Locomotive_Series_Text(quint16 code)
{
    if (code < 256 && !seriesIndex().byCode[code].isNull())
        return seriesIndex().byCode[code];
    return typeWord + QString::number(code);
}

quint8 Safety_Device_Code(const QString &name)
{
    return codeOr255(safetyDevices, name);
}

quint8 Brake_Device_Code(const QString &name)
{
    return codeOr255(brakeDevices, name);
}

quint8 Manufacturer_Code(const QString &name)
{
    return codeOr255(manufacturers, name);
}

quint8 Radio_Model_Code(const QString &name)
{
    if (const Row *row = findName(radioModelsTarvel, name))
        return quint8(row->code);
    if (const Row *row = findName(radioModelsKorvent, name))
        return quint8(row->code);
    return codeOr255(radioModelsThird, name);
}

int Locomotive_Series_Code(const QString &name)
{
    const auto found = seriesIndex().byName.constFind(name);
    if (found != seriesIndex().byName.constEnd())
        return found.value();
    if (name.contains(typeWord)) {
        bool ok = false;
        const int code = name.mid(typeWord.size()).toInt(&ok, 10);
        return ok ? code : 0;
    }
    return -1;
}

} // namespace EquipmentCodes
