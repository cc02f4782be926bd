#pragma once

#include "proto/StationPrototype.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

// What the demo shows: a stretch of railway with a dozen radio stations, repeaters and one
// dispatcher console, the three station types they belong to and how each simulated station
// behaves. Everything the demo loads, simulates and checks comes from this one table, so the
// database, the simulator's scenario and the expected states never disagree.
namespace demo {

// How a simulated station behaves during the demo, and so which state the monitor must give it.
enum class Behaviour {
    Working,     // answers every poll, no fault bit
    TurnsFaulty, // answers; after FaultAfterMs its state parameter shows a fault bit
    Silent,      // its agent answers nothing
    EchoOnly,    // its type has no SNMP parameters: judged by ICMP echo (127.x answers)
};

// The states as the monitor numbers them (one byte per station of an open map).
enum State : int { NotMonitored = 0, Waiting = 1, NoLink = 2, Working = 3, Faulty = 4 };

// "working", "faulty", "no link", ...
QString stateName(int state);
// The state the monitor gives a station of that behaviour once it has judged it.
int expectedState(Behaviour behaviour);

struct Station
{
    QString name;
    QString address; // dotted, <block>.0.2 and up
    quint8 type;     // station type number
    QPoint position; // top-left corner of the picture on the map
    QStringList circles;
    Behaviour behaviour;
    int channel; // value of the displayed channel parameter (radio stations)
};

struct Link
{
    int first; // indexes into stations()
    int second;
};

// The SNMP community of every parameter and of the simulated agents.
inline QString community()
{
    return QStringLiteral("kestrel");
}

// Settings of the demo installation: a short polling period and few silent rounds, so that the
// whole story (working, faulty, no link) plays within a minute.
constexpr int PollPeriodSeconds = 5;
constexpr int SilentRounds = 2;
// When the station that turns faulty does so, counted from the simulator's start.
constexpr int FaultAfterMs = 15000;

// Station-type numbers.
constexpr quint8 RadioType = 1;
constexpr quint8 RepeaterType = 2;
constexpr quint8 ConsoleType = 3;

// OIDs of the simulated agents.
QString radioStateOid();
QString radioChannelOid();
QString radioPowerOid();
QString radioTemperatureOid();
QString radioModeOid();
QString radioCallSignOid();
QString radioModesOid();
QString radioSquelchOid();
// Kinds beyond numbers and choices: an electrical supply (a container, parameter window), the
// locomotive radios the station hears (a subscriber list, parameter window), and the
// configurator's text, bit group and container.
QString radioSupplyOid();
QString radioSubscribersOid();
QString radioStationNameOid();
QString radioAlarmsOid();
QString radioLineOid();
// Their values as the simulated stations answer them: the containers' packed octets, the list
// document (three records of 29 octets, Base64 in the root element), the station's name.
QByteArray radioSupply();
QByteArray radioLine();
QByteArray radioSubscribers();
QString radioStationName();
QString repeaterStateOid();
QString repeaterPowerOid();

// Fault bit the station that turns faulty raises ("Отказ приёмника").
constexpr int ReceiverFault = 2;

// The first two parts of every demo address ($ZELKON_DEMO_BLOCK, else 127.0): the stations
// are <block>.0.2 to <block>.0.13.
QString addressBlock();

// The repeater prototype relaysetup stores its templates under, and the demo's template of it.
QString repeaterPrototypeName();
QString repeaterTemplateNote();
// РТ Ключи as relaysetup sees it: the configuration it holds (its own address, mask and gateway
// of the demo block, on the stretch's reserve channel), and the template that puts it on the
// main channel with the same network settings. Both as a repeater sends them (kind 88), the
// form of a .CT840D72 file and of a stored template.
QByteArray repeaterConfiguration();
QByteArray repeaterTemplate();

QString mapName();
constexpr int MapWidth = 1200;
constexpr int MapHeight = 760;
// Drawn size of every station picture.
constexpr int PictureSize = 48;

QStringList circles();
const QVector<Station> &stations();
QVector<Link> links();

// The station types, in the order of their B_P_<n> rows (type numbers 1, 2, 3).
QVector<StationPrototype> stationTypes();

// The station simulator's scenario (JSON) for every station with an SNMP agent.
QByteArray scenarioJson();

} // namespace demo
