#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

class QLabel;

namespace ConsoleAddress {

// The console's address as its field reads (the lenient reading of an address typed or found in
// a file). When that is 0.0.0.0 (nothing typed, or a file whose console had none) a network
// step would go to nobody: `status` says so and nothing is returned.
std::optional<QHostAddress> given(const QString &typed, QLabel *status);

} // namespace ConsoleAddress
