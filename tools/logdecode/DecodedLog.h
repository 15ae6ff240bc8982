#pragma once
// What reading an encrypted log file gives: its records and how far it could be read.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/// The records of a log file, as far as it could be read, and where and why reading stopped.
struct DecodedLog {
    /// Receives each record, without its line feed, as soon as it has been read.
    using RecordSink = std::function<void(const std::string& record)>;

    /// Longest record read; a longer line is no record the program writes, and holding it would let one
    /// damaged or forged file take any amount of memory.
    static constexpr size_t kMaxRecord = size_t(64) << 20;

    std::vector<std::string> records; ///< whole lines, without their line feed, "Closing log." included
                                      ///< (empty when they were handed to a sink instead)
    size_t count = 0;                 ///< records read, whether kept or handed out
    std::string incomplete;           ///< the start of a last line that has no line feed
    bool closed = false;              ///< ended normally: "Closing log." followed by the zero bytes
    std::string problem;              ///< empty when the whole file was read
    size_t stoppedAt = 0;             ///< file offset where reading stopped (the file size when complete)
};
