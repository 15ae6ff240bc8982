#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vucansim {

/// What the device has to send to the host, cut into input reports on demand.
class InputQueue {
public:
    /// One item of device output: bytes to cut into reports, or one report delivered as it stands.
    struct Item {
        std::vector<uint8_t> bytes;  ///< data bytes, or the whole report when verbatim
        bool verbatim = false;       ///< deliver bytes as one input report, unchanged
        int holdReads = 0;           ///< host reads that find nothing before this item may go
        int64_t dueMillis = 0;       ///< clock time before which this item does not go
        bool endless = false;        ///< sent over and over for ever: nothing queued after it ever goes
    };

    /// How reports are cut.
    struct Shape {
        int reportLength = 64;   ///< L, report-id byte included
        bool raw = false;        ///< raw layout: plain bytes up to a newline, no header
        int chunk = 0;           ///< most data bytes per report; 0 = as many as fit
        bool pack = false;       ///< a report may run on into the next item
        bool garbageSeq = false; ///< sequence and total bytes carry garbage
    };

    /// State of the head of the queue.
    enum class Status { Ready, Held, NotDue, Empty };

    /// Appends an item; an item with no bytes to cut is dropped.
    void push(Item item);
    /// Drops everything.
    void clear();
    /// State of the head at this time; dueAt gets its due time when NotDue.
    Status status(int64_t nowMillis, int64_t& dueAt) const;
    /// Counts one read that found the head held back.
    void consumeHold();
    /// Cuts the next input report; only when status is Ready.
    std::vector<uint8_t> nextReport(const Shape& shape, int64_t nowMillis);

private:
    bool headReady(int64_t nowMillis) const;
    void popHead();
    void headSent();

    std::deque<Item> items_;
    size_t offset_ = 0;        // bytes of the head already sent
    int seqInItem_ = 0;        // reports of the head already sent
    unsigned garbage_ = 0x5A;  // state of the garbage sequence bytes
};

} // namespace vucansim
