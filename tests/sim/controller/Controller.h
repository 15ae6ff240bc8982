#pragma once
// The simulated controller, on top of the simulator's frame dispatch; its bootloader mode is Bootloader's.
//
// Every Simulator::reset() attaches it again: standard product (id 0) state in application mode, no injections,
// request counts 0, one handler per command of the families below; 'T' frames go unanswered in application mode
// and other unknown requests get the error reply for an invalid link command. A request with a malformed payload
// is answered the same way and recorded as a protocol violation.
//
// Preloaded into the program, it also reads these variables (numbers decimal or 0x hex; lists comma-separated):
//   VUCAN_SIM_HARDWARE_ID     product id in the hardware block (0-10); selects the factory state of that product
//   VUCAN_SIM_SERIAL          serial as "01-123456-ABCD" or 16 hex digits (bytes 0-7)
//   VUCAN_SIM_VERSIONS        version record as the tool prints it: "B - C.c - A.a - D.d", e.g. "3 - 0.28 - 0.35 - 0.20"
//   VUCAN_SIM_BATTERY_MV      ADC input 0 in millivolts
//   VUCAN_SIM_CANBUS_MV       ADC input 4 in millivolts
//   VUCAN_SIM_HORN_MV         ADC input 7 in millivolts
//   VUCAN_SIM_TEMPERATURE     hundredths of a degree Celsius (may be negative)
//   VUCAN_SIM_FUSE_TRIPPED    channels whose fuse is tripped, e.g. "0,2"
//   VUCAN_SIM_THREE_WIRE      channels wired three-wire (wiring 3), e.g. "0"
//   VUCAN_SIM_FAULT_CODE      configuration fault code
//   VUCAN_SIM_UNTRIGGERED     untriggered filter numbers, e.g. "11,43"
//   VUCAN_SIM_EEPROM_ERROR    last EEPROM error code
//   VUCAN_SIM_INJECT          command faults "code:action[=value][@nth][*times]" separated by ';', action one of
//                             silence, error (value: link error), code (value: reply code), short (value: payload
//                             bytes kept), channel (value: channel echoed); times 0 means from nth on for ever.
//                             Example: "0x4C:error=19@1*2;0xA8:channel=3"
//   VUCAN_SIM_FILTERS         stored filter values "N.v=value" separated by ',', v one of a b c d e, e.g. "44.a=4,3.e=2"
//   VUCAN_SIM_CONTROL_FILE, VUCAN_SIM_STATE_FILE   outside control and state copy, see ExternalControl.h
// and the bootloader's variables, listed in Bootloader.h.

#include "tests/sim/Simulator.h"
#include "tests/sim/controller/CommandEntry.h"
#include "tests/sim/controller/CommandInjection.h"
#include "tests/sim/controller/ControllerState.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vucansim {

/// The one application-mode controller behind the simulator. Thread-safe.
class Controller {
public:
    /// The controller that the simulator's attach hook uses.
    static Controller& instance();

    /// Standard state, no injections, counts cleared, every command handler installed on the simulator.
    void attach(Simulator& sim);
    /// Applies the VUCAN_SIM_* variables listed above; a value that does not parse is recorded as a violation.
    void configureFromEnvironment();
    /// Applies one variable the way configureFromEnvironment does; false when the value does not parse.
    bool configure(const std::string& name, const std::string& value);

    /// A copy of the state.
    ControllerState state() const;
    /// Replaces the state.
    void setState(const ControllerState& state);
    /// Changes the state in place under the controller's lock.
    void update(const std::function<void(ControllerState&)>& change);

    /// Adds a command fault; its occurrences count from now.
    void inject(const CommandInjection& injection);
    /// Removes every command fault.
    void clearInjections();
    /// Answers a request as the frame dispatch does (counted, injections applied); nothing when no command of
    /// the table takes it.
    std::optional<Frame> answer(const Frame& request);
    /// Requests of this type and code received since the last attach.
    unsigned requests(uint8_t type, uint8_t code) const;

    /// The plaintext of the encrypted record in memory blocks 6 onward; nothing when it does not decrypt.
    std::optional<std::vector<uint8_t>> encryptedRecord() const;

    /// Every command the controller answers, family by family.
    static std::vector<CommandEntry> commandTable();

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

private:
    Controller();
    std::optional<Frame> handle(const CommandEntry& entry, const Frame& request);
    void reportViolation(const std::string& text);

    struct ActiveInjection {
        CommandInjection injection;
        unsigned base = 0; // requests of its type and code already seen when it was added
    };

    mutable std::mutex mutex_;
    ControllerState state_;
    std::vector<ActiveInjection> injections_;
    std::map<uint16_t, unsigned> requests_;
    Simulator* sim_ = nullptr;
};

} // namespace vucansim
