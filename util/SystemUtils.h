#pragma once
#include "util/CBuffer.h"

#include <cstdint>
#include <string>

namespace zelutil {

/// Suspends the calling thread (through the installed clock).
void sleepMicroseconds(unsigned int microseconds);

/// Local milliseconds since 1970 (standard offset only); use differences between readings.
int64_t currentMillis();

/// Current offset of local time from UTC in seconds, daylight saving included, east positive (two's complement).
uint32_t localUTCOffset();

/// Copies source to target when the target is missing or older; logs failures, throws nothing.
void copyFileIfNewer(const wchar_t* source, const wchar_t* target);

/// printf-style formatting into a byte string.
std::string formatString(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace zelutil
