/*
 * Implements the shared part of the device interfaces: framing each command with a length byte and
 * an XOR checksum, reading replies while skipping stray bytes, and resending lost replies on
 * datagram ports. Every command here goes through transact, which calls sendCommand and then
 * readResponse. readResponse counts good replies, and transact counts time-outs. A port must be
 * attached with setPort before any command, since both the writer and the reader throw without
 * one. The static helpers format serial numbers and version words, and probe older interfaces
 * without an instance.
 */
#include "link/LinkProtocol.h"

#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "util/IOException.h"
#include "util/SystemUtils.h"

#include <cstdio>
#include <cstring>
#include <wx/log.h>
#include <wx/translation.h>

namespace qorcode {
namespace {

// One more than the longest frame: so many bytes without the reply type cannot hide a reply.
const unsigned kMaxStrayBytes = 256;

// Two uppercase hex digits followed by "|", the unit of every frame log.
std::string hexByte(unsigned value, bool bar = true)
{
    // Four characters hold the two digits, the bar and the terminator; masking to 0xFF keeps any
    // wider value to two digits.
    char text[4];
    std::snprintf(text, sizeof text, bar ? "%02X|" : "%02X", value & 0xFF);
    return text;
}

// Hex without leading zeros, as the resynchronisation line shows stray bytes.
std::string hexShort(unsigned value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%X|", value & 0xFF);
    return text;
}

// Only the first three characters of the port's type name are compared; a null port or a null name
// never matches.
bool portTypeIs(zelutil::MPort* port, const char* kind)
{
    const char* type = port ? port->getPortType() : nullptr;
    return type && std::strncmp(type, kind, 3) == 0;
}

// Packs count bytes from index first, most significant first: 00 01 E2 40 gives 123456.
uint32_t bigEndian(const zelutil::CBuffer& bytes, unsigned first, unsigned count)
{
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = value << 8 | bytes.at(first + i);
    return value;
}

} // namespace

LinkProtocol::LinkProtocol()
    : frameLogging(false), port(nullptr), cachedVersion(0), timeoutCount(0), commandCount(0)
{
}

LinkProtocol::LinkProtocol(const LinkProtocol& other)
    : zelutil::CZELObject(other), frameLogging(other.frameLogging), port(other.port),
      cachedVersion(other.cachedVersion), timeoutCount(0), commandCount(0)
{
}

LinkProtocol& LinkProtocol::operator=(const LinkProtocol& other)
{
    port = other.port;
    frameLogging = other.frameLogging;
    cachedVersion = other.cachedVersion;
    return *this;
}

LinkProtocol::~LinkProtocol() = default;

bool LinkProtocol::requireFWUpdate(const char*)
{
    return false;
}

uint32_t LinkProtocol::getCachedVersion() const
{
    return cachedVersion;
}

wxString LinkProtocol::getVersionString() const
{
    // The version word 0x420307 gives "3.7.B": major from bits 8-15, minor from bits 0-7, and the
    // letter from bits 16-23 shown as a character.
    return wxString::Format("%u.%u.%c", (cachedVersion >> 8) & 0xFF, cachedVersion & 0xFF,
                            static_cast<char>((cachedVersion >> 16) & 0xFF));
}

uint32_t LinkProtocol::readVoltage(int input)
{
    const uint8_t which = static_cast<uint8_t>(input);
    const Response reply = transact(Command(cmd::kLinkVoltage, &which, 1, 'S'));
    if (reply.code != cmd::kLinkVoltage)
        throw zelutil::IOException("Failed to read voltage", -1);
    // Payload byte 0 is the low half and byte 1 the high half, so 0x10 followed by 0x27 gives
    // 10000.
    return static_cast<uint32_t>(reply.at(0)) | static_cast<uint32_t>(reply.at(1)) << 8;
}

zelutil::CBuffer LinkProtocol::getCachedSerialNo() const
{
    return cachedSerial;
}

void LinkProtocol::reset()
{
    const Response reply = transact(Command(cmd::kReset, nullptr, 0, 'S'));
    if (!isAckResponse(reply))
        throw zelutil::IOException("Reset command failed", -1);
}

void LinkProtocol::logMessage(const wchar_t* text) const
{
    std::string narrow;
    // Each character keeps only its low byte, so U+0141 becomes 0x41. The loop stops at the first
    // null character, and a null text logs an empty record.
    for (const wchar_t* p = text; p && *p; ++p)
        narrow += static_cast<char>(*p & 0xFF);
    logMessage(narrow.c_str());
}

void LinkProtocol::logMessage(const char* text) const
{
    // Decoding as ISO 8859-1 maps each byte to the character with the same code, which undoes the
    // narrowing of the wide overload.
    wxLogMessage("%s", wxString(text ? text : "", wxConvISO8859_1));
}

Response LinkProtocol::diagnoseKLine()
{
    const Response reply = transact(Command(cmd::kDiagnoseKLine, nullptr, 0, 'S'));
    // Exactly two payload bytes are required, one state per K-line, and kLineStatesText reads them
    // by index.
    if (reply.code != cmd::kDiagnoseKLine || reply.payload.getLength() != 2)
        throw zelutil::IOException("K-line diag failed", -1);
    if (frameLogging) {
        const std::string line =
            "K-line 1:" + std::to_string(reply.at(0)) + " 2:" + std::to_string(reply.at(1));
        logMessage(line.c_str());
    }
    return reply;
}

void LinkProtocol::kLineStatesText(const Response& reply, wxString& first, wxString& second)
{
    kLineStateText(reply.at(0), first);
    kLineStateText(reply.at(1), second);
}

void LinkProtocol::logBytes(const char* prefix, const zelutil::CBuffer& bytes) const
{
    logBytes(prefix, bytes.getData(), bytes.getLength());
}

void LinkProtocol::logBytes(const char* prefix, const unsigned char* bytes, size_t length) const
{
    std::string line = prefix ? prefix : "";
    for (size_t i = 0; i < length; ++i)
        line += hexByte(bytes[i]);
    logMessage(line.c_str());
}

void LinkProtocol::setCachedVersion(uint32_t version)
{
    cachedVersion = version;
}

std::string LinkProtocol::getCopyRight() const
{
    return copyright;
}

int32_t LinkProtocol::getTimeoutCnt() const
{
    return timeoutCount;
}

int32_t LinkProtocol::getCommandCtr() const
{
    return commandCount;
}

void LinkProtocol::kLineStateText(uint8_t state, wxString& text)
{
    // Only states 0 to 4 have their own texts; every other value falls to the default.
    switch (state) {
    case 0: text = wxGetTranslation("Ok"); break;
    case 1: text = wxGetTranslation("Stuck low"); break;
    case 2: text = wxGetTranslation("Stuck high"); break;
    case 3: text = wxGetTranslation("K-Line bus not powered"); break;
    case 4: text = wxGetTranslation("No K-Line present"); break;
    default: text = wxGetTranslation("Unknown state"); break;
    }
}

bool LinkProtocol::sendCommand(const Command& command)
{
    if (!port)
        throw zelutil::IOException("Port not initialized", -1);
    const size_t n = command.payload.getLength();
    // The length byte counts the whole frame; a longer payload would wrap it.
    if (n > kMaxPayload)
        throw zelutil::IOException(
            wxString::Format("Payload of %u bytes exceeds %u", unsigned(n), unsigned(kMaxPayload)), -1);

    // The frame is type, total length, code, payload and then the XOR of every preceding byte. A
    // reset command with an empty payload becomes 53 04 01 56, because 0x53 ^ 0x04 ^ 0x01 = 0x56.
    zelutil::CBuffer frame(n + 4);
    unsigned char* out = frame.getData();
    out[0] = static_cast<unsigned char>(command.type);
    out[1] = static_cast<unsigned char>(n + 4);
    out[2] = command.code;
    if (n)
        std::memcpy(out + 3, command.payload.getData(), n);
    unsigned char check = 0;
    for (size_t i = 0; i < n + 3; ++i)
        check ^= out[i];
    out[n + 3] = check;

    if (frameLogging)
        logBytes("w:", frame);
    // A short write counts as an error: the port must take the whole frame in one call.
    if (port->Write(out, static_cast<int>(n + 4)) != static_cast<int>(n + 4))
        throw zelutil::IOException("Write error", -1);
    return true;
}

void LinkProtocol::setPort(zelutil::MPort* newPort)
{
    port = newPort;
}

void LinkProtocol::setFrameLogging(bool on)
{
    frameLogging = on;
}

void LinkProtocol::writeFrameLog(const std::string& line) const
{
    logMessage(frameLogging ? line.c_str() : "");
}

int64_t LinkProtocol::replyDeadline() const
{
    // A port that does not wait serves only what has come: stray bytes cannot hold the reader there.
    const int32_t timeout = port ? port->getReadTimeout() : -1;
    // A time-out of 0 or below, or no port at all, yields -1, which deadlinePassed never reports
    // as passed.
    return timeout <= 0 ? -1 : zelutil::currentMillis() + timeout;
}

bool LinkProtocol::deadlinePassed(int64_t deadline)
{
    return deadline >= 0 && zelutil::currentMillis() >= deadline;
}

Response LinkProtocol::readResponse(uint8_t expectedType)
{
    if (!port)
        throw zelutil::IOException(wxGetTranslation("Port not initialized"), -1);

    // The deadline is fixed before the first read, so the whole resynchronisation shares one read
    // time-out instead of getting one per byte.
    const int64_t deadline = replyDeadline();
    unsigned char header[2];
    // Two missing header bytes mean nothing came within the port's time-out. This is reported as a
    // time-out, which transact may answer by resending.
    if (port->Read(header, 2) != 2)
        throw CLinkException(CLinkException::Timeout);
    uint8_t type = header[0];
    uint8_t length = header[1];

    if (type != expectedType) {
        std::string line = "Extra bytes while draining stream: " + hexShort(type);
        unsigned char byte = 0;
        // The expected type in the length position means one stray byte came first. The header is
        // shifted by one, so the next byte read is the true length.
        if (length == expectedType) {
            type = expectedType;
            if (port->Read(&byte, 1) == 1)
                length = byte;
            logMessage(line.c_str());
        } else {
            line += hexShort(length);
            bool found = false;
            bool gaveUp = false;
            // Both header bytes were stray, so the count starts at 2. Reading stops at the first
            // byte equal to the expected type, which is taken as the start of the reply.
            unsigned stray = 2;
            for (;;) {
                // A device that streams bytes which never form a reply must not hold the caller for ever, nor
                // beyond the reply's time-out: each stray byte would otherwise grant a whole new read time-out.
                if (stray >= kMaxStrayBytes || deadlinePassed(deadline)) {
                    gaveUp = true;
                    break;
                }
                if (port->Read(&byte, 1) != 1)
                    break;
                line += hexShort(byte);
                if (byte == expectedType) {
                    found = true;
                    break;
                }
                ++stray;
            }
            // The byte after the found type becomes the length. The collected stray bytes are
            // logged once, whatever the outcome.
            if (found) {
                type = expectedType;
                if (port->Read(&byte, 1) == 1)
                    length = byte;
            }
            logMessage(line.c_str());
            if (gaveUp)
                throw CLinkException(CLinkException::Timeout);
            // Here the port returned no byte before either limit was reached. That is a read error
            // rather than a time-out, so transact does not resend.
            if (!found)
                throw zelutil::IOException("Read error(2)", -1);
        }
    }

    // The checksum covers the header as resynchronised, so bytes dropped as stray never enter it.
    unsigned char check = type ^ length;
    // Formatted only for the frame log: most replies are never logged.
    std::string line;
    if (frameLogging)
        line = "r:" + hexByte(type) + hexByte(length);
    // Below 4 the length cannot hold type, length, code and checksum.
    if (length < 4) {
        writeFrameLog(line);
        throw zelutil::IOException(wxString::Format("Invalid frame length %u", length), -1);
    }

    unsigned char code = 0;
    if (port->Read(&code, 1) != 1)
        throw zelutil::IOException("Read error(3)", -1);
    check ^= code;
    if (frameLogging)
        line += hexByte(code);

    // The length counts the whole frame: a length of 4 means an empty payload, and 7 means a
    // three-byte payload.
    const unsigned payloadLength = length - 4u;
    zelutil::CBuffer payload;
    if (payloadLength > 0) {
        payload = zelutil::CBuffer(payloadLength);
        if (port->Read(payload.getData(), payloadLength) != static_cast<int>(payloadLength)) {
            writeFrameLog(line);
            throw zelutil::IOException("Response read error", -1);
        }
        for (unsigned i = 0; i < payloadLength; ++i) {
            check ^= payload.getData()[i];
            if (frameLogging)
                line += hexByte(payload.getData()[i]);
        }
    }

    unsigned char checksum = 0;
    if (port->Read(&checksum, 1) != 1) {
        writeFrameLog(line);
        throw zelutil::IOException("Read error(4)", -1);
    }
    if (frameLogging) {
        // "chk" shows the received checksum XOR the computed one, which is 00 for a good frame.
        line += hexByte(checksum, false) + " chk = " + hexByte(checksum ^ check, false);
        logMessage(line.c_str());
    }
    if (checksum != check)
        throw zelutil::IOException("Checksum failed", -1);

    Response response(code, payload.getData(), payloadLength);
    // Only a frame that passes its checksum counts toward getCommandCtr.
    ++commandCount;
    return response;
}

Response LinkProtocol::transact(const Command& command)
{
    sendCommand(command);
    // 'S' commands are answered with 'M' frames, while bootloader frames carry their own type
    // back.
    const uint8_t expected = command.type == 'S' ? kTypeReply : static_cast<uint8_t>(command.type);
    try {
        return readResponse(expected);
    } catch (const CLinkException& first) {
        // Only a datagram port loses frames; on the other ports a lost reply is final.
        if (first.getCode() != CLinkException::Timeout || !portTypeIs(port, "UDP"))
            throw CLinkException(first);
        // timeoutCount is never reset, so only the first time-out in the object's life gets the
        // single resend. That resend is not caught again, so its failure leaves transact. From the
        // second time-out on, up to three resends follow, each failure is counted, and then the
        // original time-out is thrown again.
        ++timeoutCount;
        if (timeoutCount < 2) {
            sendCommand(command);
            return readResponse(expected);
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                sendCommand(command);
                return readResponse(expected);
            } catch (const CLinkException&) {
                ++timeoutCount;
            }
        }
        throw CLinkException(first);
    }
}

bool LinkProtocol::getVersion(uint8_t version[3])
{
    const Response reply = transact(Command(cmd::kVersion, nullptr, 0, 'S'));
    // At least three payload bytes are needed: major, minor and letter, kept in that order.
    // makeVersionWord then places them in the cached word.
    if (reply.code != cmd::kVersion || reply.payload.getLength() <= 2)
        throw CLinkException(CLinkException::InvalidResponse);
    for (unsigned i = 0; i < 3; ++i)
        version[i] = reply.at(i);
    cachedVersion = makeVersionWord(version);
    return true;
}

unsigned LinkProtocol::readChannelData(int channel, char* destination, unsigned count)
{
    // Only channels 1 and 2 exist. Each is served from its own member queue, which persists
    // between calls, and readChannel is asked to wait for all count bytes.
    if (channel == 1)
        return readChannel(channel1Queue, 1, destination, count, true);
    if (channel == 2)
        return readChannel(channel2Queue, 2, destination, count, true);
    throw zelutil::IOException("Invalid channel", -1);
}

uint8_t LinkProtocol::getCachedVersionLetter() const
{
    return static_cast<uint8_t>(cachedVersion >> 16);
}

wxString LinkProtocol::formatSerialNumber(const zelutil::CBuffer& serial)
{
    // Serials that begin with the eight-byte tag hold a 48-bit number in bytes 8-13, most
    // significant first, followed by two more bytes shown in hex. Any other serial uses the layout
    // below.
    static const char kTag[] = "QORVANTA";
    bool tagged = true;
    for (unsigned i = 0; i < 8; ++i)
        tagged = tagged && serial.at(i) == static_cast<unsigned char>(kTag[i]);
    if (tagged) {
        unsigned long long number = 0;
        for (unsigned i = 8; i < 14; ++i)
            number = number << 8 | serial.at(i);
        return wxString::Format("QORVANTA-%8llu-%02X%02X", number, static_cast<unsigned>(serial.at(14)),
                                static_cast<unsigned>(serial.at(15)));
    }
    // In this layout byte 0 is shown in at least two digits, bytes 2-5 big-endian in at least six
    // (00 01 E2 40 gives 123456), and bytes 6-7 in four hex digits; byte 1 is not shown.
    return wxString::Format("%.2u-%.6u-%.4X", static_cast<unsigned>(serial.at(0)),
                            static_cast<unsigned>(bigEndian(serial, 2, 4)),
                            static_cast<unsigned>(bigEndian(serial, 6, 2)));
}

uint32_t LinkProtocol::serialNumberValue(const zelutil::CBuffer& serial)
{
    // A 16-byte serial holds the number in bytes 10-13 and an 8-byte serial in bytes 2-5, both
    // most significant first.
    if (serial.getLength() == 16)
        return bigEndian(serial, 10, 4);
    if (serial.getLength() == 8)
        return bigEndian(serial, 2, 4);
    return 0;
}

bool LinkProtocol::probeLegacyVersion(zelutil::MPort* port, uint8_t version[3])
{
    // HID and UDP ports get the fixed version 0.0.1 without any exchange with the device.
    if (portTypeIs(port, "HID") || portTypeIs(port, "UDP")) {
        version[0] = 0;
        version[1] = 0;
        version[2] = 1;
        return true;
    }
    if (!port)
        throw zelutil::IOException("Port not initialized", -1);

    // An older interface may first answer a leftover command; whatever comes is drained unexamined.
    static const unsigned char kDrain[] = {0x53, 0x04, 0xA0, 0xF7};
    // Any reply to this fixed frame is read and dropped: first an 'S' frame, then an 'M' frame.
    // Each is read only when its length is at most seven, so it fits in frame.
    port->Write(kDrain, sizeof kDrain);
    unsigned char frame[8] = {};
    bool haveHeader = port->Read(frame, 2) == 2;
    if (haveHeader && frame[0] == 'S' && frame[1] <= 7) {
        // A length below 2 leaves nothing to drain.
        const unsigned rest = frame[1] >= 2 ? frame[1] - 2u : 0u;
        const bool complete = rest == 0 || port->Read(frame + 2, rest) == static_cast<int>(rest);
        haveHeader = complete && port->Read(frame, 2) == 2;
    }
    if (haveHeader && frame[0] == 'M' && frame[1] <= 7 && frame[1] > 2)
        port->Read(frame + 2, frame[1] - 2u);

    static const unsigned char kVersion[] = {0x53, 0x04, 0x02, 0x55};
    port->Write(kVersion, sizeof kVersion);
    if (port->Read(frame, 2) != 2) {
        wxLogMessage("Read timed out");
        return false;
    }
    // Lengths outside 2-7 would overflow frame or leave no header. The rest is read before exactly
    // 7 is required, so a reply of another valid length is consumed before false is returned.
    const unsigned length = frame[1];
    if (length > 7 || length < 2)
        return false;
    const int got = length > 2 ? port->Read(frame + 2, length - 2) : 0;
    if (length != 7)
        return false;
    if (frame[2] != cmd::kVersion || got != 5)
        return false;
    // Bytes 3-5 hold major, minor and letter. They are stored before the checksum test, so version
    // is filled even when the test throws.
    version[0] = frame[3];
    version[1] = frame[4];
    version[2] = frame[5];
    unsigned char check = 0;
    // The last byte is the XOR of the others, so the XOR over all seven bytes is zero for a good
    // frame.
    for (unsigned i = 0; i < 7; ++i)
        check ^= frame[i];
    if (check != 0)
        throw zelutil::IOException("Checksum failed", -1);
    return true;
}

uint32_t LinkProtocol::makeVersionWord(const uint8_t version[3])
{
    // Major 3, minor 7 and letter 'B' (0x42) give 0x420307.
    return static_cast<uint32_t>(version[0]) << 8 | version[1] | static_cast<uint32_t>(version[2]) << 16;
}

uint32_t LinkProtocol::swapBytes32(uint32_t& value)
{
    // 0x11223344 becomes 0x44332211.
    value = (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
    return value;
}

} // namespace qorcode
