#pragma once

#include <QStringList>

// The subscriber lists that stations report in list parameters (type codes 48, 50 and 51):
// the tables the parameter window shows them in.
namespace SubscriberLists {

// The column headers of list kind 48, 50 or 51 (its first table, or for kind 51 with `second`
// its table of hand-held radios); empty for any other kind.
QStringList headers(int kind, bool second = false);

} // namespace SubscriberLists
