#pragma once
#include "tests/sim/controller/CommandEntry.h"

#include <vector>

namespace vucansim {

/// K-line tests, the diagnostic-bus family, the blink code and the self test.
class DiagnosticCommands {
public:
    /// The commands of this family.
    static const std::vector<CommandEntry>& entries();
};

} // namespace vucansim
