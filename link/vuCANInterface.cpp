/*
 * Implements the controller's command set on top of the base interface's sendCommand, readResponse
 * and readMemoryBlocks. Each command builds a Command and sends it through transactWithRetries,
 * which writes once and reads repeatedly, or through transactWithResend, which repeats the whole
 * exchange once after an error reply. The reply then goes to query or setting. These run the
 * EEPROM-error step and reject a wrong code, a short payload or a missing acknowledgement by
 * logging the reply and throwing CLinkException. Callers decode fixed-size fields only after these
 * length checks. Hardware facts come from memory block 31 rather than from a command.
 */
#include "link/vuCANInterface.h"

#include "link/CHIDPort.h"
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "util/LittleEndian.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <wx/log.h>
#include <wx/translation.h>

namespace qorcode {
namespace {

// Reads per exchange in all: the first read plus nine more after a time-out. The command itself is
// written only once.
const int kReadsPerCommand = 10;

// Memory block holding the hardware definition that getProductId and isThreeWireChannel read.
const int kHardwareBlock = 31;
// Payload bytes that getFunctionStack requires in the reply and then logs one by one.
const size_t kFunctionStackSize = 50;
// Register words in the reply of getConfigurationRegisters, so query demands 4 × 6 = 24 payload
// bytes.
const size_t kRegisterWords = 6;

// Appends the four bytes that LittleEndian::write32 produces for value, so each call grows out by
// exactly four.
void putLe32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    zelutil::LittleEndian::write32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Reads a 32-bit word at offset into the payload. Each caller has query demand at least offset + 4
// bytes first, e.g. minPayload 5 for offset 1, or 4 for offset 0.
uint32_t le32(const Response& reply, size_t offset)
{
    return zelutil::LittleEndian::read32(reply.payload.getData() + offset);
}

// The second payload byte of an error reply. It is -1 for any other code or for a payload under
// two bytes, and -1 never equals kEepromLinkError.
int linkError(const Response& reply)
{
    return reply.code == cmd::kErrorReply && reply.payload.getLength() >= 2 ? reply.payload.getData()[1] : -1;
}

// Text logged for a code returned by getLastEepromError. Codes 0, 3 and 10 to 254 have no entry,
// give nullptr and log nothing.
const char* eepromErrorText(uint8_t code)
{
    switch (code) {
    case 1: return "Eeeprom Error: Address Not Found";
    case 2: return "Eeeprom Error: Page Expired";
    case 4: return "Eeeprom Error: Page Pack Skipped";
    case 5: return "Eeeprom Error: Illegal Address";
    case 6: return "Eeeprom Error: Page Corrupt";
    case 7: return "Eeeprom Error: Write Error";
    case 8: return "Eeeprom Error Low Voltage:";
    case 9: return "Eeeprom Error:Pack Write Error";
    case 255: return "Eeeprom Error: Unknown Error";
    default: return nullptr;
    }
}

} // namespace

vuCANInterface::vuCANInterface() = default;

vuCANInterface::~vuCANInterface() = default;

int vuCANInterface::getInterfaceType() const
{
    return 4;
}

// ---- exchanges and checks ----

Response vuCANInterface::transactWithRetries(const Command& cmd)
{
    sendCommand(cmd);
    // An S command is answered with the reply type. Other types, such as the 'T' passed by the
    // bootloader queries, wait for a reply of that same type.
    const uint8_t expected = cmd.type == 'S' ? kTypeReply : static_cast<uint8_t>(cmd.type);
    try {
        return readResponse(expected);
    } catch (const CLinkException& first) {
        // Only a time-out starts the retry reads; any other link error propagates at once without
        // a second read.
        if (first.getCode() != CLinkException::Timeout)
            throw;
        wxLogError("Timeout occured (0x%.2X), retrying read", static_cast<unsigned>(cmd.code));
        int failures = 1;
        // Nine further reads, ten in all. Each catches any CLinkException, not only time-outs, and
        // counts it as one more failure.
        for (int read = 1; read < kReadsPerCommand; ++read) {
            try {
                Response reply = readResponse(expected);
                wxLogMessage("Response received after %d timeout(s)", failures);
                return reply;
            } catch (const CLinkException&) {
                ++failures;
            }
        }
        // Rethrows the first time-out caught above, not the exception of the last retry read.
        throw;
    }
}

Response vuCANInterface::transactWithResend(const Command& cmd)
{
    Response reply = transactWithRetries(cmd);
    // An error reply triggers one complete second exchange. The second reply is returned even when
    // it is again an error reply, so rejecting it is left to setting's checks.
    if (reply.code == cmd::kErrorReply) {
        // getLastEepromError is an exchange of its own; if it throws, the resend does not happen.
        if (linkError(reply) == kEepromLinkError)
            getLastEepromError();
        reply = transactWithRetries(cmd);
        if (linkError(reply) == kEepromLinkError)
            getLastEepromError();
    }
    return reply;
}

void vuCANInterface::logCommandFailure(const Response& reply, const wxString& text)
{
    // Eight bytes hold one "%x " item plus its terminator; the longest, such as "ff ", takes four.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(reply.code));
    // Hex is written without padding, e.g. code 0xFF with payload 02 13 gives "Command: ff | Data:
    // 2 13 ".
    std::string description = std::string("Command: ") + hex + " | Data: ";
    for (size_t i = 0; i < reply.payload.getLength(); ++i) {
        std::snprintf(hex, sizeof hex, "%x ", static_cast<unsigned>(reply.payload.getData()[i]));
        description += hex;
    }
    wxLogError("%s. Response received: %s", text, wxString(description));
}

void vuCANInterface::eepromStep(const Response& reply, const wxString& text)
{
    // Only an error reply with link error 19 stops here. Every other reply goes on to the caller's
    // code or acknowledgement test.
    if (linkError(reply) != kEepromLinkError)
        return;
    // The stored EEPROM error is fetched and logged before the exception, so its text precedes the
    // failure in the log.
    getLastEepromError();
    const wxString detail = wxString::Format("%s: %s", text, getLinkErrorText(kEepromLinkError));
    throw CLinkException(CLinkException::LinkError, detail.wc_str());
}

void vuCANInterface::rejectReply(const Response& reply, const wxString& text)
{
    logCommandFailure(reply, text);
    // Thrown as InvalidResponse, unlike the LinkError from eepromStep. Callers can therefore tell
    // an unexpected reply from a reported EEPROM failure.
    throw CLinkException(CLinkException::InvalidResponse, text.wc_str());
}

// The reply code must equal the command code. An error reply therefore fails here as
// InvalidResponse, unless eepromStep has already thrown for link error 19.
Response vuCANInterface::query(const Command& cmd, const char* text, size_t minPayload, bool withEepromStep)
{
    Response reply = transactWithRetries(cmd);
    const wxString failure = wxGetTranslation(text);
    if (withEepromStep)
        eepromStep(reply, failure);
    // A short reply is as unexpected as a wrong code: nothing is read past its payload.
    if (reply.code != cmd.code || reply.payload.getLength() < minPayload)
        rejectReply(reply, failure);
    return reply;
}

Response vuCANInterface::setting(const Command& cmd, const char* text, bool resend)
{
    // With resend true, an error reply gets one full resend before the checks.
    // setVehicleAndDatapack and disableOutput pass false and take the first reply.
    Response reply = resend ? transactWithResend(cmd) : transactWithRetries(cmd);
    const wxString failure = wxGetTranslation(text);
    eepromStep(reply, failure);
    // isAckResponse belongs to the base interface. Any reply it refuses, error replies included,
    // is logged and thrown as InvalidResponse.
    if (!isAckResponse(reply))
        rejectReply(reply, failure);
    return reply;
}

// ---- versions, datapack, ADC, temperature ----

void vuCANInterface::getVersions(DeviceVersions& out)
{
    const Response reply = transactWithRetries(Command(cmd::kVersions));
    // Versions bypass query. A wrong code throws LinkError without logging the reply, while a
    // short payload is logged and thrown as InvalidResponse.
    if (reply.code != cmd::kVersions)
        throw CLinkException(CLinkException::LinkError, wxGetTranslation("Failed to get versions.").wc_str());
    if (reply.payload.getLength() < DeviceVersions::kWireSize)
        rejectReply(reply, wxGetTranslation("Failed to get versions."));
    // The length check guarantees at least DeviceVersions::kWireSize payload bytes before fromWire
    // decodes them.
    out.fromWire(reply.payload.getData());
}

Response vuCANInterface::getDatapackInformation(uint8_t (&out)[kDatapackInfoSize])
{
    Response reply = query(Command(cmd::kDatapackInfo), "Failed to get datapack information", kDatapackInfoSize, true);
    // query demanded kDatapackInfoSize payload bytes, so this copy stays within the payload.
    std::memcpy(out, reply.payload.getData(), kDatapackInfoSize);
    return reply;
}

Response vuCANInterface::setVehicleAndDatapack(int32_t first, int32_t second)
{
    std::vector<uint8_t> payload;
    // The signed selections go out as their 32-bit bit patterns, first then second, eight bytes in
    // all; e.g. -1 becomes FF FF FF FF.
    putLe32(payload, static_cast<uint32_t>(first));
    putLe32(payload, static_cast<uint32_t>(second));
    return setting(Command(cmd::kSetVehicle, payload), "Failed to set vehicle and datapack selections", false);
}

uint32_t vuCANInterface::getADCInputValue(uint8_t input)
{
    // The reply carries one leading byte before the 32-bit value, hence the minimum of 5 bytes and
    // the read at offset 1.
    const Response reply = query(Command(cmd::kReadVoltage, {input}), "Failed to get ADC input values", 5, true);
    return le32(reply, 1);
}

Response vuCANInterface::getTemperature(int16_t& out)
{
    Response reply = query(Command(cmd::kTemperature), "Failed to get Temperature", 2, false);
    // Two bytes, low byte first, reinterpreted as signed: e.g. 0x18 then 0xFC give 0xFC18, which
    // is -1000.
    out = static_cast<int16_t>(static_cast<uint16_t>(reply.at(0) | reply.at(1) << 8));
    return reply;
}

// ---- fuses ----

Response vuCANInterface::resetFuses(uint8_t channel)
{
    // The fuse commands pass resend true, so an error reply is answered by one more exchange
    // before the checks.
    return setting(Command(cmd::kResetFuses, {channel}), "Failed to reset fuses", true);
}

Response vuCANInterface::setFuseMaxCurrent(uint8_t channel, uint8_t value)
{
    return setting(Command(cmd::kSetFuseMaxCurrent, {channel, value}), "Failed to set fuse maximum current", true);
}

Response vuCANInterface::setFuseSlowBlowLowerThreshold(uint8_t channel, uint8_t value)
{
    return setting(Command(cmd::kSetFuseLower, {channel, value}), "Failed to set fuse slow blow lower threshold", true);
}

Response vuCANInterface::setFuseSlowBlowUpperThreshold(uint8_t channel, uint32_t value)
{
    // Payload is the channel byte followed by the four bytes of value, five bytes in all.
    std::vector<uint8_t> payload{channel};
    putLe32(payload, value);
    return setting(Command(cmd::kSetFuseUpper, payload), "Failed to set fuse slow blow upper threshold", true);
}

Response vuCANInterface::getFuseAverageCurrent(uint8_t channel, uint32_t& out)
{
    Response reply = query(Command(cmd::kFuseAverage, {channel}), "Failed to get fuse average current", 5, true);
    out = le32(reply, 1);
    return reply;
}

Response vuCANInterface::getFuseState(uint8_t channel, uint8_t& out)
{
    Response reply = query(Command(cmd::kFuseState, {channel}), "Failed to get fuse state", 2, true);
    // The state is byte 1, after a leading byte, and minPayload 2 guarantees that it is present.
    out = reply.at(1);
    return reply;
}

Response vuCANInterface::getFuseMaxCurrent(uint8_t channel, uint32_t& out)
{
    Response reply = query(Command(cmd::kFusePeak, {channel}), "Failed to get fuse max current", 5, true);
    out = le32(reply, 1);
    return reply;
}

Response vuCANInterface::getFuseSlowBlowMaxAccumulated(uint8_t /*channel*/, uint32_t& out)
{
    // The controller takes this query without a channel byte.
    Response reply =
        query(Command(cmd::kFuseAccumulated), "Failed to get fuse slow blow maximum accumulated value", 5, true);
    out = le32(reply, 1);
    return reply;
}

Response vuCANInterface::getFuseParameters(uint8_t channel, FuseParameters& out)
{
    // The minimum counts the leading channel byte plus the whole parameter record.
    Response reply = query(Command(cmd::kFuseParameters, {channel}), "Failed to get fuse parameters",
                           1 + FuseParameters::kWireSize, true);
    // A reply for another channel is refused as LinkError, without logging the reply.
    if (reply.at(0) != channel)
        throw CLinkException(CLinkException::LinkError,
                             wxGetTranslation("Failed to get fuse parameters: Wrong channel received").wc_str());
    // The parameter record starts right after the echoed channel byte.
    out.fromWire(reply.payload.getData() + 1);
    return reply;
}

// ---- filters, outputs, faults ----

Response vuCANInterface::setFilterParameters(unsigned count, const FilterParameters* records)
{
    // The count is checked first, so the count byte written below never exceeds 8.
    if (count > kMaxFilterRecords)
        throw CLinkException(CLinkException::LinkError,
                             wxGetTranslation("Too many sets of filter parameters for a single command").wc_str());
    // The size starts at 1 for the count byte; e.g. three records of 10 encoded bytes each give
    // 31, which is within 64.
    size_t size = 1;
    for (unsigned i = 0; i < count; ++i)
        size += records[i].encodedSize();
    // Checked before encoding: the records must fit the controller's payload area.
    if (size > kFilterPayloadArea)
        throw CLinkException(CLinkException::LinkError,
                             wxGetTranslation("Filter parameters too large for a single command").wc_str());

    std::vector<uint8_t> payload(size);
    payload[0] = static_cast<uint8_t>(count);
    size_t at = 1;
    // Each encode's return advances the write position. The buffer was sized from encodedSize, so
    // the two have to agree for every record.
    for (unsigned i = 0; i < count; ++i)
        at += records[i].encode(payload.data() + at);
    return setting(Command(cmd::kSetFilters, payload), "Failed to set filter parameters", true);
}

Response vuCANInterface::getFilterParameters(uint8_t filter, FilterParameters& out)
{
    Response reply = query(Command(cmd::kGetFilter, {filter}), "Failed to get filter parameters.",
                           FilterParameters::kReplySize, true);
    // decodeReply starts at payload byte 0, and query ensured the payload holds
    // FilterParameters::kReplySize bytes.
    out.decodeReply(reply.payload.getData());
    return reply;
}

Response vuCANInterface::resetFilters()
{
    return setting(Command(cmd::kResetFilters), "Failed to reset filters", true);
}

Response vuCANInterface::disableOutput(uint8_t channel)
{
    // The channel is offset by 3 on the wire and followed by a 0 byte; e.g. channel 1 is sent as
    // 04 00.
    return setting(Command(cmd::kDisableOutput, {static_cast<uint8_t>(channel + 3), 0}), "Failed to disable output",
                   false);
}

Response vuCANInterface::restoreDefaults()
{
    return setting(Command(cmd::kRestoreDefaults), "Failed to restore defaults", true);
}

uint8_t vuCANInterface::checkConfigurationFault()
{
    // at(0) is in range because query demanded one payload byte.
    return query(Command(cmd::kConfigurationFault), "Failed to check Configuration Fault.", 1, false).at(0);
}

Response vuCANInterface::getUntriggeredFilters(uint8_t& count, uint8_t* list)
{
    const char* text = "Failed to get list of untriggered filters.";
    Response reply = query(Command(cmd::kUntriggeredFilters), text, 1, false);
    // Byte 0 is the reported count, and the filter numbers follow it.
    const unsigned reported = reply.at(0);
    // The caller's list holds 64 entries; keep what fits and say how many there were.
    const unsigned kept = reported > kMaxUntriggeredFilters ? kMaxUntriggeredFilters : reported;
    // Only the kept entries must be present. E.g. a reported 70 keeps 64 and needs 65 bytes, while
    // a reported 3 needs 4.
    if (reply.payload.getLength() < 1 + static_cast<size_t>(kept))
        rejectReply(reply, wxGetTranslation(text));
    if (kept < reported)
        wxLogWarning("Controller reported %u untriggered filters, keeping the first %u", reported, kept);
    count = static_cast<uint8_t>(kept);
    // With a count of zero nothing is copied, and list may then be left untouched.
    if (kept)
        std::memcpy(list, reply.payload.getData() + 1, kept);
    return reply;
}

Response vuCANInterface::setThreeWireConfiguration(uint8_t channel, uint8_t wiring, uint8_t code)
{
    return setting(Command(cmd::kThreeWire, {channel, wiring, code}), "Failed to set 3-wire configuration.", true);
}

// ---- hardware definition ----

uint32_t vuCANInterface::getProductId()
{
    zelutil::CBuffer block;
    readMemoryBlocks(block, 4, kHardwareBlock);
    // The product id is the first word of the four bytes read; 0xFFFFFFFF is reported as 0.
    const uint32_t id = zelutil::LittleEndian::read32(block.getData());
    return id == 0xFFFFFFFF ? 0 : id;
}

bool vuCANInterface::isThreeWireChannel(uint8_t channel)
{
    zelutil::CBuffer block;
    readMemoryBlocks(block, 12, kHardwareBlock);
    // The wiring byte of a channel sits at 4 + 2 × channel, so channels 0 to 3 use bytes 4, 6, 8
    // and 10 of the twelve read. A value of 3 means three-wire.
    return block.at(4 + 2 * channel) == 3;
}

// ---- status, debug and EEPROM error ----

uint8_t vuCANInterface::getLastEepromError()
{
    // This fetch runs without the EEPROM-error step, so an error reply here cannot lead back into
    // getLastEepromError.
    const uint8_t code = query(Command(cmd::kLastEepromError), "Failed to get last eeprom error.", 1, false).at(0);
    if (const char* text = eepromErrorText(code))
        wxLogError("%s", text);
    return code;
}

bool vuCANInterface::checkEepromError(const Response& reply)
{
    // Tests only the second payload byte, not the reply code; callers decide beforehand whether
    // the reply is an error reply.
    if (reply.payload.getLength() < 2 || reply.payload.getData()[1] != kEepromLinkError)
        return false;
    getLastEepromError();
    return true;
}

bool vuCANInterface::checkErrorResponse(const Response& reply)
{
    if (reply.code != cmd::kErrorReply)
        return false;
    if (linkError(reply) == kEepromLinkError)
        getLastEepromError();
    return true;
}

uint32_t vuCANInterface::getStatus()
{
    // The status word is the first four payload bytes, which query demanded.
    const uint32_t status = le32(query(Command(cmd::kStatus), "Failed to get status.", 4, false), 0);
    wxLogMessage("Last Reset Cause: 0x%04X", status);
    return status;
}

uint8_t vuCANInterface::getBootloaderStatus()
{
    // Sent with type 'T', so the reads wait for a reply of type 'T' whose code must still equal
    // kBootStatus.
    const uint8_t status =
        query(Command(cmd::kBootStatus, {}, 'T'), "Failed to get bootloader status.", 1, false).at(0);
    wxLogMessage("Bootloader status: %d", static_cast<int>(status));
    return status;
}

Response vuCANInterface::getFunctionStack()
{
    Response reply =
        query(Command(cmd::kFunctionStack, {}, 'T'), "Failed to get function stack.", kFunctionStackSize, false);
    std::string stack;
    char item[8];
    // Each byte is formatted as "0x%02X ", five characters plus a terminator in item, so 50 bytes
    // make a 250-character line.
    for (size_t i = 0; i < kFunctionStackSize; ++i) {
        std::snprintf(item, sizeof item, "0x%02X ", static_cast<unsigned>(reply.payload.getData()[i]));
        stack += item;
    }
    wxLogMessage("Function Stack:");
    wxLogMessage("%s", wxString(stack));
    return reply;
}

Response vuCANInterface::getConfigurationRegisters()
{
    Response reply = query(Command(cmd::kConfigurationRegisters, {}, 'T'), "Failed to get configuration registers.",
                           4 * kRegisterWords, false);
    // The five logged words sit at offsets 0, 4, 8, 12 and 16, all within the 24 bytes query
    // demanded.
    wxLogMessage("Bad virtual address: 0x%08X", le32(reply, 0));
    wxLogMessage("Count :0x%08X", le32(reply, 4));
    wxLogMessage("Cause: 0x%08X", le32(reply, 8));
    wxLogMessage("Exception Program Counter: 0x%08X", le32(reply, 12));
    wxLogMessage("Trace source: 0x%08X", le32(reply, 16));
    return reply;
}

void vuCANInterface::resetDevice()
{
    // Any reply but code 0 counts, an error reply included: the controller may reset before answering properly.
    const Response reply = transactWithRetries(Command(cmd::kReset));
    if (reply.code == 0)
        rejectReply(reply, wxGetTranslation("Failed to reset device."));
}

// ---- port ----

std::unique_ptr<qor::CHIDPort> vuCANInterface::createPort()
{
    auto port = std::make_unique<qor::CHIDPort>();
    // The new port only gets its USB vendor and product ids set here.
    port->vendorId = 0x1C40;
    port->productId = kUsbProductId;
    return port;
}

} // namespace qorcode
