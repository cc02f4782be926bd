#pragma once

#include <QString>
#include <QtGlobal>

// The transceiver types a slot reports and what the window makes of them.
namespace SlotTypes {
// The group title of slot 0..3 for a type byte, e.g. "ПП3: УКВ".
QString title(int slot, quint8 type);
// Whether the slot's group is usable (its curve and threshold shown) for the type.
bool usable(int slot, quint8 type);
// Whether the slot's threshold is drawn and set for the type.
bool hasThreshold(int slot, quint8 type);
} // namespace SlotTypes
