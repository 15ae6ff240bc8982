#pragma once
#include "tests/sim/controller/CommandEntry.h"

#include <vector>

namespace vucansim {

/// Filter-table commands: write records (merging the values present), read one record, re-arm, factory restore.
class FilterCommands {
public:
    /// The commands of this family.
    static const std::vector<CommandEntry>& entries();
};

} // namespace vucansim
