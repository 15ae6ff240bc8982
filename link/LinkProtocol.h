#pragma once
#include "link/Command.h"
#include "link/Response.h"
#include "util/CBuffer.h"
#include "util/CZELObject.h"
#include "util/MPort.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <wx/string.h>

namespace qorcode {

/// Abstract base of the device interfaces: link frames [type][length][code][payload][XOR] over a byte port,
/// the transaction, the frame log, version and serial caches, two raw channel queues and a few common commands.
class LinkProtocol : public zelutil::CZELObject {
public:
    /// Receive queue of a raw channel.
    typedef std::deque<unsigned char> ByteQueue;

    /// Frame type of a command to the application.
    static const uint8_t kTypeCommand = 0x53;
    /// Frame type of a reply to an application command.
    static const uint8_t kTypeReply = 0x4D;
    /// Frame type of a command to the bootloader (its replies carry the same type).
    static const uint8_t kTypeBootloader = 0x54;
    /// Largest payload that the one-byte frame length can describe.
    static const size_t kMaxPayload = 251;

    /// No port, frame logging off, empty caches and queues, counters 0.
    LinkProtocol();
    /// Shares the port and copies the frame-logging flag and cached version; everything else starts empty.
    LinkProtocol(const LinkProtocol& other);
    /// Copies the port, the frame-logging flag and the cached version; other fields stay as they are.
    LinkProtocol& operator=(const LinkProtocol& other);
    /// Frees caches and queues; the port is not owned.
    ~LinkProtocol() override;

    /// Kind of interface (2 the interface, 4 the controller).
    virtual int getInterfaceType() const = 0;
    /// Text of a link error code reported by the interface; valid for the whole run.
    virtual const wchar_t* getLinkErrorText(uint8_t code) = 0;
    /// Whether the given text asks for a firmware update: never here.
    virtual bool requireFWUpdate(const char* text);
    /// The cached version word: minor in bits 0-7, major in 8-15, letter in 16-23.
    virtual uint32_t getCachedVersion() const;
    /// The cached version as "major.minor.letter".
    virtual wxString getVersionString() const;
    /// Command 0xC8: the 16-bit value of the given input; throws zelutil::IOException on another reply.
    virtual uint32_t readVoltage(int input);
    /// Reads and checks the serial number; text receives its formatted form.
    virtual Response getSerialNumber(wxString& text) = 0;
    /// Reserved operation of the interface classes.
    virtual void reserved10() = 0;
    /// A copy of the serial-number bytes of the last successful serial-number command.
    virtual zelutil::CBuffer getCachedSerialNo() const;
    /// Reserved operation of the interface classes.
    virtual bool reserved12() = 0;
    /// Command 0x01; throws zelutil::IOException "Reset command failed" unless acknowledged.
    virtual void reset();
    /// Whether the reply is an error reply.
    virtual bool isErrorResponse(const Response& response) const = 0;
    /// Whether the reply is a plain acknowledgement.
    virtual bool isAckResponse(const Response& response) const = 0;

    /// Sends data on the diagnostic bus.
    virtual Response sendDiagBusData(const unsigned char* data, size_t length) = 0;
    /// Diagnostic-bus command 0x33.
    virtual Response diagBusCommand33(uint32_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
    /// Diagnostic-bus command 0x32; text receives the outcome.
    virtual Response diagBusCommand32(wxString& text, uint8_t v) = 0;
    /// Diagnostic-bus command 0x31.
    virtual Response diagBusCommand31(const unsigned char* data, size_t length, uint8_t a, uint8_t b, uint8_t c,
                                      uint8_t d) = 0;
    /// Diagnostic-bus command 0x35.
    virtual Response diagBusCommand35(const unsigned char* data, size_t length) = 0;
    /// Diagnostic-bus command 0x3A (0x3D when the flag is set).
    virtual Response diagBusCommand3A(bool flag) = 0;
    /// Diagnostic-bus command 0x3B.
    virtual Response diagBusCommand3B() = 0;
    /// Diagnostic-bus command 0x3C: a 16-bit value.
    virtual uint16_t diagBusCommand3C() = 0;

    /// Reads the info record kept in device memory.
    virtual void readInfoRecord(zelutil::CBuffer& out) = 0;
    /// Writes the info record kept in device memory.
    virtual void writeInfoRecord(const zelutil::CBuffer& record) = 0;
    /// Writes the encrypted record kept in device memory.
    virtual void writeEncryptedData(const zelutil::CBuffer& data) = 0;
    /// Reads the encrypted record kept in device memory.
    virtual void readEncryptedData(zelutil::CBuffer& out) = 0;

    /// Writes a wide text as one message-level log record, keeping the low 8 bits of each character.
    virtual void logMessage(const wchar_t* text) const;
    /// Writes a byte text as one message-level log record, one character per byte.
    virtual void logMessage(const char* text) const;

    /// Reserved operation of the interface classes.
    virtual int reserved33() = 0;
    /// Reserved operation of the interface classes.
    virtual void reserved34() = 0;
    /// Reads the two encrypted values of the interface.
    virtual void readEncryptedValues(int32_t* a, int32_t* b) = 0;
    /// Writes an encrypted value to the interface.
    virtual void writeEncryptedValue(int32_t value) = 0;

    /// Command 0x82: the states of the two K-lines; throws zelutil::IOException "K-line diag failed".
    virtual Response diagnoseKLine();
    /// Texts of the two K-line states of a K-line reply.
    virtual void kLineStatesText(const Response& reply, wxString& first, wxString& second);

    /// Logs the prefix and the buffer's bytes as "XX|" each.
    virtual void logBytes(const char* prefix, const zelutil::CBuffer& bytes) const;
    /// Logs the prefix and the bytes as "XX|" each.
    virtual void logBytes(const char* prefix, const unsigned char* bytes, size_t length) const;
    /// Stores the cached version word.
    virtual void setCachedVersion(uint32_t version);
    /// Writes data to device memory in 32-byte blocks from the first block on.
    virtual void writeMemoryBlocks(const zelutil::CBuffer& data, int first) = 0;
    /// The copyright text; empty here.
    virtual std::string getCopyRight() const;
    /// Time-outs counted by the resend rule of transact.
    virtual int32_t getTimeoutCnt() const;
    /// Replies read successfully.
    virtual int32_t getCommandCtr() const;
    /// Reads raw channel frames into the queue and hands out up to count bytes; returns the number handed out.
    virtual unsigned readChannel(ByteQueue& queue, int channel, char* destination, unsigned count,
                                 bool waitForAll) = 0;
    /// Reads size bytes of device memory from the first block on into out.
    virtual void readMemoryBlocks(zelutil::CBuffer& out, int size, int first) = 0;
    /// Text of one K-line state.
    virtual void kLineStateText(uint8_t state, wxString& text);
    /// Writes one command frame; returns true or throws zelutil::IOException.
    virtual bool sendCommand(const Command& command);

    /// Attaches the byte port (not owned; null detaches).
    void setPort(zelutil::MPort* port);
    /// The attached port, or null.
    zelutil::MPort* getPort() const { return port; }
    /// Switches the byte-wise log of every frame written and read.
    void setFrameLogging(bool on);
    /// Whether frames are logged.
    bool getFrameLogging() const { return frameLogging; }

    /// Reads one reply frame of the expected type, resynchronising on stray bytes (a time-out after more stray
    /// bytes than a frame can hold, or once the port's read time-out from the call has passed).
    Response readResponse(uint8_t expectedType);
    /// Writes the command and reads its reply ('M' for an 'S' command, else the command's own type).
    Response transact(const Command& command);
    /// Command 0x02: major, minor and letter into version; caches the version word.
    bool getVersion(uint8_t version[3]);
    /// Reads count bytes of raw channel 1 or 2.
    unsigned readChannelData(int channel, char* destination, unsigned count);
    /// Bits 16-23 of the cached version.
    uint8_t getCachedVersionLetter() const;

    /// Text form of a serial number ("QORVANTA-%8lu-%02X%02X" or "%.2u-%.6u-%.4X").
    static wxString formatSerialNumber(const zelutil::CBuffer& serial);
    /// The number inside a serial of 16 or 8 bytes; 0 for other lengths.
    static uint32_t serialNumberValue(const zelutil::CBuffer& serial);
    /// Asks an older interface for its version with fixed frames; HID and UDP ports give 0.0.1 at once.
    static bool probeLegacyVersion(zelutil::MPort* port, uint8_t version[3]);
    /// major << 8 | minor | letter << 16.
    static uint32_t makeVersionWord(const uint8_t version[3]);
    /// Reverses the byte order of the value in place and returns it.
    static uint32_t swapBytes32(uint32_t& value);

protected:
    /// Writes one frame-log line (or an empty record) through logMessage.
    void writeFrameLog(const std::string& line) const;
    /// When a reply awaited from now is given up if only stray data came: the port's read time-out from now on
    /// the program's clock; -1 (none) when the port sets no limit or does not wait at all.
    int64_t replyDeadline() const;
    /// Whether a deadline of replyDeadline has passed.
    static bool deadlinePassed(int64_t deadline);

    bool frameLogging;
    zelutil::MPort* port;
    uint32_t cachedVersion;
    zelutil::CBuffer cachedSerial;
    ByteQueue channel1Queue;
    ByteQueue channel2Queue;
    std::string copyright;
    int32_t timeoutCount;
    int32_t commandCount;
};

} // namespace qorcode
