#pragma once
#include "tests/sim/controller/CommandEntry.h"

#include <vector>

namespace vucansim {

/// Fuse commands: reset, the three thresholds, and the current, state, peak, accumulator and parameter queries.
class FuseCommands {
public:
    /// The commands of this family.
    static const std::vector<CommandEntry>& entries();
};

} // namespace vucansim
