#pragma once
// Faults of the wire: what the device sends back, after the controller has carried the request out. Counts read the
// same as the controller's own faults (CommandInjection): nth is the first matching request, times how many in a row
// or kForever, both counted from the moment the fault is injected.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vucansim {

/// Matches any frame type or command code in a Match.
constexpr int kAny = -1;
/// A Match that applies to every matching request from its n-th on.
constexpr int kForever = -1;

/// Which host requests a reply fault applies to, counted from the moment it is injected.
struct Match {
    int type = kAny;  ///< request frame type, or kAny
    int code = kAny;  ///< request command code, or kAny
    int nth = 1;      ///< first matching request it applies to (1 = the next one)
    int times = 1;    ///< matching requests in a row it applies to, or kForever
};

/// What happens to the reply of a matched request. Fields combine; the defaults change nothing.
struct ReplyFault {
    bool silent = false;                      ///< no reply at all
    int delayReads = 0;                       ///< reply held back while the host reads this many times in vain
    int64_t delayMillis = 0;                  ///< reply due this long after the request (clock time)
    bool late = false;                        ///< reply held back until the host's next frame, then sent first
    std::optional<uint8_t> linkError;         ///< error reply 0xFF [00][linkError] instead of the handler's reply
    std::optional<uint8_t> code;              ///< this response code instead of the reply's
    std::optional<size_t> payloadBytes;       ///< keep only this many payload bytes (length byte follows)
    std::vector<uint8_t> extraPayload;        ///< bytes appended to the payload (length byte follows)
    uint8_t checksumXor = 0;                  ///< bits flipped in the checksum
    std::optional<uint8_t> lengthByte;        ///< length byte as sent, whatever the payload
    std::optional<uint8_t> typeByte;          ///< frame type byte as sent
    std::optional<size_t> truncateTo;         ///< send only this many bytes of the encoded frame
    std::vector<uint8_t> leading;             ///< stray bytes sent before the frame
    std::vector<uint8_t> trailing;            ///< bytes sent after the frame
    std::optional<std::vector<uint8_t>> raw;  ///< these bytes instead of the encoded frame
    int emptyReportsBefore = 0;               ///< count-0 input reports delivered ahead of the reply
    int64_t absentMillisAfter = 0;            ///< the device drops off the bus after this reply for so long
};

/// A one-off failure of the HID layer, counted in calls from the moment it is injected.
struct HidFault {
    int nth = 1;              ///< the n-th call from now (1 = the next)
    int result = -1;          ///< what the call returns: -1, or a short count for writes
    std::wstring error;       ///< hid_error's text after it; empty: hid_error gives none
};

} // namespace vucansim
