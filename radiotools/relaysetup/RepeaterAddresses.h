#pragma once

#include <QString>
#include <QStringList>

class RepiterConfig;

// The repeater's own network settings judged before they leave the window: a configuration
// that no device could hold is not taken from a template or a file, and a write that can take
// the repeater off the network is asked about first.
namespace RepeaterAddresses {

// The address as the packet carries it: each part's low 8 bits, a missing part 0.
QString sent(const QString &text);

// The addresses no device can hold, one line each (" - IP-адрес 239.1.1.1: …"): an own address
// or gateway that is a group, reserved or broadcast address, a mask whose ones do not run
// together, a multicast address that is no group address. Empty when there is none.
QStringList impossible(const RepiterConfig &config);

// What a write of `config` would do to a repeater that answers at `answersOn`, one line each:
// the address or the mask 0.0.0.0, another own address. Empty when the write keeps it where
// it is.
QStringList risky(const RepiterConfig &config, const QString &answersOn);

} // namespace RepeaterAddresses
