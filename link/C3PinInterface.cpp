/*
 * Implements the interface's command set on top of LinkProtocol: most methods build a Command,
 * send it through transact, and check the Response code for an error reply, an acknowledgement or
 * the echoed command code. Device memory is read through readMemoryBlock and written through
 * writeMemoryBlocks in 32-byte blocks, and the info record and the encrypted record are laid over
 * those blocks from blocks 4 and 6. Encrypted values travel in a 64-byte payload with the IV in
 * bytes 0 to 15 and the ciphertext from byte 32, under AesCbc's value key. Raw channel frames
 * bypass transact and use the port directly, with an XOR checksum on each frame.
 */
#include "link/C3PinInterface.h"

#include "link/AesCbc.h"
#include "link/CHIDPort.h"
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "util/Exception.h"
#include "util/IOException.h"
#include "util/LittleEndian.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <wx/log.h>
#include <wx/translation.h>

namespace qorcode {
namespace {

// The info record is 46 bytes starting 5 bytes into block 4, so bytes 5 to 50 of blocks 4 and 5
// together.
const int kInfoRecordBlock = 4;
const size_t kInfoRecordOffset = 5;
const size_t kInfoRecordSize = 46;
// The encrypted record starts at block 6; 320 bytes are ten blocks, 6 to 15, whose first 16 bytes
// are the IV.
const int kEncryptedBlock = 6;
const int kEncryptedReadSize = 320;
// The value payload is 64 bytes with the ciphertext from byte 32, which leaves two AES blocks for
// it.
const size_t kEncryptedValuesSize = 64;
const size_t kEncryptedCipherOffset = 32;
// The largest channel payload; with the 3 framing bytes the length byte reaches 255, the most a
// byte can hold.
const unsigned kMaxChannelData = 252;

// Takes head by value and appends the data; a null pointer or a zero length leaves head as it is,
// so callers may pass no data.
std::vector<uint8_t> withData(std::vector<uint8_t> head, const unsigned char* data, size_t length)
{
    if (data && length)
        head.insert(head.end(), data, data + length);
    return head;
}

// snprintf truncates to the 64-byte buffer rather than writing past it.
std::string formatted(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

C3PinInterface::C3PinInterface() = default;

C3PinInterface::~C3PinInterface() = default;

const char* C3PinInterface::getClassName() const
{
    return "3PinInterface";
}

int C3PinInterface::getInterfaceType() const
{
    return 2;
}

const wchar_t* C3PinInterface::getLinkErrorText(uint8_t code)
{
    // Codes 1 to 9 and the default pass through wxGetTranslation; codes 12 to 20, 0xD0 and 0xD1
    // return fixed wide literals.
    switch (code) {
    case 1: return wxGetTranslation("Invalid link command").wc_str();
    case 3: return wxGetTranslation("No response from controller. Cycle the ignition and try again.").wc_str();
    case 4: return wxGetTranslation("Receive timeout").wc_str();
    case 5: return wxGetTranslation("Serial number corrupt").wc_str();
    case 8: return wxGetTranslation("XMODEM transfer error").wc_str();
    case 9: return wxGetTranslation("Invalid sync byte received").wc_str();
    case 12: return L"Port not opened";
    case 13: return L"Port busy with initialization";
    case 18: return L"Self test failed";
    case 19: return L"EEPROM error";
    case 20: return L"PRNG failure";
    case 0xD0: return L"invalid key";
    case 0xD1: return L"auth error";
    default: return wxGetTranslation("Unknown link error").wc_str();
    }
}

int C3PinInterface::linkErrorCode(const Response& reply)
{
    // The code is payload byte 1, not byte 0; a payload under 2 bytes gives -1, so a bare error
    // reply can be told from one that carries a code.
    return reply.payload.getLength() >= 2 ? reply.payload.getData()[1] : -1;
}

void C3PinInterface::throwLinkError(const Response& reply)
{
    const int error = linkErrorCode(reply);
    // An error reply without a code byte still throws, just with no text.
    if (error < 0)
        throw CLinkException(CLinkException::LinkError, nullptr);
    throw CLinkException(CLinkException::LinkError, getLinkErrorText(static_cast<uint8_t>(error)));
}

uint32_t C3PinInterface::readVoltage(int input)
{
    // Only input 0 is supported; any other input returns the all-ones value without sending
    // anything.
    if (input != 0)
        return 0xFFFFFFFF;
    const Response reply = transact(Command(cmd::kReadVoltage, {0x00}));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    // Needs byte 0 plus four value bytes; e.g. payload 00 10 27 00 00 gives 0x2710 = 10000.
    if (reply.payload.getLength() < 5)
        throw CLinkException(CLinkException::InvalidResponse, nullptr);
    return zelutil::LittleEndian::read32(reply.payload.getData() + 1);
}

Response C3PinInterface::getSerialNumber(wxString& text)
{
    // Exceptions from the checks propagate before text is set, so text changes only for a
    // confirmed serial.
    Response reply = getSerialNumber();
    text = formatSerialNumber(reply.payload);
    return reply;
}

Response C3PinInterface::getSerialNumber()
{
    Response reply = transact(Command(cmd::kSerialNumber));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    if (reply.code != cmd::kSerialNumber || reply.payload.getLength() != 8)
        throw CLinkException(CLinkException::InvalidResponse, nullptr);

    zelutil::CBuffer info;
    // A second command cross-checks the reply against info block 0.
    readInfoBlock(0, info);
    // The serial is bytes 1 to 8 of info block 0; a shorter block cannot confirm it.
    if (info.getLength() < 9 || std::memcmp(info.getData() + 1, reply.payload.getData(), 8) != 0)
        throw CLinkException(CLinkException::InvalidResponse, nullptr);

    // Set only after both checks pass, so a failed read keeps the previous value.
    cachedSerial = reply.payload;
    return reply;
}

void C3PinInterface::reserved10()
{
    throw zelutil::Exception("not implemented", -1);
}

bool C3PinInterface::reserved12()
{
    return true;
}

bool C3PinInterface::isErrorResponse(const Response& response) const
{
    return response.code == cmd::kErrorReply;
}

bool C3PinInterface::isAckResponse(const Response& response) const
{
    return response.code == cmd::kAckReply;
}

// ---- diagnostic bus, K-line, self test ----

Response C3PinInterface::sendDiagBusData(const unsigned char* data, size_t length)
{
    return diagBusCommand35(data, length);
}

Response C3PinInterface::diagBusCommand33(uint32_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // Ten bytes: 01, a little-endian in bytes 1 to 4, then b, c, d and two zeros; e.g. a =
    // 0x12345678 gives 01 78 56 34 12.
    std::vector<uint8_t> payload{0x01, 0, 0, 0, 0, b, c, d, 0x00, 0x00};
    zelutil::LittleEndian::write32(payload.data() + 1, a);
    Response reply = transact(Command(cmd::kDiagBus33, payload));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    return reply;
}

Response C3PinInterface::diagBusCommand32(wxString& text, uint8_t v)
{
    Response reply = transact(Command(cmd::kDiagBus32, {0x01, v, 0xFF, 0xB8, 0x03, 0xB8, 0x03}));
    // An error reply with a code puts that code's text in text, and an error reply without one
    // throws. Every other reply, success included, sets the generic communications error text.
    if (isErrorResponse(reply)) {
        const int error = linkErrorCode(reply);
        if (error < 0)
            throw CLinkException(CLinkException::InvalidResponse, nullptr);
        text = getLinkErrorText(static_cast<uint8_t>(error));
    } else {
        text = wxGetTranslation("Communications error");
    }
    return reply;
}

Response C3PinInterface::diagBusCommand31(const unsigned char* data, size_t length, uint8_t a, uint8_t b,
                                          uint8_t c, uint8_t d)
{
    // The bytes go out in the order a, c, d, b, not as declared, then A0 28 and four zeros before
    // the data; the reply is returned unchecked.
    return transact(Command(cmd::kDiagBus31, withData({a, c, d, b, 0xA0, 0x28, 0x00, 0x00, 0x00, 0x00}, data, length)));
}

Response C3PinInterface::diagBusCommand35(const unsigned char* data, size_t length)
{
    Response reply = transact(Command(cmd::kDiagBus35, withData({0x00, 0x00}, data, length)));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    return reply;
}

void C3PinInterface::diagBusCommand36()
{
    const Response reply = transact(Command(cmd::kDiagBus36, {0x01}));
    if (isErrorResponse(reply))
        throwLinkError(reply);
}

Response C3PinInterface::diagBusCommand3A(bool flag)
{
    // The flag selects kDiagBus3D instead of kDiagBus3A; neither reply is checked.
    return transact(Command(flag ? cmd::kDiagBus3D : cmd::kDiagBus3A));
}

Response C3PinInterface::diagBusCommand3B()
{
    return transact(Command(cmd::kDiagBus3B));
}

uint16_t C3PinInterface::diagBusCommand3C()
{
    const Response reply = transact(Command(cmd::kDiagBus3C));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    if (reply.code != cmd::kDiagBus3C || reply.payload.getLength() < 2)
        throw CLinkException(CLinkException::InvalidResponse, nullptr);
    // Little-endian: byte 0 is the low byte; e.g. 34 12 gives 0x1234.
    return static_cast<uint16_t>(reply.payload.getData()[0] | reply.payload.getData()[1] << 8);
}

void C3PinInterface::diagBusCommand3E(uint8_t a, uint8_t b)
{
    const Response reply = transact(Command(cmd::kDiagBus3E, {a, b}));
    if (isErrorResponse(reply))
        throwLinkError(reply);
}

uint8_t C3PinInterface::getBlinkCodeStatus()
{
    const Response reply = transact(Command(cmd::kBlinkCodeStatus));
    // Any other reply code, an error reply included, throws.
    if (reply.code != cmd::kBlinkCodeStatus)
        throw CLinkException("Failed to get blink code status", -1);
    return reply.at(0);
}

Response C3PinInterface::diagnoseKLine()
{
    Response reply = transact(Command(cmd::kKLineStates));
    if (reply.code != cmd::kKLineStates || reply.payload.getLength() != 2)
        throw zelutil::IOException("K-line diag failed", -1);
    const std::string line = "K-line 1:" + std::to_string(reply.at(0)) + " 2:" + std::to_string(reply.at(1));
    logMessage(line.c_str());
    return reply;
}

const char* C3PinInterface::selfTestErrorText(uint8_t code)
{
    switch (code) {
    case 1: return "F1 stuck low";
    case 2: return "K-line stuck low";
    case 3: return "F1 does not read low";
    case 4: return "K-line does not read low";
    case 5: return "F2 does not pull low";
    case 6: return "Board not powered";
    case 7: return "Invalid mode";
    case 8: return "Test stopped";
    default: return "Unknown error code";
    }
}

void C3PinInterface::selfTest()
{
    const Response reply = transact(Command(cmd::kSelfTest, {0x02}));
    if (isAckResponse(reply))
        return;
    // Anything but an acknowledgement is a failure, whose code comes from payload byte 2 and is
    // mapped by selfTestErrorText.
    throw CLinkException(selfTestErrorText(reply.at(2)), -1);
}

// ---- bootloader and interface commands ----

void C3PinInterface::bootloaderReset()
{
    // The 'T' argument is passed by each bootloader command here (reset, version, transfer,
    // state); application commands leave it out.
    if (!isAckResponse(transact(Command(cmd::kBootReset, {}, 'T'))))
        throw CLinkException("Failed to reset interface", -1);
}

void C3PinInterface::resetInterface()
{
    if (!isAckResponse(transact(Command(cmd::kReset))))
        throw CLinkException("Failed to reset interface", -1);
}

void C3PinInterface::getBootloaderVersion(uint8_t version[3])
{
    const Response reply = transact(Command(cmd::kBootVersion, {}, 'T'));
    if (reply.code != cmd::kBootVersion)
        throw CLinkException("Failed to get bootloader version", -1);
    for (unsigned i = 0; i < 3; ++i)
        version[i] = reply.at(i);
}

void C3PinInterface::getStatusByte(uint8_t* status)
{
    const Response reply = transact(Command(cmd::kStatusByte));
    if (reply.code != cmd::kStatusByte)
        throw CLinkException(CLinkException::LinkError, nullptr);
    *status = reply.at(0);
}

void C3PinInterface::startBootloader()
{
    if (!isAckResponse(transact(Command(cmd::kStartBootloader))))
        throw CLinkException("Failed to start bootloader", -1);
}

void C3PinInterface::writeDeviceMemory(uint8_t block, const uint8_t bytes[kBlockSize])
{
    // The payload is the block number followed by exactly 32 bytes, so the caller's array must
    // hold kBlockSize bytes.
    if (!isAckResponse(transact(Command(cmd::kWriteDeviceMemory, withData({block}, bytes, kBlockSize)))))
        throw CLinkException("Failed to write device mem", -1);
}

void C3PinInterface::bootloaderTransfer(const std::string& a, const std::string& b, zelutil::CBuffer& reply)
{
    // The bytes of a, then those of b, with nothing between them.
    std::vector<uint8_t> payload(a.begin(), a.end());
    payload.insert(payload.end(), b.begin(), b.end());
    const Response answer = transact(Command(cmd::kBootTransfer, payload, 'T'));
    if (isErrorResponse(answer))
        throwLinkError(answer);
    if (answer.code != cmd::kBootTransfer)
        throw CLinkException(CLinkException::InvalidResponse, nullptr);
    reply = answer.payload;
}

void C3PinInterface::readInfoBlock(uint8_t index, zelutil::CBuffer& out)
{
    const Response reply = transact(Command(cmd::kReadInfoBlock, {index}));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    out = reply.payload;
}

uint8_t C3PinInterface::getBootloaderState()
{
    const Response reply = transact(Command(cmd::kBootStatus, {}, 'T'));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    if (reply.code != cmd::kBootStatus)
        throw CLinkException(CLinkException::InvalidResponse, nullptr);
    return reply.at(0);
}

// ---- device memory ----

void C3PinInterface::readMemoryBlock(uint8_t* destination, uint8_t block)
{
    const Response reply = transact(Command(cmd::kReadMemoryBlock, {block}));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    // Only a payload of exactly one block is accepted, so a short or long reply never reaches
    // destination.
    if (reply.payload.getLength() != static_cast<size_t>(kBlockSize))
        throw CLinkException(CLinkException::InvalidResponse, nullptr);
    std::memcpy(destination, reply.payload.getData(), kBlockSize);
}

void C3PinInterface::readMemoryBlocks(zelutil::CBuffer& out, int size, int first)
{
    // A size of zero or less reads nothing and returns an empty buffer without throwing.
    const size_t wanted = size > 0 ? static_cast<size_t>(size) : 0;
    out = zelutil::CBuffer(wanted);
    size_t copied = 0;
    // Stops once enough bytes are copied or when block leaves 0 to 31. E.g. size 64 from block 4
    // reads blocks 4 and 5, and size 320 from block 6 reads blocks 6 to 15; a start past block 31
    // reads nothing and then throws.
    for (int block = first; copied < wanted && block >= 0 && block < kMemoryBlocks; ++block) {
        uint8_t bytes[kBlockSize];
        readMemoryBlock(bytes, static_cast<uint8_t>(block));
        // The last block may be used only in part; e.g. size 46 copies 32 bytes, then 14.
        const size_t n = std::min(wanted - copied, static_cast<size_t>(kBlockSize));
        out.write(copied, bytes, n);
        copied += n;
    }
    if (copied < wanted)
        throw zelutil::IOException("Could not read all data from interface", -1);
}

void C3PinInterface::writeMemoryBlocks(const zelutil::CBuffer& data, int first)
{
    const size_t total = data.getLength();
    size_t written = 0;
    for (int block = first; written < total && block >= 0 && block < kMemoryBlocks; ++block) {
        // A short final chunk is zero-padded to a whole block, so the rest of that block on the
        // device is overwritten with zeros.
        std::vector<uint8_t> payload(1 + kBlockSize, 0);
        payload[0] = static_cast<uint8_t>(block);
        const size_t n = std::min(total - written, static_cast<size_t>(kBlockSize));
        std::memcpy(payload.data() + 1, data.getData() + written, n);
        const Response reply = transact(Command(cmd::kWriteMemoryBlock, payload));
        // Any reply but an error counts as success; an error aborts with the earlier blocks
        // already written.
        if (isErrorResponse(reply))
            throw CLinkException(CLinkException::LinkError, nullptr);
        written += n;
    }
    // Data past the last block must not vanish silently.
    if (written < total)
        throw zelutil::IOException("Could not write all data to interface", -1);
}

void C3PinInterface::readInfoRecord(zelutil::CBuffer& out)
{
    zelutil::CBuffer blocks;
    readMemoryBlocks(blocks, 64, kInfoRecordBlock);
    // The record is taken from offset 5 of the 64 bytes read, which covers its last byte at offset
    // 50.
    out.assign(blocks.getData() + kInfoRecordOffset, kInfoRecordSize);
}

void C3PinInterface::writeInfoRecord(const zelutil::CBuffer& record)
{
    zelutil::CBuffer head;
    // Block 4 is read only to keep its first 5 bytes, and the record follows them. E.g. a 46-byte
    // record makes 51 bytes: all of block 4 and 19 bytes of block 5, whose remaining 13 bytes are
    // zeroed by writeMemoryBlocks.
    readMemoryBlocks(head, 16, kInfoRecordBlock);
    zelutil::CBuffer blocks;
    blocks.append(head.getData(), kInfoRecordOffset);
    blocks.append(record.getData(), record.getLength());
    writeMemoryBlocks(blocks, kInfoRecordBlock);
}

void C3PinInterface::writeEncryptedData(const zelutil::CBuffer& data)
{
    const size_t n = data.getLength();
    // IV, then the ciphertext; when n is not a multiple of 16 the tail keeps its random bytes.
    std::vector<uint8_t> area = AesCbc::randomBytes(n + 32);
    // The first 16 random bytes are the IV; they are written out ahead of the ciphertext so that
    // readEncryptedData can take them back.
    const std::vector<uint8_t> cipher = AesCbc::encrypt(AesCbc::recordKey(), area.data(), data.getData(), n);
    std::copy(cipher.begin(), cipher.end(), area.begin() + AesCbc::kBlockSize);
    zelutil::CBuffer blocks;
    blocks.append(area.data(), area.size());
    writeMemoryBlocks(blocks, kEncryptedBlock);
}

void C3PinInterface::readEncryptedData(zelutil::CBuffer& out)
{
    zelutil::CBuffer blocks;
    readMemoryBlocks(blocks, kEncryptedReadSize, kEncryptedBlock);
    // 304 bytes of ciphertext follow the stored IV; 304 is 19 blocks, a whole number as CBC
    // decryption needs.
    const size_t cipherLength = kEncryptedReadSize - AesCbc::kBlockSize;
    std::vector<uint8_t> plain;
    // The 304 bytes include whatever follows the record's own ciphertext, so the final block's
    // padding need not check out; the failure is only logged and the plaintext of the earlier
    // blocks is still returned.
    if (!AesCbc::decrypt(AesCbc::recordKey(), blocks.getData(), blocks.getData() + AesCbc::kBlockSize, cipherLength,
                         plain))
        wxLogError("Final failed");
    // The output is always 304 bytes, zero past the plaintext, whether or not the padding checked
    // out.
    out = zelutil::CBuffer(cipherLength);
    out.zero();
    out.write(0, plain.data(), std::min(plain.size(), cipherLength));
}

// ---- encrypted values ----

int C3PinInterface::reserved33()
{
    return 1;
}

void C3PinInterface::reserved34()
{
}

void C3PinInterface::readEncryptedValues(int32_t* a, int32_t* b)
{
    *a = 0;
    *b = 0;
    const Response reply = transact(Command(cmd::kReadEncryptedValues));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    // Requires exactly 64 bytes: the IV in bytes 0 to 15 and the ciphertext in bytes 32 to 63.
    if (reply.code != cmd::kReadEncryptedValues || reply.payload.getLength() != kEncryptedValuesSize)
        throw zelutil::IOException(wxGetTranslation("Failed to read from interface"), -1);
    const uint8_t* bytes = reply.payload.getData();
    std::vector<uint8_t> plain;
    // The values sit in the first block, which is whole whatever the last block's padding holds.
    AesCbc::decrypt(AesCbc::valueKey(), bytes, bytes + kEncryptedCipherOffset,
                    kEncryptedValuesSize - kEncryptedCipherOffset, plain);
    // The update step alone yields the first 16 bytes, so fewer than 8 means the decryption itself
    // failed; a and b are then read as two little-endian 32-bit values.
    if (plain.size() < 8)
        throw zelutil::IOException(wxGetTranslation("Failed to read from interface"), -1);
    *a = static_cast<int32_t>(zelutil::LittleEndian::read32(plain.data()));
    *b = static_cast<int32_t>(zelutil::LittleEndian::read32(plain.data() + 4));
}

void C3PinInterface::writeEncryptedValue(int32_t value)
{
    // 64 random bytes: the first 16 are the IV, and the ciphertext overwrites bytes 32 to 47,
    // since 4 bytes of plaintext encrypt to one block; bytes 16 to 31 and 48 to 63 stay random.
    std::vector<uint8_t> payload = AesCbc::randomBytes(kEncryptedValuesSize);
    uint8_t plain[4];
    zelutil::LittleEndian::write32(plain, static_cast<uint32_t>(value));
    const std::vector<uint8_t> cipher = AesCbc::encrypt(AesCbc::valueKey(), payload.data(), plain, sizeof plain);
    std::copy(cipher.begin(), cipher.end(), payload.begin() + kEncryptedCipherOffset);
    const Response reply = transact(Command(cmd::kWriteEncryptedValue, payload));
    if (isErrorResponse(reply))
        throwLinkError(reply);
    // Error replies throw the link error; any other reply that is not an acknowledgement throws
    // IOException.
    if (!isAckResponse(reply))
        throw zelutil::IOException(wxGetTranslation("Failed to read from interface"), -1);
}

// ---- raw channels ----

void C3PinInterface::sendChannel(uint8_t channel, const unsigned char* data, int length)
{
    if (!port)
        throw zelutil::IOException("Port not initialized", -1);
    // Bounds the data to 0 to 252 bytes so that length + 3 fits the length byte.
    if (length < 0 || static_cast<unsigned>(length) > kMaxChannelData)
        throw zelutil::IOException("Channel data too long", -1);
    zelutil::CBuffer frame;
    // The length byte counts the whole frame, which is channel, length, data and checksum; e.g. 4
    // data bytes give 7.
    const uint8_t header[2] = {channel, static_cast<uint8_t>(length + 3)};
    frame.append(header, 2);
    frame.append(data, static_cast<size_t>(length));
    // The checksum XORs the header and the data, so the XOR of every frame byte, checksum
    // included, comes to 0, which is what readChannel checks.
    uint8_t check = 0;
    for (size_t i = 0; i < frame.getLength(); ++i)
        check ^= frame.getData()[i];
    frame.append(&check, 1);
    port->WriteBuffer(frame);
}

unsigned C3PinInterface::readChannel(ByteQueue& queue, int channel, char* destination, unsigned count,
                                     bool waitForAll)
{
    // Channel 2 is read from frames marked 1; any other channel number is matched as given.
    const int wanted = channel == 2 ? 1 : channel;
    if (!port)
        throw zelutil::IOException(wxGetTranslation("Port not initialized"), -1);

    // A device that keeps sending frames would hold the reader for ever: more than a full report stream's worth
    // of frames of other channels in one read, or the read time-out passing without a frame that brings bytes of
    // this channel, ends it as a time-out.
    const unsigned kMaxOutOfBandFrames = 256;
    unsigned outOfBand = 0;
    // The deadline bounds the time without progress and is restarted only when a frame brings
    // bytes of this channel.
    int64_t deadline = replyDeadline();
    // The queue may already hold bytes from an earlier call; bytes beyond count stay in it for the
    // next call.
    while (queue.size() < count) {
        unsigned char header[2];
        if (port->Read(header, 2) != 2)
            throw CLinkException(CLinkException::Timeout, nullptr);
        // length is the whole frame size, so the body is length - 2 bytes, data then checksum;
        // e.g. length 7 means 4 data bytes and 1 checksum byte.
        const unsigned length = header[1];
        // A frame needs its id, length and checksum bytes.
        if (length < 3)
            throw zelutil::IOException("Invalid channel frame length", -1);
        std::vector<unsigned char> body(length - 2);
        // Frames of other channels are still read in full so the stream stays aligned on frame
        // boundaries, then logged and dropped.
        const bool ours = header[0] == wanted;
        if (!ours)
            wxLogError("OOB data received!");
        if (port->Read(body.data(), length - 2) != static_cast<int>(length - 2))
            throw zelutil::IOException(ours ? "Timeout while reading (2)" : "Timeout while reading (3)", -1);
        if (!ours) {
            char prefix[48];
            std::snprintf(prefix, sizeof prefix, "OOB Data ch%i: %.2x|%.2x|", header[0], header[0], length);
            logBytes(prefix, body.data(), body.size());
            if (++outOfBand > kMaxOutOfBandFrames || deadlinePassed(deadline))
                throw CLinkException(CLinkException::Timeout, nullptr);
            continue;
        }
        // The header bytes and the body, checksum included, must XOR to 0.
        uint8_t check = header[0] ^ header[1];
        for (unsigned char byte : body)
            check ^= byte;
        if (check != 0) {
            if (frameLogging)
                logBytes(formatted("r ch%i:", wanted).c_str(), body.data(), body.size());
            throw zelutil::IOException("Checksum failed", -1);
        }
        // Drops the checksum byte, so a length-3 frame adds nothing.
        queue.insert(queue.end(), body.begin(), body.end() - 1);
        // Without waitForAll one good frame ends the loop, even with fewer than count bytes
        // queued.
        if (!waitForAll)
            break;
        // Only bytes are progress: an empty frame of this channel must not buy the next one a whole time-out.
        if (length > 3)
            deadline = replyDeadline();
        else if (deadlinePassed(deadline))
            throw CLinkException(CLinkException::Timeout, nullptr);
    }

    // Hands out at most count bytes; without waitForAll this may be fewer, and the return value
    // tells how many.
    const unsigned handed = std::min<size_t>(count, queue.size());
    std::copy(queue.begin(), queue.begin() + handed, destination);
    queue.erase(queue.begin(), queue.begin() + handed);
    if (frameLogging)
        logBytes(formatted("r ch%i:", wanted).c_str(), reinterpret_cast<const unsigned char*>(destination), handed);
    // Counted once for each completed read, however many frames it took.
    ++commandCount;
    return handed;
}

// ---- misc ----

std::string C3PinInterface::getCopyRight() const
{
    return "Copyright (c) QOR Technologies. All rights reserved.";
}

void C3PinInterface::fillTestPattern(zelutil::CBuffer& out)
{
    uint8_t pattern[12];
    for (uint8_t i = 0; i < sizeof pattern; ++i)
        pattern[i] = i;
    out.assign(pattern, sizeof pattern);
}

std::unique_ptr<qor::CHIDPort> C3PinInterface::createPort()
{
    // Only the vendor and product ids are set here.
    auto port = std::make_unique<qor::CHIDPort>();
    port->vendorId = 0x1C40;
    port->productId = kUsbProductId;
    return port;
}

} // namespace qorcode
