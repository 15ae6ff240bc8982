#pragma once
#include "link/C3PinInterface.h"
#include "link/Command.h"
#include "link/DeviceVersions.h"
#include "link/FilterParameters.h"
#include "link/FuseParameters.h"
#include "link/Response.h"

#include <cstdint>
#include <memory>
#include <wx/string.h>

namespace qor {
class CHIDPort;
}

namespace qorcode {

/// The controller's command set. Every command is one exchange: R (one write, up to ten reads) or S (R, resent
/// once on an error reply). Failures raise CLinkException; port and frame errors pass through unchanged.
class vuCANInterface : public C3PinInterface {
public:
    /// USB product id of the controller.
    static constexpr int kUsbProductId = 0x044A;
    /// Link error code of the EEPROM error.
    static constexpr uint8_t kEepromLinkError = 19;
    /// Most filter records one setFilterParameters command carries.
    static constexpr unsigned kMaxFilterRecords = 8;
    /// Bytes the filter-record payload (count byte included) may take.
    static constexpr std::size_t kFilterPayloadArea = 64;
    /// Entries the caller's list of untriggered filters holds.
    static constexpr unsigned kMaxUntriggeredFilters = 64;
    /// Bytes of the datapack information.
    static constexpr std::size_t kDatapackInfoSize = 12;

    /// A command set without a port; the owner attaches one with setPort.
    vuCANInterface();
    /// Leaves the port to its owner.
    ~vuCANInterface() override;

    /// The controller's interface type: 4.
    int getInterfaceType() const override;

    // --- exchanges and reply checks ---

    /// Exchange R: one write, then up to ten reads on time-outs; the first time-out is thrown after the tenth.
    Response transactWithRetries(const Command& command);
    /// Exchange S: exchange R, sent once more when the reply is an error reply; fetches the EEPROM error after
    /// each error reply with link error 19. Returns the last reply whatever its code.
    Response transactWithResend(const Command& command);
    /// Logs "<text>. Response received: Command: <code> | Data: <bytes>" at error level.
    void logCommandFailure(const Response& reply, const wxString& text);

    // --- versions, datapack, ADC, temperature ---

    /// Command 0x14: the firmware version record.
    void getVersions(DeviceVersions& out);
    /// Command 0x4F: the twelve bytes of datapack information.
    Response getDatapackInformation(uint8_t (&out)[kDatapackInfoSize]);
    /// Command 0x4E: selects vehicle and datapack.
    Response setVehicleAndDatapack(int32_t first, int32_t second);
    /// Command 0x12 (0 battery, 4 CAN bus, 7 horn input): the input's voltage in millivolts.
    uint32_t getADCInputValue(uint8_t input);
    /// Command 0x1E: the temperature in hundredths of a degree.
    Response getTemperature(int16_t& out);

    // --- fuses ---

    /// Command 0xA0: resets a channel's fuse.
    Response resetFuses(uint8_t channel);
    /// Command 0xA1: a channel's maximum current (amperes × 5 as the main window writes it).
    Response setFuseMaxCurrent(uint8_t channel, uint8_t value);
    /// Command 0xA2: a channel's slow-blow lower threshold (the rating in amperes).
    Response setFuseSlowBlowLowerThreshold(uint8_t channel, uint8_t value);
    /// Command 0xA3: a channel's slow-blow upper threshold.
    Response setFuseSlowBlowUpperThreshold(uint8_t channel, uint32_t value);
    /// Command 0xA4: a channel's average current in milliamperes.
    Response getFuseAverageCurrent(uint8_t channel, uint32_t& out);
    /// Command 0xA5: a channel's fuse state, 0 intact, anything else tripped.
    Response getFuseState(uint8_t channel, uint8_t& out);
    /// Command 0xA6: a channel's peak current in milliamperes.
    Response getFuseMaxCurrent(uint8_t channel, uint32_t& out);
    /// Command 0xA7: the slow-blow accumulator's maximum; the controller takes no channel byte with it.
    Response getFuseSlowBlowMaxAccumulated(uint8_t channel, uint32_t& out);
    /// Command 0xA8: a channel's three fuse parameters; the reply must echo the channel.
    Response getFuseParameters(uint8_t channel, FuseParameters& out);

    // --- filters, outputs, faults ---

    /// Command 0x4C: writes up to eight filter records whose encoding fits the 64-byte payload area.
    Response setFilterParameters(unsigned count, const FilterParameters* records);
    /// Command 0x4B: reads values A to E of one filter into out; its number and flags stay as set.
    Response getFilterParameters(uint8_t filter, FilterParameters& out);
    /// Command 0x49: re-arms the filters.
    Response resetFilters();
    /// Command 0x13: switches a channel's output off.
    Response disableOutput(uint8_t channel);
    /// Command 0x4D: restores the controller's factory configuration.
    Response restoreDefaults();
    /// Command 0x92: the controller's configuration fault code.
    uint8_t checkConfigurationFault();
    /// Command 0x91: the filters that saw no CAN traffic. list must hold kMaxUntriggeredFilters entries; count
    /// gets the entries written, at most kMaxUntriggeredFilters.
    Response getUntriggeredFilters(uint8_t& count, uint8_t* list);
    /// Command 0xAD: a channel's wiring (2 two-wire, 3 or 4 three-wire) and its code.
    Response setThreeWireConfiguration(uint8_t channel, uint8_t wiring, uint8_t code);

    // --- hardware definition (memory block 31) ---

    /// The product id from memory block 31; 0xFFFFFFFF reads as 0.
    uint32_t getProductId();
    /// Whether a channel (0-3) is wired three-wire according to memory block 31.
    bool isThreeWireChannel(uint8_t channel);

    // --- status, debug and EEPROM error ---

    /// Command 0xF8: the controller's last EEPROM error code, logged with its text.
    uint8_t getLastEepromError();
    /// For an error reply: fetches the EEPROM error and returns true when its link error is 19.
    bool checkEepromError(const Response& reply);
    /// True for any error reply; fetches the EEPROM error when its link error is 19.
    bool checkErrorResponse(const Response& reply);
    /// Command 0x0C: the status word (last reset cause), logged.
    uint32_t getStatus();
    /// Bootloader command 0x09: the bootloader status byte, logged.
    uint8_t getBootloaderStatus();
    /// Bootloader command 0x0A: logs the fifty bytes of the function stack.
    Response getFunctionStack();
    /// Bootloader command 0x0B: logs the processor's exception registers.
    Response getConfigurationRegisters();
    /// Command 0x01: resets the controller; only a reply code of 0 fails.
    void resetDevice();

    // --- port ---

    /// A new HID port for the controller (vendor 0x1C40, product 0x044A); the caller owns it.
    static std::unique_ptr<qor::CHIDPort> createPort();
    /// The controller's USB product id, 0x044A.
    static int getUsbProductId() { return kUsbProductId; }

private:
    /// The EEPROM-error step: for an error reply with link error 19, fetches the EEPROM error and throws kind 0.
    /// The text is looked up in the catalog only then.
    void eepromStep(const Response& reply, const char* text);
    /// Logs the unexpected reply and throws kind 1, with the text looked up in the catalog.
    [[noreturn]] void rejectReply(const Response& reply, const char* text);
    /// Exchange R, optionally the EEPROM-error step, then the code test and a payload of at least minPayload bytes.
    Response query(const Command& command, const char* text, size_t minPayload, bool withEepromStep);
    /// Exchange S (resend) or R, the EEPROM-error step, then the acknowledgement test.
    Response setting(const Command& command, const char* text, bool resend);
};

} // namespace qorcode
