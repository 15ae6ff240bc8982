#include "tests/sim/controller/CommandInjection.h"

namespace vucansim {

namespace {

CommandInjection make(CommandInjection::Action action, uint8_t code, uint8_t value, unsigned occurrence,
                      unsigned times)
{
    CommandInjection i;
    i.code = code;
    i.action = action;
    i.value = value;
    i.occurrence = occurrence == 0 ? 1 : occurrence;
    i.times = times;
    return i;
}

} // namespace

CommandInjection CommandInjection::silence(uint8_t code, unsigned occurrence, unsigned times)
{
    return make(Action::Silence, code, 0, occurrence, times);
}

CommandInjection CommandInjection::errorReply(uint8_t code, uint8_t linkError, unsigned occurrence, unsigned times)
{
    return make(Action::ErrorReply, code, linkError, occurrence, times);
}

CommandInjection CommandInjection::wrongCode(uint8_t code, uint8_t replyCode, unsigned occurrence, unsigned times)
{
    return make(Action::WrongCode, code, replyCode, occurrence, times);
}

CommandInjection CommandInjection::shortPayload(uint8_t code, uint8_t length, unsigned occurrence, unsigned times)
{
    return make(Action::ShortPayload, code, length, occurrence, times);
}

CommandInjection CommandInjection::wrongChannel(uint8_t code, uint8_t channel, unsigned occurrence, unsigned times)
{
    return make(Action::WrongChannel, code, channel, occurrence, times);
}

} // namespace vucansim
