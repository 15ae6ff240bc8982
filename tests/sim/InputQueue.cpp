/*
 * Holds what the device still has to send and cuts it into input reports on each host read. The
 * caller asks status first: Held means it calls consumeHold, NotDue gives a due time, and only
 * Ready may be followed by nextReport. offset_ and seqInItem_ track progress through the head item
 * and reset whenever the head changes or restarts. Verbatim items go out whole as one report,
 * while others are sliced into raw newline-ended reports or into reports with a four-byte header
 * and data.
 */
#include "tests/sim/InputQueue.h"

#include <algorithm>

namespace vucansim {

void InputQueue::push(Item item)
{
    // Nothing to send is silence: an empty item at the head would end a read at once with no report.
    if (!item.verbatim && item.bytes.empty())
        return;
    items_.push_back(std::move(item));
}

// The progress counters belong to the head, so they are reset along with the items.
void InputQueue::clear()
{
    items_.clear();
    offset_ = 0;
    seqInItem_ = 0;
}

InputQueue::Status InputQueue::status(int64_t nowMillis, int64_t& dueAt) const
{
    if (items_.empty())
        return Status::Empty;
    const Item& head = items_.front();
    // A hold is checked before the due time, so a held item reports Held even if it is also not
    // yet due; dueAt is written only for NotDue.
    if (head.holdReads > 0)
        return Status::Held;
    if (head.dueMillis > nowMillis) {
        dueAt = head.dueMillis;
        return Status::NotDue;
    }
    return Status::Ready;
}

void InputQueue::consumeHold()
{
    if (!items_.empty() && items_.front().holdReads > 0)
        --items_.front().holdReads;
}

bool InputQueue::headReady(int64_t nowMillis) const
{
    int64_t ignored = 0;
    return status(nowMillis, ignored) == Status::Ready;
}

// The head's bytes are all out: the next item follows, or an endless head starts over.
void InputQueue::headSent()
{
    // An endless head is never popped, so it restarts from its first byte and its first sequence
    // number.
    if (items_.front().endless) {
        offset_ = 0;
        seqInItem_ = 0;
        return;
    }
    popHead();
}

void InputQueue::popHead()
{
    items_.pop_front();
    offset_ = 0;
    seqInItem_ = 0;
}

std::vector<uint8_t> InputQueue::nextReport(const Shape& shape, int64_t nowMillis)
{
    // A length below 1 is raised to 1, so the report vector is never empty.
    const size_t length = static_cast<size_t>(std::max(shape.reportLength, 1));
    while (!items_.empty() && !items_.front().verbatim && offset_ >= items_.front().bytes.size())
        popHead();
    if (items_.empty())
        return {};
    if (items_.front().verbatim) {
        // An endless verbatim head is returned as a copy and stays at the head.
        if (items_.front().endless)
            return items_.front().bytes;
        std::vector<uint8_t> report = std::move(items_.front().bytes);
        popHead();
        return report;
    }

    std::vector<uint8_t> report(length, 0);
    if (shape.raw) {
        // Plain bytes from offset 0, up to and including the first newline.
        size_t used = 0;
        bool newline = false;
        // Stopping at used + 1 < length leaves the last byte zero: a 64-byte report carries at
        // most 63 data bytes. Filling stops at a newline, at a held, undue or verbatim head, or,
        // without pack, after one item.
        while (used + 1 < length && !newline && !items_.empty() && headReady(nowMillis) &&
               !items_.front().verbatim) {
            const Item& head = items_.front();
            while (used + 1 < length && offset_ < head.bytes.size() && !newline) {
                report[used] = head.bytes[offset_++];
                newline = report[used++] == 0x0A;
            }
            if (offset_ >= head.bytes.size())
                headSent();
            if (!shape.pack)
                break;
        }
        return report;
    }

    // Four header bytes come first: 0x01, the data count, the sequence and the total. The count is
    // one byte, so room is capped at 255. With length 64, room is 60, and 16 with chunk 16.
    size_t room = length > 4 ? std::min<size_t>(length - 4, 255) : 0;
    if (shape.chunk > 0)
        room = std::min(room, static_cast<size_t>(shape.chunk));
    const Item& first = items_.front();
    // Total is the number of reports the first item needs: 130 bytes at room 60 give 3.
    const size_t total = room ? (first.bytes.size() + room - 1) / room : 0;
    const int seq = ++seqInItem_;
    size_t used = 0;
    while (used < room && !items_.empty() && headReady(nowMillis) && !items_.front().verbatim) {
        const Item& head = items_.front();
        const size_t take = std::min(room - used, head.bytes.size() - offset_);
        std::copy_n(head.bytes.begin() + static_cast<std::ptrdiff_t>(offset_), take, report.begin() + 4 + used);
        used += take;
        offset_ += take;
        if (offset_ >= head.bytes.size())
            headSent();
        if (!shape.pack)
            break;
    }
    report[0] = 0x01;
    report[1] = static_cast<uint8_t>(used);
    if (shape.garbageSeq) {
        // A linear congruential step; its higher bits give the two garbage bytes.
        garbage_ = garbage_ * 1103515245u + 12345u;
        report[2] = static_cast<uint8_t>(garbage_ >> 16);
        report[3] = static_cast<uint8_t>(garbage_ >> 24);
    } else {
        // Sequence and total keep only their low byte.
        report[2] = static_cast<uint8_t>(seq);
        report[3] = static_cast<uint8_t>(total);
    }
    return report;
}

} // namespace vucansim
