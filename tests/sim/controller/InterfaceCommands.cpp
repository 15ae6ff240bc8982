/*
 * Handles the commands the controller shares with the interface firmware, each reading or changing
 * a field of ControllerState. Most handlers check the payload length and any block, input or info
 * index before touching state, and answer with the invalid-command error otherwise. Block writes
 * copy into device memory and, for the hardware block, reload what ControllerState derives from
 * it. The two encrypted values go through ValueCipher with its value key in a fixed 64-byte
 * layout, and a failed seal or open is answered with kAuthError. entries() maps the 'S' codes,
 * with 0x08 and 0x1B both sent to the block write.
 */
#include "tests/sim/controller/InterfaceCommands.h"

#include "tests/sim/controller/Reply.h"
#include "tests/sim/controller/ValueCipher.h"

#include <algorithm>

namespace vucansim {

namespace {

// Link error returned when sealing or opening an encrypted value fails.
constexpr uint8_t kAuthError = 0xD1;
constexpr size_t kSealedSize = 64; // [IV 16][unused 16][ciphertext 32]

std::optional<Frame> statusByte(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.statusByte});
}

std::optional<Frame> serialNumber(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    return Reply::data(req.code, {s.serial.begin(), s.serial.end()});
}

std::optional<Frame> startBootloader(ControllerState&, const Frame& req)
{
    return req.payload.empty() ? Reply::ack() : Reply::invalid();
}

bool validBlockWrite(const Frame& req)
{
    // A write carries the block number and then exactly kBlockSize bytes, so storeBlock's copy
    // fills the block exactly.
    return req.payload.size() == 1 + ControllerState::kBlockSize && req.payload[0] < ControllerState::kBlocks;
}

// The hardware block is the product id's and wiring's home: writing it changes both.
void storeBlock(ControllerState& s, const Frame& req)
{
    // storeBlock relies on validBlockWrite having passed first; it checks neither the length nor
    // the block number.
    const uint8_t block = req.payload[0];
    std::copy(req.payload.begin() + 1, req.payload.end(), s.memory[block].begin());
    // The reload comes after the copy so that it reads the newly written bytes.
    if (block == ControllerState::kHardwareBlock)
        s.loadHardwareBlock();
}

std::optional<Frame> writeMemoryBlock(ControllerState& s, const Frame& req)
{
    if (!validBlockWrite(req))
        return Reply::invalid();
    storeBlock(s, req);
    return Reply::ack();
}

std::optional<Frame> readMemoryBlock(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != 1 || req.payload[0] >= ControllerState::kBlocks)
        return Reply::invalid();
    const auto& block = s.memory[req.payload[0]];
    // The whole block is returned; the request takes no offset or length.
    return Reply::data(req.code, {block.begin(), block.end()});
}

std::optional<Frame> infoBlock(ControllerState& s, const Frame& req)
{
    // The info block is returned as stored, whatever its length.
    if (req.payload.size() != 1 || req.payload[0] >= s.infoBlocks.size())
        return Reply::invalid();
    return Reply::data(req.code, s.infoBlocks[req.payload[0]]);
}

// [input][millivolts LE32]
std::optional<Frame> adcInput(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != 1 || req.payload[0] >= s.adcMv.size())
        return Reply::invalid();
    // For example input 0 at 12600 mV gives the reply payload 00 38 31 00 00.
    std::vector<uint8_t> p{req.payload[0]};
    Reply::putLe32(p, s.adcMv[req.payload[0]]);
    return Reply::data(req.code, p);
}

// The interface's own voltage query: millivolts as 16 bits.
std::optional<Frame> interfaceVoltage(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != 1 || req.payload[0] >= s.adcMv.size())
        return Reply::invalid();
    std::vector<uint8_t> p;
    // Values above 65535 mV are clamped, so 70000 mV reports FF FF; unlike adcInput, no input byte
    // is echoed.
    Reply::putLe16(p, static_cast<uint16_t>(std::min<uint32_t>(s.adcMv[req.payload[0]], 0xFFFF)));
    return Reply::data(req.code, p);
}

// [IV 16][unused 16][32 cipher bytes]: the two values are plaintext bytes 0-7; nothing says what the rest holds,
// so it is random, and the last block's padding checks out only by chance.
std::optional<Frame> readEncryptedValues(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    // The 64 random bytes provide both the IV (bytes 0 to 15) and the unused middle block; the
    // ciphertext later overwrites bytes 32 to 63.
    std::vector<uint8_t> out = ValueCipher::randomBytes(kSealedSize);
    ValueCipher::Iv iv;
    std::copy(out.begin(), out.begin() + 16, iv.begin());
    std::vector<uint8_t> plain;
    // Plaintext is 32 bytes: value A and value B as LE32, then 24 random filler bytes.
    Reply::putLe32(plain, static_cast<uint32_t>(s.encryptedA));
    Reply::putLe32(plain, static_cast<uint32_t>(s.encryptedB));
    const std::vector<uint8_t> filler = ValueCipher::randomBytes(24);
    plain.insert(plain.end(), filler.begin(), filler.end());
    const std::vector<uint8_t> sealed = ValueCipher::encryptBlocks(ValueCipher::valueKey(), iv, plain);
    // The reply goes out only when encryptBlocks returns exactly 32 bytes; any other size gets the
    // auth error.
    if (sealed.size() != 32)
        return Reply::error(kAuthError);
    std::copy(sealed.begin(), sealed.end(), out.begin() + 32);
    return Reply::data(req.code, out);
}

// [IV 16][random 16][one cipher block holding the value LE32][random 16]
std::optional<Frame> writeEncryptedValue(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != kSealedSize)
        return Reply::invalid();
    ValueCipher::Iv iv;
    std::copy(req.payload.begin(), req.payload.begin() + 16, iv.begin());
    // Only bytes 32 to 47, one cipher block, are decrypted; bytes 16 to 31 and 48 to 63 are
    // ignored.
    const std::vector<uint8_t> block(req.payload.begin() + 32, req.payload.begin() + 48);
    const auto plain = ValueCipher::decrypt(ValueCipher::valueKey(), iv, block);
    // A failed decryption or a plaintext of any length other than 4 leaves the state unchanged and
    // gets the auth error.
    if (!plain || plain->size() != 4)
        return Reply::error(kAuthError);
    // Only value A is written; value B keeps its last value.
    s.encryptedA = static_cast<int32_t>(Reply::le32(*plain, 0));
    return Reply::ack();
}

} // namespace

const std::vector<CommandEntry>& InterfaceCommands::entries()
{
    static const std::vector<CommandEntry> table{
        {'S', 0x03, &statusByte},
        {'S', 0x04, &serialNumber},
        {'S', 0x06, &startBootloader},
        {'S', 0x08, &writeMemoryBlock},
        {'S', 0x09, &infoBlock},
        {'S', 0x12, &adcInput},
        {'S', 0x18, &readEncryptedValues},
        {'S', 0x19, &writeEncryptedValue},
        {'S', 0x1A, &readMemoryBlock},
        {'S', 0x1B, &writeMemoryBlock},
        {'S', 0xC8, &interfaceVoltage},
    };
    return table;
}

} // namespace vucansim
