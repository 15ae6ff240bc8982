// The controller's faults, made with their counts checked.
#include "tests/sim/controller/CommandInjection.h"

#include <stdexcept>

namespace vucansim {

namespace {

CommandInjection make(CommandInjection::Action action, uint8_t code, uint8_t value, int nth, int times)
{
    // A count of 0 would be a fault that never fires: refuse it so the test does not pass by accident.
    if (nth < 1 || (times < 1 && times != kForever))
        throw std::invalid_argument("a command fault needs nth >= 1 and times >= 1 or kForever");
    CommandInjection i;
    i.code = code;
    i.action = action;
    i.value = value;
    i.nth = nth;
    i.times = times;
    return i;
}

} // namespace

CommandInjection CommandInjection::silence(uint8_t code, int nth, int times)
{
    return make(Action::Silence, code, 0, nth, times);
}

CommandInjection CommandInjection::errorReply(uint8_t code, uint8_t linkError, int nth, int times)
{
    return make(Action::ErrorReply, code, linkError, nth, times);
}

CommandInjection CommandInjection::wrongCode(uint8_t code, uint8_t replyCode, int nth, int times)
{
    return make(Action::WrongCode, code, replyCode, nth, times);
}

CommandInjection CommandInjection::shortPayload(uint8_t code, uint8_t length, int nth, int times)
{
    return make(Action::ShortPayload, code, length, nth, times);
}

CommandInjection CommandInjection::wrongChannel(uint8_t code, uint8_t channel, int nth, int times)
{
    return make(Action::WrongChannel, code, channel, nth, times);
}

} // namespace vucansim
