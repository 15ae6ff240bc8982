#pragma once
#include "tests/sim/controller/CommandEntry.h"

#include <vector>

namespace vucansim {

/// The bootloader's 'T' commands: reset, version and state. Unanswered while the application runs; the restart
/// after an acknowledged reset is the Bootloader's.
class BootloaderCommands {
public:
    /// The commands of this family.
    static const std::vector<CommandEntry>& entries();
};

} // namespace vucansim
