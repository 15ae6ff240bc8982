#pragma once
#include "link/Command.h"
#include "link/LinkProtocol.h"
#include "link/Response.h"
#include "util/CBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <wx/string.h>

namespace qor {
class CHIDPort;
}

namespace qorcode {

/// The command set that the interface firmware answers and the controller shares: link error texts, serial
/// number, device memory in 32-byte blocks with the info and encrypted records, encrypted values, bootloader
/// commands, raw channel frames, and the diagnostic-bus, K-line and self-test commands.
class C3PinInterface : public LinkProtocol {
public:
    /// USB product id of the interface.
    static constexpr int kUsbProductId = 0x0447;
    /// Blocks of device memory (numbers 0 to 31).
    static constexpr int kMemoryBlocks = 32;
    /// Bytes of one device memory block.
    static constexpr int kBlockSize = 32;

    /// No port; an empty channel-4 queue.
    C3PinInterface();
    /// Frees the channel-4 queue; the port is not owned.
    ~C3PinInterface() override;

    /// "3PinInterface".
    const char* getClassName() const override;
    /// 2 for the interface.
    int getInterfaceType() const override;
    /// Text of a link error code ("Unknown link error" for codes without one).
    const wchar_t* getLinkErrorText(uint8_t code) override;
    /// Command 0x12: input 0's value (payload bytes 1-4); 0xFFFFFFFF without traffic for other inputs.
    uint32_t readVoltage(int input) override;
    /// Command 0x04: the 8 serial bytes, checked against info block 0; text gets the formatted serial.
    Response getSerialNumber(wxString& text) override;
    /// The same exchange and checks without the text, for callers that only compare the serial.
    Response getSerialNumber();
    /// Not implemented: throws zelutil::Exception.
    void reserved10() override;
    /// Returns true.
    bool reserved12() override;
    /// True for code 0xFF.
    bool isErrorResponse(const Response& response) const override;
    /// True for code 0xFE.
    bool isAckResponse(const Response& response) const override;

    /// Sends data on the diagnostic bus through command 0x35.
    Response sendDiagBusData(const unsigned char* data, size_t length) override;
    /// Command 0x33: payload 01, a (4 bytes LE), b, c, d, 00, 00.
    Response diagBusCommand33(uint32_t a, uint8_t b, uint8_t c, uint8_t d) override;
    /// Command 0x32: text gets the link error text of an error reply, else "Communications error".
    Response diagBusCommand32(wxString& text, uint8_t v) override;
    /// Command 0x31: payload a, c, d, b, A0, 28, 00, 00, 00, 00, then the data.
    Response diagBusCommand31(const unsigned char* data, size_t length, uint8_t a, uint8_t b, uint8_t c,
                              uint8_t d) override;
    /// Command 0x35: payload 00, 00, then the data.
    Response diagBusCommand35(const unsigned char* data, size_t length) override;
    /// Command 0x3A, or 0x3D when the flag is set; the reply is not examined.
    Response diagBusCommand3A(bool flag) override;
    /// Command 0x3B; the reply is not examined.
    Response diagBusCommand3B() override;
    /// Command 0x3C: an unsigned 16-bit little-endian value.
    uint16_t diagBusCommand3C() override;

    /// The 46-byte info record (block 4, offsets 5 to 50).
    void readInfoRecord(zelutil::CBuffer& out) override;
    /// Writes the info record after the first 5 bytes of block 4, which are kept.
    void writeInfoRecord(const zelutil::CBuffer& record) override;
    /// Encrypts the data under a fresh IV and writes IV and ciphertext from block 6.
    void writeEncryptedData(const zelutil::CBuffer& data) override;
    /// Reads 320 bytes from block 6 and decrypts them; out gets 304 bytes whose front is the plaintext.
    void readEncryptedData(zelutil::CBuffer& out) override;

    /// Returns 1.
    int reserved33() override;
    /// Does nothing.
    void reserved34() override;
    /// Command 0x18: the two encrypted 32-bit values (both 0 first).
    void readEncryptedValues(int32_t* a, int32_t* b) override;
    /// Command 0x19: writes one value encrypted under a fresh IV.
    void writeEncryptedValue(int32_t value) override;

    /// Command 0x30: the two K-line states; always logs them.
    Response diagnoseKLine() override;
    /// Command 0x1B per block from the first block on; data past block 31 is written as far as it fits, then
    /// zelutil::IOException is thrown.
    void writeMemoryBlocks(const zelutil::CBuffer& data, int first) override;
    /// A fixed copyright line of the interface's maker.
    std::string getCopyRight() const override;
    /// Reads raw channel frames into the queue (out-of-band frames are logged and dropped) and hands out up to
    /// count bytes (all of them when waitForAll); returns the number handed out. A time-out once the port's read
    /// time-out passes without a frame that brings bytes of this channel.
    unsigned readChannel(ByteQueue& queue, int channel, char* destination, unsigned count,
                         bool waitForAll) override;
    /// Command 0x1A per block: size bytes from the first block on; throws zelutil::IOException when the
    /// blocks run out first.
    void readMemoryBlocks(zelutil::CBuffer& out, int size, int first) override;

    /// Command 0x36 with payload 01.
    virtual void diagBusCommand36();
    /// Command 0x3F: the blink code status byte.
    virtual uint8_t getBlinkCodeStatus();
    /// Command 0x3E with payload a, b.
    virtual void diagBusCommand3E(uint8_t a, uint8_t b);
    /// Bootloader command 0x01; throws unless acknowledged.
    virtual void bootloaderReset();
    /// Application command 0x01; throws unless acknowledged.
    virtual void resetInterface();

    /// Bootloader command 0x02: major, minor and letter of the bootloader.
    void getBootloaderVersion(uint8_t version[3]);
    /// Command 0x03: the status byte.
    void getStatusByte(uint8_t* status);
    /// Command 0x06: starts the bootloader.
    void startBootloader();
    /// Command 0x08: writes 32 bytes to a memory block.
    void writeDeviceMemory(uint8_t block, const uint8_t bytes[kBlockSize]);
    /// Bootloader command 0x08 with the bytes of a then b; reply gets the reply's payload.
    void bootloaderTransfer(const std::string& a, const std::string& b, zelutil::CBuffer& reply);
    /// Command 0x09: the whole payload of info block index.
    void readInfoBlock(uint8_t index, zelutil::CBuffer& out);
    /// Bootloader command 0x09: the bootloader state.
    uint8_t getBootloaderState();
    /// Command 0x1A: exactly 32 bytes of one block into destination.
    void readMemoryBlock(uint8_t* destination, uint8_t block);
    /// Command 0x90 with payload 02; throws CLinkException (code -1) with the failure's text.
    void selfTest();
    /// Writes one raw channel frame [channel][length + 3][data][XOR]; no reply is read.
    void sendChannel(uint8_t channel, const unsigned char* data, int length);
    /// Replaces the buffer with the 12 bytes 00 01 ... 0B.
    static void fillTestPattern(zelutil::CBuffer& out);
    /// Text of a failed self test's code (payload byte 2).
    static const char* selfTestErrorText(uint8_t code);

    /// A new HID port for the interface (vendor 0x1C40, product 0x0447); the caller owns it.
    static std::unique_ptr<qor::CHIDPort> createPort();
    /// The interface's USB product id, 0x0447.
    static int getUsbProductId() { return kUsbProductId; }

protected:
    /// Throws CLinkException kind 0 with the link error text of an error reply.
    [[noreturn]] void throwLinkError(const Response& reply);
    /// The link error code of an error reply (payload byte 1), or -1 when the payload lacks it.
    static int linkErrorCode(const Response& reply);

    ByteQueue channel4Queue; ///< raw channel 4 data received and not yet handed out
};

} // namespace qorcode
