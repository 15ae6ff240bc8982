#pragma once
#include "tests/sim/controller/CommandInjection.h"
#include "tests/sim/controller/ControllerState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vucansim {

/// Parses the controller's VUCAN_SIM_* settings (see Controller.h for the list and formats).
class ControllerEnvironment {
public:
    /// The variable names, the one that selects the product first (it replaces the whole state).
    static const std::vector<std::string>& names();
    /// Applies one setting to the state or the injection list; false when the name or value is not understood.
    static bool apply(const std::string& name, const std::string& value, ControllerState& state,
                      std::vector<CommandInjection>& injections);

    /// A decimal or 0x-hex number, optionally negative; nothing for anything else.
    static std::optional<long long> number(const std::string& text);
    /// Comma-separated numbers, each within [0, limit]; nothing when any item fails.
    static std::optional<std::vector<unsigned>> list(const std::string& text, unsigned limit);
    /// "01-123456-ABCD" or 16 hex digits.
    static std::optional<std::array<uint8_t, 8>> serial(const std::string& text);
    /// "B - C.c - A.a - D.d" into the ten-byte version record.
    static std::optional<std::array<uint8_t, 10>> versions(const std::string& text);
    /// "code:action[=value][@nth][*times]" items separated by ';'.
    static std::optional<std::vector<CommandInjection>> injections(const std::string& text);
};

} // namespace vucansim
