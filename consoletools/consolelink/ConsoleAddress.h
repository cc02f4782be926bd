#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

class QLabel;

namespace ConsoleAddress {

// The console's address as its field shows it (TypedField::shown). Nothing typed, or 0.0.0.0 (a
// file whose console had none), would send a network step to nobody: `status` says so. An
// address the field cannot hold (a group above 255, an empty group) is named in `status`
// ("IP-адрес ПС: 878 — больше 255") rather than cut to fit. Nothing is returned in either case.
std::optional<QHostAddress> given(const QString &shown, QLabel *status);

// The range a program keeps for its next start ("10.1.2.0"): the address shown with its last
// group 0, only when it was typed whole ("0.0.0.0" when nothing was typed); nothing else is
// kept as if it had been typed.
std::optional<QString> range(const QString &shown);

} // namespace ConsoleAddress
