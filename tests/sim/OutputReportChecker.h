#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vucansim {

/// Checks the host's output reports byte by byte against the report layout and extracts their data bytes.
class OutputReportChecker {
public:
    /// Data bytes of one framed report ([01][c][seq][N][c bytes][zero pad], exactly L bytes); deviations are
    /// appended to violations. lastOfWrite tells whether the report closed a write (seq == N).
    std::vector<uint8_t> takeFramed(const uint8_t* report, size_t length, int reportLength,
                                    std::vector<std::string>& violations, bool& lastOfWrite);
    /// Data bytes of one raw report ([00][L - 1 bytes]); deviations are appended to violations.
    std::vector<uint8_t> takeRaw(const uint8_t* report, size_t length, int reportLength,
                                 std::vector<std::string>& violations);
    /// Forgets a write in progress (new connection, or a write the host abandoned).
    void reset();

private:
    int expectedSeq_ = 1;  // sequence number of the next report; 1 starts a new write
    int total_ = 0;        // N of the write in progress
};

} // namespace vucansim
