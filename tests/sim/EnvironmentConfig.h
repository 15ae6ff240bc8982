#pragma once
#include <string>

namespace vucansim {

class Simulator;

/// Reads the simulator's VUCAN_SIM_* environment variables (listed in Simulator.h) into a simulator.
class EnvironmentConfig {
public:
    /// Applies every variable that is set; a value that does not parse is recorded as a violation.
    static void apply(Simulator& sim);
};

} // namespace vucansim
