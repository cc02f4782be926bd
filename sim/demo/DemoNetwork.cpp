#include "DemoNetwork.h"

#include "DemoArt.h"

#include "RepeaterPacket.h"
#include "RepiterConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextCodec>

namespace demo {

namespace {

// Purposes of parameter groups as the monitor reads them.
constexpr int StatePurpose = StationPrototype::PurposeState;
constexpr int DisplayPurpose = StationPrototype::PurposeDisplay;
constexpr int WindowPurpose = StationPrototype::PurposeWindow;

// SNMP INTEGER.
constexpr quint8 IntegerCode = 1;

struct ParameterRow
{
    QString oid;
    QString name; // attribute 1
    qint64 key;   // fault mask of a state parameter, else the value bound
    qint32 group;
    QMap<qint64, QString> texts;
    QMap<int, QString> attributes;
    int type = IntegerCode; // the editor's type code: 1 number or choice, 3 text, 13 bit group
};

OIDPrototipe parameter(const ParameterRow &row)
{
    OIDPrototipe p;
    p.Set_OID(row.oid);
    p.Set_Key(row.key);
    p.Set_Group(row.group);
    p.Set_Type(quint8(row.type));
    // A set bit means what its text says (no inversion before the fault mask).
    p.Set_Flag(1);
    p.Set_Community(community());
    for (auto it = row.texts.begin(); it != row.texts.end(); ++it)
        p.Add_Text(it.key(), it.value());
    p.Add_Text(row.key + 1, row.name);
    for (auto it = row.attributes.begin(); it != row.attributes.end(); ++it)
        p.Add_Text(row.key + it.key(), it.value());
    return p;
}

// SNMP OCTET STRING; the containers' element kinds.
constexpr int OctetsCode = 4;
constexpr int TextCode = 3;
constexpr int BitGroupCode = 13;
constexpr int UnsignedCode = 6;
// A station's list of the DMR radios it hears: one table of 14 columns, records of 29 octets.
constexpr int SubscriberListCode = 50;

struct ElementRow
{
    QString name;
    quint64 mask; // the element's base key: its width in the packed octets, and its largest value
    int type;
    QMap<qint64, QString> texts; // value texts of a choice
};

// A container parameter: its elements packed one after another into one octet string, element
// k described in text table k (see ParamRows). Its own key lies above the element numbers
// 1..15 of table 0, so that its name does not take an element's place.
OIDPrototipe container(const QString &oid, const QString &name, qint32 group,
                       const QVector<ElementRow> &elements)
{
    constexpr qint64 Key = 16;
    OIDPrototipe p = parameter({oid, name, Key, group, {}, {}, OctetsCode});
    for (int k = 1; k <= elements.size(); ++k) {
        const ElementRow &e = elements.at(k - 1);
        p.Add_Text(k, QString::number(e.mask));
        p.Add_Sub_Text(qint64(e.mask) + 1, e.name, quint32(k));
        p.Add_Sub_Text(qint64(e.mask) + 5, QString::number(e.type), quint32(k));
        for (auto it = e.texts.begin(); it != e.texts.end(); ++it)
            p.Add_Sub_Text(it.key(), it.value(), quint32(k));
    }
    return p;
}

QJsonObject octets(const QByteArray &bytes)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("OCTET STRING")},
                       {QStringLiteral("value"),
                        QStringLiteral("hex:") + QString::fromLatin1(bytes.toHex())}};
}

// One record of a locomotive radio list as a station sends it (29 octets, little-endian fields,
// faults as cleared bits of the state word).
struct Subscriber
{
    quint32 id;         // DMR identifier, 24 bits
    int safetyDevice;   // 0 none, 1 КЛУБ, 2 БЛОК
    int model;          // of manufacturer 1
    int year;           // offset from 2000
    int month;
    quint16 radioNumber;
    quint16 series;     // locomotive series code, 10 bits
    quint16 locomotive; // locomotive number
    quint16 train;
    quint16 faults;     // bits of the faulty units
    quint8 rssi;
    quint8 subscriberRssi;
    bool gps;           // coordinates by satellite (else "reliable" picket-kilometres)
};

// `count` octets of `value`, least significant first.
QByteArray littleEndian(quint32 value, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray subscriberRecord(const Subscriber &s)
{
    QByteArray r(29, '\0');
    const auto put = [&r](int at, int value) { r[at] = char(quint8(r.at(at)) | quint8(value)); };
    put(0, s.id & 0xFF);
    put(1, (s.id >> 8) & 0xFF);
    put(2, (s.id >> 16) & 0xFF);
    put(3, (s.gps ? 1 : 0) | (s.safetyDevice & 3) << 4);
    put(6, s.radioNumber & 0xFF);
    put(7, s.radioNumber >> 8);
    put(9, 1 << 4); // manufacturer 1
    put(10, (s.model & 0xF) | (s.month & 0xF) << 4);
    put(11, s.year);
    put(12, s.train & 0xFF);
    put(13, s.train >> 8);
    const quint16 state = quint16(~s.faults);
    put(15, state & 0xFF);
    put(16, state >> 8);
    put(17, s.subscriberRssi);
    put(18, s.rssi);
    put(19, (s.series & 0x3F) << 2);
    put(20, (s.series >> 6) & 0xF);
    put(20, (s.locomotive & 0xF) << 4);
    put(21, (s.locomotive >> 4) & 0xFF);
    put(22, (s.locomotive >> 12) & 0xF);
    if (s.gps) {
        // N 55°23, E 37°40 as the station packs them (bit 6 of octet 26: the fix is valid).
        put(23, 12);
        put(24, 40 | (37 & 3) << 6);
        put(25, (37 >> 2) | 5 << 4);
        put(26, 0x40 | 23 << 2);
        put(27, 55);
    }
    return r;
}

void addGroup(StationPrototype &t, qint32 id, const QString &name, qint32 purpose)
{
    t.Set_Group_Name(id, name);
    t.Set_Group_Purpose(id, purpose);
}

void addPictures(StationPrototype &t)
{
    static const char *const captions[] = {"Не контролируется", "Ожидание", "Нет связи", "Работает",
                                           "Неисправность"};
    for (int state = 0; state < 5; ++state) {
        PrototipePicture picture;
        picture.Set_Image(stationPicture(quint8(t.Get_Type_Number()), state));
        picture.Set_Width(PictureSize);
        picture.Set_Height(PictureSize);
        picture.Set_Caption(QString::fromUtf8(captions[state]));
        t.Set_Picture(state, picture);
    }
}

StationPrototype newType(quint8 number, const QString &name, const QString &note)
{
    StationPrototype t;
    t.Set_Type_Number(number);
    t.Set_Name(name);
    t.Set_Codec(QStringLiteral("Windows-1251"));
    t.Set_Note(note);
    addPictures(t);
    return t;
}

QJsonObject integer(int value)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("INTEGER")},
                       {QStringLiteral("value"), value}};
}

} // namespace

QString stateName(int state)
{
    switch (state) {
    case NotMonitored:
        return QStringLiteral("not monitored");
    case Waiting:
        return QStringLiteral("waiting");
    case NoLink:
        return QStringLiteral("no link");
    case Working:
        return QStringLiteral("working");
    case Faulty:
        return QStringLiteral("faulty");
    default:
        return QStringLiteral("state %1").arg(state);
    }
}

int expectedState(Behaviour behaviour)
{
    switch (behaviour) {
    case Behaviour::TurnsFaulty:
        return Faulty;
    case Behaviour::Silent:
        return NoLink;
    case Behaviour::Working:
    case Behaviour::EchoOnly:
        break;
    }
    return Working;
}

QString radioStateOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.1.0");
}
QString radioChannelOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.2.0");
}
QString radioPowerOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.3.0");
}
QString radioTemperatureOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.4.0");
}
QString radioModeOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.5.0");
}
QString radioSquelchOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.6.0");
}
QString radioCallSignOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.7.0");
}
QString radioModesOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.8.0");
}
QString radioSupplyOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.9.0");
}
QString radioSubscribersOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.10.0");
}
QString radioStationNameOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.11.0");
}
QString radioAlarmsOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.12.0");
}
QString radioLineOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.46.13.0");
}

QByteArray radioSupply()
{
    // Mains 227 V (9 bits), source 0 "сеть" (2 bits), battery 96 % (7 bits).
    const quint32 packed = 227u | 0u << 9 | 96u << 11;
    return littleEndian(packed, 3);
}

QByteArray radioLine()
{
    // Level 20 dB (6 bits), 4-wire ending (2 bits), delay 150 ms (8 bits).
    const quint32 packed = 20u | 1u << 6 | 150u << 8;
    return littleEndian(packed, 2);
}

QByteArray radioSubscribers()
{
    const QVector<Subscriber> heard{
        {2100145, 1, 3, 21, 6, 1452, 12, 4521, 7042, 0, 190, 175, true},
        {2100311, 2, 2, 19, 11, 1187, 11, 118, 6312, 1 << 9, 142, 120, false},
        {2100502, 1, 4, 23, 3, 1609, 12, 3307, 2214, 0, 201, 188, false},
    };
    QByteArray records;
    for (const Subscriber &s : heard)
        records += subscriberRecord(s);
    return "<DMRSRSLokMobList frq='151.825' power='1'>" + records.toBase64() +
           "</DMRSRSLokMobList>";
}

QString radioStationName()
{
    return QStringLiteral("Берёзовка-1");
}

QString repeaterStateOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.2.1.0");
}
QString repeaterPowerOid()
{
    return QStringLiteral("1.3.6.1.4.1.99.2.2.0");
}

QString repeaterPrototypeName()
{
    return QStringLiteral("CT840D72");
}

QString repeaterTemplateNote()
{
    return QStringLiteral("Перегон Ключи — Озёрная, основной канал");
}

namespace {
QString stationAddress(const QString &stationName)
{
    for (const Station &s : stations())
        if (s.name == stationName)
            return s.address;
    return QString();
}

// РТ Ключи on the channel given in Hz (receive, transmit).
QByteArray repeaterOn(quint32 receive, quint32 transmit)
{
    const QString address = stationAddress(QStringLiteral("РТ Ключи"));
    RepiterConfig config;
    config.Set_Year(2022);
    config.Set_Number(1187);
    config.Set_IP(address);
    config.Set_Mask(QStringLiteral("255.255.255.0"));
    config.Set_Gateway(address.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".1"));
    config.Set_Eth_Speed(4); // 100 Mbit/s full duplex
    config.Set_IP_Pult(stationAddress(QStringLiteral("Пульт ДНЦ")));
    config.Set_Frec_In(receive);
    config.Set_Frec_Out(transmit);
    config.Set_Power(1);
    config.Set_PSh(40);
    config.Set_Timer_Answer(30);
    config.Set_Lat_Grad(55);
    config.Set_Lat_Minute(12);
    config.Set_Lat_Secunde(30);
    config.Set_Lon_Grad(61);
    config.Set_Lon_Minute(24);
    config.Set_Lon_Secunde(10);
    config.Set_Multicast(QStringLiteral("239.192.0.4"));
    QByteArray packet = RepeaterPacket::encode(config, 1);
    // As the repeater sends its configuration, and as relaysetup stores a template.
    packet[1] = RepeaterPacket::kKindConfig;
    return packet;
}
} // namespace

QByteArray repeaterConfiguration()
{
    return repeaterOn(151225000, 155625000);
}

QByteArray repeaterTemplate()
{
    return repeaterOn(151825000, 156225000);
}

QString mapName()
{
    return QStringLiteral("Участок Берёзовка — Южная");
}

QStringList circles()
{
    return {QStringLiteral("Северный круг"), QStringLiteral("Центральный круг"),
            QStringLiteral("Южный круг")};
}

QString addressBlock()
{
    const QString block = qEnvironmentVariable("ZELKON_DEMO_BLOCK");
    return block.isEmpty() ? QStringLiteral("127.0") : block;
}

const QVector<Station> &stations()
{
    const QString block = addressBlock();
    const auto at = [&block](int host) { return QStringLiteral("%1.0.%2").arg(block).arg(host); };
    const QString north = circles().at(0), centre = circles().at(1), south = circles().at(2);
    static const QVector<Station> list{
        {QStringLiteral("Ст. Берёзовка"),
         at(2),
         RadioType,
         {80, 90},
         {north},
         Behaviour::Working,
         0},
        {QStringLiteral("Ст. Ключи"),
         at(3),
         RadioType,
         {260, 150},
         {north},
         Behaviour::Working,
         0},
        {QStringLiteral("РТ Ключи"),
         at(4),
         RepeaterType,
         {330, 40},
         {north},
         Behaviour::Working,
         0},
        {QStringLiteral("Ст. Озёрная"),
         at(5),
         RadioType,
         {440, 230},
         {north, centre},
         Behaviour::TurnsFaulty,
         1},
        {QStringLiteral("Ст. Сосновка"),
         at(6),
         RadioType,
         {600, 300},
         {centre},
         Behaviour::Working,
         0},
        {QStringLiteral("Ст. Каменка"),
         at(7),
         RadioType,
         {760, 260},
         {centre},
         Behaviour::Working,
         1},
        {QStringLiteral("Пульт ДНЦ"),
         at(8),
         ConsoleType,
         {640, 120},
         {centre},
         Behaviour::EchoOnly,
         0},
        {QStringLiteral("РТ Перевал"),
         at(9),
         RepeaterType,
         {900, 360},
         {centre, south},
         Behaviour::Silent,
         0},
        {QStringLiteral("Ст. Луговая"),
         at(10),
         RadioType,
         {800, 480},
         {south},
         Behaviour::Working,
         0},
        {QStringLiteral("Ст. Речная"),
         at(11),
         RadioType,
         {950, 580},
         {south},
         Behaviour::Working,
         1},
        {QStringLiteral("РТ Речная"),
         at(12),
         RepeaterType,
         {1100, 450},
         {south},
         Behaviour::Working,
         0},
        {QStringLiteral("Ст. Южная"),
         at(13),
         RadioType,
         {1090, 660},
         {south},
         Behaviour::Working,
         0},
    };
    return list;
}

QVector<Link> links()
{
    return {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6},  {5, 6},
            {4, 5}, {5, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}};
}

QVector<StationPrototype> stationTypes()
{
    StationPrototype radio =
        newType(RadioType, QStringLiteral("РС-46М"), QStringLiteral("Стационарная радиостанция"));
    addGroup(radio, 1, QStringLiteral("Состояние"), StatePurpose);
    addGroup(radio, 2, QStringLiteral("Индикация"), DisplayPurpose);
    addGroup(radio, 3, QStringLiteral("Параметры станции"), WindowPurpose);
    radio.Add_Parameter(parameter({radioStateOid(),
                                   QStringLiteral("Состояние станции"),
                                   0x0F,
                                   1,
                                   {{1, QStringLiteral("Отказ передатчика")},
                                    {ReceiverFault, QStringLiteral("Отказ приёмника")},
                                    {4, QStringLiteral("Перегрев усилителя")},
                                    {8, QStringLiteral("Нет основного питания")}},
                                   {{7, QStringLiteral("1")}}}));
    radio.Add_Parameter(parameter({radioChannelOid(),
                                   QStringLiteral("Канал"),
                                   1,
                                   2,
                                   {{0, QStringLiteral("осн.")}, {1, QStringLiteral("рез.")}},
                                   {}}));
    radio.Add_Parameter(parameter({radioPowerOid(),
                                   QStringLiteral("Мощность передатчика, Вт"),
                                   100,
                                   3,
                                   {},
                                   {{3, QStringLiteral("0")}, {4, QStringLiteral("100")}}}));
    radio.Add_Parameter(parameter(
        {radioTemperatureOid(),
         QStringLiteral("Температура блока, °C"),
         200,
         3,
         {},
         {{3, QStringLiteral("-60")}, {4, QStringLiteral("100")}, {7, QStringLiteral("1")}}}));

    radio.Add_Parameter(parameter({radioCallSignOid(),
                                   QStringLiteral("Позывной"),
                                   0,
                                   3,
                                   {},
                                   {},
                                   3}));
    radio.Add_Parameter(parameter({radioModesOid(),
                                   QStringLiteral("Режимы"),
                                   0x07,
                                   3,
                                   {{1, QStringLiteral("Ретрансляция")},
                                    {2, QStringLiteral("Шифрование")},
                                    {4, QStringLiteral("Запись переговоров")}},
                                   {},
                                   13}));
    radio.Add_Parameter(container(radioSupplyOid(), QStringLiteral("Электропитание"), 3,
                                  {{QStringLiteral("Напряжение сети, В"), 511, UnsignedCode, {}},
                                   {QStringLiteral("Источник"),
                                    3,
                                    IntegerCode,
                                    {{0, QStringLiteral("сеть")},
                                     {1, QStringLiteral("аккумулятор")}}},
                                   {QStringLiteral("Заряд аккумулятора, %"), 127, UnsignedCode,
                                    {}}}));
    radio.Add_Parameter(parameter({radioSubscribersOid(),
                                   QStringLiteral("Радиостанции локомотивов"),
                                   0,
                                   3,
                                   {},
                                   {{7, QStringLiteral("1")}},
                                   SubscriberListCode}));

    // The configurator's page: a choice and a number that the simulated stations answer and
    // take.
    addGroup(radio, 4, QStringLiteral("Радиоканал"), StationPrototype::PurposeConfigurator);
    radio.Add_Parameter(parameter({radioModeOid(),
                                   QStringLiteral("Режим работы"),
                                   2,
                                   4,
                                   {{0, QStringLiteral("симплекс")},
                                    {1, QStringLiteral("полудуплекс")},
                                    {2, QStringLiteral("дуплекс")}},
                                   {}}));
    radio.Add_Parameter(parameter({radioSquelchOid(),
                                   QStringLiteral("Порог шумоподавителя"),
                                   300,
                                   4,
                                   {},
                                   {{3, QStringLiteral("0")}, {4, QStringLiteral("250")}}}));
    radio.Add_Parameter(parameter({radioStationNameOid(),
                                   QStringLiteral("Название станции"),
                                   0,
                                   4,
                                   {},
                                   {},
                                   TextCode}));
    radio.Add_Parameter(parameter({radioAlarmsOid(),
                                   QStringLiteral("Сигнализация отказов"),
                                   0x07,
                                   4,
                                   {{1, QStringLiteral("Звуковая")},
                                    {2, QStringLiteral("Световая")},
                                    {4, QStringLiteral("На пульт ДНЦ")}},
                                   // Its ticked boxes are what the configurator writes.
                                   {{2, QStringLiteral("mask")}},
                                   BitGroupCode}));
    radio.Add_Parameter(container(radioLineOid(), QStringLiteral("Тональный канал"), 4,
                                  {{QStringLiteral("Уровень передачи, дБ"), 63, UnsignedCode, {}},
                                   {QStringLiteral("Окончание линии"),
                                    3,
                                    IntegerCode,
                                    {{0, QStringLiteral("2-проводное")},
                                     {1, QStringLiteral("4-проводное")}}},
                                   {QStringLiteral("Задержка включения, мс"), 255, UnsignedCode,
                                    {}}}));

    StationPrototype repeater =
        newType(RepeaterType, QStringLiteral("РТ-2"), QStringLiteral("Ретранслятор"));
    addGroup(repeater, 1, QStringLiteral("Состояние"), StatePurpose);
    repeater.Add_Parameter(parameter({repeaterStateOid(),
                                      QStringLiteral("Состояние ретранслятора"),
                                      0x07,
                                      1,
                                      {{1, QStringLiteral("Отказ канала 1")},
                                       {2, QStringLiteral("Отказ канала 2")},
                                       {4, QStringLiteral("Нет синхронизации")}},
                                      {{7, QStringLiteral("1")}}}));
    repeater.Add_Parameter(parameter(
        {repeaterPowerOid(),
         QStringLiteral("Питание"),
         0x03,
         1,
         {{1, QStringLiteral("Нет сети 220 В")}, {2, QStringLiteral("Разряд аккумулятора")}},
         {{7, QStringLiteral("1")}}}));

    // No SNMP parameters: the monitor judges it by ICMP echo alone.
    StationPrototype console =
        newType(ConsoleType, QStringLiteral("ПС-3"), QStringLiteral("Диспетчерский пульт"));

    return {radio, repeater, console};
}

QByteArray scenarioJson()
{
    QJsonObject radio{{radioStateOid(), integer(0)},
                      {radioChannelOid(), integer(0)},
                      {radioPowerOid(), integer(12)},
                      {radioTemperatureOid(), integer(38)},
                      {radioModeOid(), integer(1)},
                      {radioSquelchOid(), integer(120)},
                      {radioCallSignOid(),
                       QJsonObject{{QStringLiteral("type"), QStringLiteral("OCTET STRING")},
                                   {QStringLiteral("value"), QStringLiteral("BRZ-46M")}}},
                      {radioModesOid(), integer(5)},
                      {radioSupplyOid(), octets(radioSupply())},
                      {radioSubscribersOid(), octets(radioSubscribers())},
                      {radioStationNameOid(),
                       octets(QTextCodec::codecForName("Windows-1251")->fromUnicode(
                           radioStationName()))},
                      {radioAlarmsOid(), integer(3)},
                      {radioLineOid(), octets(radioLine())}};
    // What noisetune and iftune poll: each transceiver slot's squelch and IF level, its
    // transceiver type and its squelch threshold.
    const QString levels = QStringLiteral("1.3.6.1.4.1.52640.12.");
    const auto unsigned32 = [](int value) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("UInteger32")},
                           {QStringLiteral("value"), value}};
    };
    for (int n = 1; n <= 4; ++n) {
        radio.insert(levels + QStringLiteral("211.%1.0").arg(n), unsigned32(40 + 45 * (n - 1)));
        // Slot 1 is a КВ transceiver, whose IF level spans 16 bits; the УКВ slots span 8.
        radio.insert(levels + QStringLiteral("212.%1.0").arg(n),
                     unsigned32(n == 1 ? 41000 : 60 * (n - 1)));
        radio.insert(levels + QStringLiteral("%1.1.0").arg(784 + 8 * (n - 1)), integer(n == 1 ? 1 : 2));
        radio.insert(levels + QStringLiteral("1667.%1.0").arg(n), integer(150));
    }
    // Slot 1's threshold is an unsigned object that also takes the INTEGER noisetune writes.
    QJsonObject threshold = unsigned32(150);
    threshold.insert(QStringLiteral("writableAs"), QJsonArray{QStringLiteral("INTEGER")});
    radio.insert(levels + QStringLiteral("1539.1.0"), threshold);
    QJsonObject repeater{{repeaterStateOid(), integer(0)}, {repeaterPowerOid(), integer(0)}};

    QJsonArray agents;
    for (const Station &s : stations()) {
        if (s.behaviour == Behaviour::EchoOnly)
            continue;
        QJsonObject agent{{QStringLiteral("address"), s.address},
                          {QStringLiteral("profile"), s.type == RepeaterType
                                                          ? QStringLiteral("repeater")
                                                          : QStringLiteral("radio")}};
        if (s.type == RadioType)
            agent.insert(QStringLiteral("values"),
                         QJsonObject{{radioChannelOid(), integer(s.channel)}});
        if (s.behaviour == Behaviour::Silent)
            agent.insert(QStringLiteral("silent"), true);
        if (s.behaviour == Behaviour::TurnsFaulty) {
            const QString oid = s.type == RepeaterType ? repeaterStateOid() : radioStateOid();
            agent.insert(QStringLiteral("changes"),
                         QJsonArray{QJsonObject{{QStringLiteral("atMs"), FaultAfterMs},
                                                {QStringLiteral("values"),
                                                 QJsonObject{{oid, integer(ReceiverFault)}}}}});
        }
        agents.append(agent);
    }
    const QJsonObject scenario{
        {QStringLiteral("port"), 161},
        {QStringLiteral("community"), community()},
        {QStringLiteral("profiles"),
         QJsonObject{{QStringLiteral("radio"), radio}, {QStringLiteral("repeater"), repeater}}},
        {QStringLiteral("stations"), agents},
    };
    return QJsonDocument(scenario).toJson(QJsonDocument::Indented);
}

} // namespace demo
