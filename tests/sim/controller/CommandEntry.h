#pragma once
#include "tests/sim/Frame.h"
#include "tests/sim/controller/ControllerState.h"

#include <cstdint>
#include <optional>

namespace vucansim {

/// One command the controller answers: frame type, code and the function that carries it out on the state.
struct CommandEntry {
    /// Carries out a request on the state; std::nullopt leaves it unanswered.
    using Fn = std::optional<Frame> (*)(ControllerState& state, const Frame& request);

    uint8_t type = 'S'; ///< request frame type
    uint8_t code = 0;   ///< request code
    Fn fn = nullptr;    ///< what the controller does
};

} // namespace vucansim
