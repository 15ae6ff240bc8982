/*
 * Simulates two raw channels: device files on channel 4 and a catch-all channel 10. File state
 * lives in ControllerState's storage: open records the name and marks it open, write appends to
 * the open file, and close clears the open mark, so writes land only between an open and a close.
 * Nonzero openResult, closeResult and writeResult values in DeviceFiles override the normal
 * outcome, and writeCount can override the count a write reports. Channel 10 logs every frame into
 * channel10 and answers with the payload length.
 */
#include "tests/sim/controller/RawChannelCommands.h"

#include "tests/sim/controller/Reply.h"

#include <algorithm>

namespace vucansim {

namespace {

constexpr uint8_t kFileChannel = 4;
constexpr uint8_t kWideChannel = 10;
// Open requests must be exactly this long: a flag byte and then the name.
constexpr size_t kNameField = 56;
// Writes with a longer payload are refused before they are counted.
constexpr size_t kMaxWrite = 250;

std::optional<Frame> openFile(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != kNameField)
        return Reply::invalid();
    DeviceFiles& d = s.storage;
    // Every open with a valid length is recorded, including those that fail.
    d.openRecords.push_back(req.payload);
    // The name field starts with a flag byte; the name runs to its zero.
    const auto nameStart = req.payload.begin() + 1;
    // The name runs up to the first zero or the end of the field; for example 00 'l' 'o' 'g' 00
    // gives "log".
    const std::string name(nameStart, std::find(nameStart, req.payload.end(), 0));
    uint8_t result = d.openResult;
    if (result == 0 && name.empty())
        result = DeviceFiles::kInvalidName;
    if (result == 0) {
        // Opening a name that already exists empties that file.
        d.files[name].clear();
        d.open = name;
    }
    return Reply::data(req.code, {result});
}

std::optional<Frame> closeFile(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    DeviceFiles& d = s.storage;
    uint8_t result = d.closeResult;
    if (result == 0 && !d.open)
        result = DeviceFiles::kInvalidObject;
    if (result == 0)
        d.open.reset();
    return Reply::data(req.code, {result});
}

std::optional<Frame> writeFile(ControllerState& s, const Frame& req)
{
    if (req.payload.size() > kMaxWrite)
        return Reply::invalid();
    DeviceFiles& d = s.storage;
    // The write is counted before any result check, so failed writes count too.
    ++d.writes;
    uint8_t result = d.writeResult;
    if (result == 0 && !d.open)
        result = DeviceFiles::kInvalidObject;
    if (result != 0)
        return Reply::data(req.code, {result, 0});
    // With writeCount 3 and a 10-byte payload, 3 bytes are kept and 3 is reported; with writeCount
    // 20, all 10 are kept and 20 is reported.
    const uint8_t count = d.writeCount.value_or(static_cast<uint8_t>(req.payload.size()));
    const size_t kept = std::min<size_t>(count, req.payload.size());
    // A result of 0 here implies an open file, so dereferencing open is valid.
    auto& file = d.files[*d.open];
    file.insert(file.end(), req.payload.begin(), req.payload.begin() + kept);
    return Reply::data(req.code, {0, count});
}

std::optional<Frame> wideChannel(ControllerState& s, const Frame& req)
{
    // Logs the code byte followed by the payload, so the whole frame body is kept.
    std::vector<uint8_t> data{req.code};
    data.insert(data.end(), req.payload.begin(), req.payload.end());
    s.channel10.push_back(data);
    std::vector<uint8_t> count;
    // For example a 5-byte payload is answered 05 00.
    Reply::putLe16(count, static_cast<uint16_t>(req.payload.size()));
    return Reply::data(req.code, count);
}

std::vector<CommandEntry> makeTable()
{
    std::vector<CommandEntry> table{
        {kFileChannel, 0x02, &openFile},
        {kFileChannel, 0x03, &closeFile},
        {kFileChannel, 0x04, &writeFile},
    };
    // Channel 10 takes frames whatever their first byte.
    for (unsigned code = 0; code < 256; ++code)
        table.push_back({kWideChannel, static_cast<uint8_t>(code), &wideChannel});
    return table;
}

} // namespace

const std::vector<CommandEntry>& RawChannelCommands::entries()
{
    // 259 entries in all, built on the first call: three for files and one per code on channel 10.
    static const std::vector<CommandEntry> table = makeTable();
    return table;
}

} // namespace vucansim
