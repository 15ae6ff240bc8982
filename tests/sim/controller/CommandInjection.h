#pragma once
// A fault of the controller itself, counted in the same words as the wire's faults.
#include "tests/sim/Injection.h"

#include <cstdint>

namespace vucansim {

/// A fault the controller applies to commands: matched by frame type and command code, counted like a Match from
/// the moment the injection is added (nth: the first matching command it applies to; times: how many in a row,
/// or kForever).
struct CommandInjection {
    /// What happens to a matched command.
    enum class Action {
        Silence,      ///< no reply; the command is not carried out
        ErrorReply,   ///< error reply FF [00][value]; the command is not carried out
        WrongCode,    ///< carried out, but the reply carries code `value`
        ShortPayload, ///< carried out, but only the first `value` payload bytes are sent
        WrongChannel, ///< carried out, but the reply's channel byte (payload byte 0) is `value`
    };

    uint8_t type = 'S';      ///< frame type of the command
    uint8_t code = 0;        ///< command code
    int nth = 1;             ///< first matching command it applies to (1 = the next one)
    int times = 1;           ///< matching commands in a row it applies to, or kForever
    Action action = Action::Silence;
    uint8_t value = 0;       ///< link error code, reply code, payload length or channel, by action
    uint8_t eepromError = 7; ///< with link error 19: becomes the last EEPROM error

    /// The command goes unanswered.
    static CommandInjection silence(uint8_t code, int nth = 1, int times = 1);
    /// The command gets an error reply with the link error code.
    static CommandInjection errorReply(uint8_t code, uint8_t linkError, int nth = 1, int times = 1);
    /// The reply carries another code.
    static CommandInjection wrongCode(uint8_t code, uint8_t replyCode, int nth = 1, int times = 1);
    /// The reply's payload is cut to `length` bytes.
    static CommandInjection shortPayload(uint8_t code, uint8_t length, int nth = 1, int times = 1);
    /// The reply echoes another channel (fuse-parameter query and the other channel-echoing replies).
    static CommandInjection wrongChannel(uint8_t code, uint8_t channel, int nth = 1, int times = 1);

    /// True when the k-th command of this type and code since the injection was added (k from 1) is hit.
    bool hits(unsigned k) const
    {
        const long n = static_cast<long>(k);
        return n >= nth && (times == kForever || n < nth + times);
    }
    /// True when no later command can be hit.
    bool spent(unsigned k) const { return times != kForever && static_cast<long>(k) >= nth + times - 1; }
};

} // namespace vucansim
