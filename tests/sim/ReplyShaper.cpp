/*
 * Turns a handler's reply frame, together with the reply faults matched to its request, into
 * input-queue items. The faults are first merged into one. The frame is then edited (code, payload
 * length, extra payload), encoded, given altered type, length and checksum bytes, and possibly
 * truncated; a raw byte fault replaces all of that. The result holds optional empty reports queued
 * before the reply, with the read hold and delay, plus the late and absence values that the caller
 * acts on.
 */
#include "tests/sim/ReplyShaper.h"

#include "tests/sim/Simulator.h"

#include <algorithm>

namespace vucansim {
namespace {

// The length byte counts the payload plus four header and checksum bytes, so 251 is the largest
// payload it can hold (251 + 4 = 255).
constexpr size_t kMaxPayload = 251;

// Later faults win for single values; flags add up.
ReplyFault merge(const std::vector<ReplyFault>& faults)
{
    ReplyFault m;
    for (const ReplyFault& f : faults) {
        m.silent = m.silent || f.silent;
        m.delayReads += f.delayReads;
        m.delayMillis += f.delayMillis;
        m.late = m.late || f.late;
        if (f.linkError) m.linkError = f.linkError;
        if (f.code) m.code = f.code;
        if (f.payloadBytes) m.payloadBytes = f.payloadBytes;
        m.extraPayload.insert(m.extraPayload.end(), f.extraPayload.begin(), f.extraPayload.end());
        // XOR masks combine by XOR, so two faults that flip the same bit cancel out.
        m.checksumXor ^= f.checksumXor;
        if (f.lengthByte) m.lengthByte = f.lengthByte;
        if (f.typeByte) m.typeByte = f.typeByte;
        if (f.truncateTo) m.truncateTo = f.truncateTo;
        m.leading.insert(m.leading.end(), f.leading.begin(), f.leading.end());
        m.trailing.insert(m.trailing.end(), f.trailing.begin(), f.trailing.end());
        if (f.raw) m.raw = f.raw;
        m.emptyReportsBefore += f.emptyReportsBefore;
        // Absences overlap rather than add up: only the longest one is kept.
        m.absentMillisAfter = std::max(m.absentMillisAfter, f.absentMillisAfter);
    }
    return m;
}

} // namespace

ReplyShaper::Result ReplyShaper::shape(const std::optional<Frame>& reply, uint8_t requestType,
                                       const std::vector<ReplyFault>& faults, int reportLength, int64_t nowMillis)
{
    const ReplyFault f = merge(faults);
    Result result;
    result.late = f.late;
    result.absentMillisAfter = f.absentMillisAfter;
    // A silent fault queues nothing, but the absence after the request still applies.
    if (f.silent)
        return result;

    std::optional<Frame> frame = reply;
    // A link error replaces the handler's reply entirely, even when the handler gave none.
    if (f.linkError)
        frame = Simulator::errorReply(*f.linkError);
    std::vector<uint8_t> bytes;
    if (f.raw) {
        bytes = *f.raw;
    } else if (frame) {
        if (f.code)
            frame->code = *f.code;
        // payloadBytes only shortens the payload; a value at or above the current size leaves it
        // alone.
        if (f.payloadBytes && *f.payloadBytes < frame->payload.size())
            frame->payload.resize(*f.payloadBytes);
        frame->payload.insert(frame->payload.end(), f.extraPayload.begin(), f.extraPayload.end());
        // An overlong payload is cut to fit and flagged, so the length byte stays correct.
        if (frame->payload.size() > kMaxPayload) {
            result.payloadTooLong = true;
            frame->payload.resize(kMaxPayload);
        }
        bytes = Simulator::encode(*frame, requestType);
        if (f.typeByte)
            bytes[0] = *f.typeByte;
        if (f.lengthByte)
            bytes[1] = *f.lengthByte;
        // Keep the checksum right for the edited bytes, so each fault shows on its own.
        uint8_t check = 0;
        // Recomputes the XOR over all bytes but the last, then applies checksumXor; e.g.
        // checksumXor 0x01 flips the low bit of an otherwise correct checksum.
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            check ^= bytes[i];
        bytes.back() = static_cast<uint8_t>(check ^ f.checksumXor);
        // Truncation comes after the checksum, so the cut bytes are the prefix of a frame that was
        // otherwise well formed.
        if (f.truncateTo && *f.truncateTo < bytes.size())
            bytes.resize(*f.truncateTo);
    } else {
        // With no reply and no raw bytes nothing is queued, but the late and absence values are
        // still returned.
        return result;
    }

    for (int i = 0; i < f.emptyReportsBefore; ++i) {
        InputQueue::Item empty;
        // Each empty report is a full-length framed report with id 1 and chunk 0, sent verbatim,
        // and is at least 4 bytes so the header fits.
        empty.bytes.assign(static_cast<size_t>(std::max(reportLength, 4)), 0);
        empty.bytes[0] = 0x01;
        empty.verbatim = true;
        // The read hold goes only to the first item of the sequence, whether that is an empty
        // report or the reply itself.
        empty.holdReads = i == 0 ? f.delayReads : 0;
        empty.dueMillis = nowMillis + f.delayMillis;
        result.items.push_back(std::move(empty));
    }
    InputQueue::Item item;
    item.bytes = f.leading;
    // Leading and trailing bytes go into the same item as the encoded frame, so they reach the
    // host in one stream with it.
    item.bytes.insert(item.bytes.end(), bytes.begin(), bytes.end());
    item.bytes.insert(item.bytes.end(), f.trailing.begin(), f.trailing.end());
    item.holdReads = f.emptyReportsBefore > 0 ? 0 : f.delayReads;
    item.dueMillis = nowMillis + f.delayMillis;
    result.items.push_back(std::move(item));
    return result;
}

} // namespace vucansim
