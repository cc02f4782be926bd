#pragma once

#include <QtGlobal>

// The event-log rows of a program's start-up (`num_event` and `value_event`), shared by the
// common start-up and the programs that build their own from its pieces.
namespace StartupEvents {

constexpr uint ProgramStart = 0x001;
constexpr uint ProgramEnd = 0x002;
constexpr uint LoginAttempt = 0x003;
constexpr uint NetworkFailure = 0x004;

// Values of LoginAttempt.
constexpr quint64 EmptyLogin = 1;
constexpr quint64 AccessDenied = 2;
constexpr quint64 AccessAllowed = 3;

} // namespace StartupEvents
