#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class RepiterConfig;

// The repeater's own network settings judged before they leave the window. One check serves
// every path: a configuration that no device could hold is neither written to the repeater nor
// saved into a template or a file, and is not taken from one; a write that moves the repeater
// to another address is asked about first.
namespace RepeaterAddresses {

// The address fields the check judges, as the window shows them.
enum class Field { Ip, Mask, Gateway, Multicast, Console };

struct Fault
{
    Field field;
    QString line; // " - Маска подсети 255.0.255.0: не маска подсети"
};

// The address as the packet carries it: each part's low 8 bits, a missing part 0.
QString sent(const QString &text);

// True when the text is a whole address: four numbers 0-255 joined by dots (TypedValue).
bool whole(const QString &text);

// What no device can hold, in field order: an address typed half or with a group above 255
// (named as TypedValue names it: "256 — больше 255");
// an own address that is none (0.0.0.0), in 0.x.x.x, a group, reserved or broadcast address,
// or its subnet's own or broadcast address; a mask that is none or whose ones do not run
// together; a gateway that is such an address, the own address itself or outside the own
// subnet (0.0.0.0 is no gateway and passes); a multicast address that is no group address
// (0.0.0.0 is none and passes); a console address that is such an address, the own address or
// the own subnet's own or broadcast address (it may lie beyond the gateway; 0.0.0.0 is none and
// passes). Loopback addresses pass. Empty when there is none.
QList<Fault> impossible(const RepiterConfig &config);
QStringList lines(const QList<Fault> &faults);

// What a write of `config` would do to a repeater that answers at `answersOn`, one line each:
// another own address. Empty when the write keeps it where it is.
QStringList risky(const RepiterConfig &config, const QString &answersOn);

} // namespace RepeaterAddresses
