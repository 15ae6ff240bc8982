#pragma once
#include <cstdint>
#include <vector>

namespace vucansim {

/// Builds the HID report descriptor of the simulated device: one vendor-defined input and one output report.
class ReportDescriptor {
public:
    /// Descriptor for reports of reportLength bytes (report-id byte included); numbered reports carry report id 1.
    static std::vector<uint8_t> build(int reportLength, bool numbered);
};

} // namespace vucansim
