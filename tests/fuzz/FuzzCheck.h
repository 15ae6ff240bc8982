#pragma once
// Invariant checks of the fuzz targets: a broken invariant is a finding, so it stops the run like a crash.
#include <cstdio>
#include <cstdlib>

/// Aborts with the failed condition and a printf-style detail when the condition does not hold.
#define FUZZ_REQUIRE(condition, ...)                                                                          \
    do {                                                                                                      \
        if (!(condition)) {                                                                                   \
            std::fprintf(stderr, "invariant broken at %s:%d: %s: ", __FILE__, __LINE__, #condition);          \
            std::fprintf(stderr, __VA_ARGS__);                                                                \
            std::fputc('\n', stderr);                                                                         \
            std::abort();                                                                                     \
        }                                                                                                     \
    } while (0)

namespace fuzzsupport {

/// Runs the step; false when it threw a Failure (anything else escapes and stops the run as a finding).
template <typename Failure, typename Step>
bool completes(Step step)
{
    try {
        step();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

} // namespace fuzzsupport
