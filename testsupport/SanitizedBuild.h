#pragma once

// Whether this build carries the address sanitizer: the same work takes it several times the
// processor time of a build for use, so a bound on work measured in it is a bound of its own.
#if defined(__SANITIZE_ADDRESS__)
#define ZELKON_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKON_SANITIZED_BUILD 1
#endif
#endif
#ifndef ZELKON_SANITIZED_BUILD
#define ZELKON_SANITIZED_BUILD 0
#endif

constexpr bool SanitizedBuild = ZELKON_SANITIZED_BUILD != 0;
