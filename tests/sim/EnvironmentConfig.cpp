/*
 * Reads the VUCAN_SIM_* environment variables into a Simulator. Numbers go through number(), which
 * parses and range-checks them and records a violation instead of applying a bad value. Strings
 * are widened byte by byte. The device settings are edited in one copy and written back with a
 * single setDevice call. The timing, silence, version and record-file settings then follow one
 * call each, so violations come out in that order.
 */
#include "tests/sim/EnvironmentConfig.h"

#include "tests/sim/Simulator.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vucansim {
namespace {

// The value of a set variable as a number (decimal or 0x hex); a value that does not parse, or lies outside
// [low, high], is a violation and changes nothing.
bool number(Simulator& sim, const char* name, long long& out, long long low = LLONG_MIN, long long high = LLONG_MAX)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 also reads a leading 0 as octal. errno is cleared first so that ERANGE can only come
    // from this call.
    out = std::strtoll(text, &end, 0);
    if (!end || *end != '\0' || errno == ERANGE) {
        sim.recordViolation(std::string(name) + " is not a number: " + text);
        return false;
    }
    // out already holds the parsed value here, e.g. 66691 for "0x10483", so callers must go by the
    // return value and not by out.
    if (out < low || out > high) {
        sim.recordViolation(std::string(name) + " is out of range (" + std::to_string(low) + " to " +
                            std::to_string(high) + "): " + text);
        return false;
    }
    return true;
}

// Each byte becomes one wide character of the same value, 0 to 255, with no multibyte decoding, so
// "X42" gives L"X42".
std::wstring widen(const char* text)
{
    std::wstring out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return out;
}

} // namespace

void EnvironmentConfig::apply(Simulator& sim)
{
    DeviceSettings device = sim.device();
    long long n = 0;
    if (number(sim, "VUCAN_SIM_VENDOR_ID", n, 0, 0xFFFF))
        device.vendorId = static_cast<uint16_t>(n);
    if (number(sim, "VUCAN_SIM_PRODUCT_ID", n, 0, 0xFFFF))
        device.productId = static_cast<uint16_t>(n);
    // Lengths the framing cannot carry stay allowed: they are how a host's refusal of them is tried.
    if (number(sim, "VUCAN_SIM_REPORT_LENGTH", n, 1, 4096))
        device.reportLength = static_cast<int>(n);
    if (const char* text = std::getenv("VUCAN_SIM_USB_SERIAL"))
        device.serialNumber = widen(text);
    if (const char* text = std::getenv("VUCAN_SIM_PRODUCT_STRING"))
        device.product = widen(text);
    sim.setDevice(device);

    // Zero or a negative time parses but is dropped without a violation.
    if (number(sim, "VUCAN_SIM_ABSENT_MS", n) && n > 0)
        sim.setAbsentFor(n);
    if (number(sim, "VUCAN_SIM_RESET_ABSENT_MS", n))
        sim.setResetAbsentMillis(n);
    if (number(sim, "VUCAN_SIM_REPORT_INTERVAL_US", n, 0, UINT_MAX))
        sim.setReportIntervalMicros(static_cast<unsigned>(n));
    if (number(sim, "VUCAN_SIM_SILENT_AFTER", n, -1, INT_MAX))
        sim.setSilentAfter(static_cast<int>(n));
    if (const char* text = std::getenv("VUCAN_SIM_VERSION")) {
        unsigned major = 0, minor = 0;
        char letter = 0;
        // "1-5-A" fills only one field and "1.300.A" fails the 0xFF bound. Text after the letter
        // is not checked.
        if (std::sscanf(text, "%u.%u.%c", &major, &minor, &letter) == 3 && major <= 0xFF && minor <= 0xFF)
            sim.setInterfaceVersion(static_cast<uint8_t>(major), static_cast<uint8_t>(minor), letter);
        else
            sim.recordViolation(std::string("VUCAN_SIM_VERSION does not read as major.minor.letter: ") + text);
    }
    const char* violations = std::getenv("VUCAN_SIM_VIOLATIONS_FILE");
    const char* frames = std::getenv("VUCAN_SIM_FRAMES_FILE");
    // The variable that is not set is passed as an empty string.
    if (violations || frames)
        sim.setRecordFiles(violations ? violations : "", frames ? frames : "");
}

} // namespace vucansim
