// Relayed frames and device files on the controller, for the update jobs.
#include "link/vuCANSecureInterface.h"

#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "util/IOException.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <wx/string.h>
#include <wx/translation.h>

namespace qorcode {
namespace {

// Largest relayed reply receiveFrame reads. Byte 0 becomes the reply code and the rest the
// payload.
const unsigned kReplyArea = 512;
// Limit on a wide frame's total length, which has to fit its two-byte length field.
const size_t kMaxWideFrame = 0xFFFF;

// Texts indexed by a device file result code; index 0 is the success result and has empty text.
const char* const kResultTexts[] = {
    "",
    "A hard error occured in the low level disk I/O layer",
    "Assertion failed",
    "The physical drive cannot work",
    "Could not find the file",
    "Could not find the path",
    "The path name format is invalid",
    "Acces denied due to prohibited access or directory full",
    "Access denied due to prohibited access",
    "The file/directory object is invalid",
    "The physical drive is write protected",
    "The logical drive number is invalid",
    "The volume has no work area",
    "There is no valid FAT volume on the physical drive",
    "The f_mkfs() aborted due to any parameter error",
    "Could not get a grant to access the volume within defined period",
    "The operation is rejected according to the file shareing policy",
    "LFN working buffer could not be allocated",
    "Number of open files > _FS_SHARE",
};

// Formats the translated text with the result code and carries the result as the exception's code.
zelutil::IOException fileFailure(const char* format, uint8_t result)
{
    return zelutil::IOException(wxString::Format(wxGetTranslation(format), static_cast<int>(result)), result);
}

} // namespace

vuCANSecureInterface::vuCANSecureInterface() = default;

vuCANSecureInterface::~vuCANSecureInterface() = default;

const char* vuCANSecureInterface::fileResultText(uint8_t result)
{
    // Codes past the table's 19 entries, from 19 itself upward, get the fallback text.
    return result < sizeof kResultTexts / sizeof kResultTexts[0] ? kResultTexts[result] : "Unkown error";
}

void vuCANSecureInterface::sendFrame(uint8_t type, const uint8_t* body, uint16_t length)
{
    // Both checks throw before anything is written, so a refused frame never reaches the port.
    if (!port)
        throw zelutil::IOException("Port not initialized", -1);
    if (!body && length > 0)
        throw zelutil::IOException("Frame body missing", -1);
    if (type != kWideChannel) {
        // The one-byte length: the channel writer refuses what does not fit.
        sendChannel(type, body, length);
        return;
    }
    // A wide frame is the type byte, two length bytes, the body and a check byte, with the length
    // covering the whole frame. E.g. a 10-byte body gives a total of 14, written low byte first as
    // 0E 00.
    const size_t total = size_t(length) + 4;
    // A 16-bit body length can push the total past 0xFFFF, e.g. 0xFFFC + 4 = 0x10000.
    if (total > kMaxWideFrame)
        throw zelutil::IOException("Channel data too long", -1);
    std::vector<uint8_t> frame(total);
    frame[0] = type;
    frame[1] = static_cast<uint8_t>(total & 0xFF);
    frame[2] = static_cast<uint8_t>(total >> 8);
    if (length > 0)
        std::memcpy(frame.data() + 3, body, length);
    // The check byte is the XOR of every byte before it; e.g. for 0A 05 00 01 it is 0E.
    uint8_t check = 0;
    for (size_t i = 0; i + 1 < total; ++i)
        check ^= frame[i];
    frame[total - 1] = check;
    zelutil::CBuffer bytes;
    bytes.append(frame.data(), frame.size());
    port->WriteBuffer(bytes);
}

Response vuCANSecureInterface::receiveFrame(uint8_t type)
{
    // Command frames are answered with the reply type.
    if (type == kTypeCommand)
        return readResponse(kTypeReply);
    // Only the file and wide channels are read from their queues; every other type goes through
    // readResponse as it is.
    if (type != kFileChannel && type != kWideChannel)
        return readResponse(type);
    char reply[kReplyArea];
    ByteQueue& queue = type == kFileChannel ? channel4Queue : channel10Queue;
    // Zero bytes means nothing arrived, and it is reported as a time-out, so got is at least 1
    // below and got - 1 cannot wrap.
    const unsigned got = readChannel(queue, type, reply, kReplyArea, false);
    if (got == 0)
        throw CLinkException(CLinkException::Timeout);
    return Response(static_cast<uint8_t>(reply[0]), reply + 1, got - 1);
}

void vuCANSecureInterface::takeFileReply(uint8_t operation, char* reply, unsigned count)
{
    // A reply of fewer than count bytes, or one whose first byte is not the operation code, is
    // invalid. The result code is byte 1.
    if (readChannel(channel4Queue, kFileChannel, reply, count, false) < count ||
        static_cast<uint8_t>(reply[0]) != operation)
        throw CLinkException(CLinkException::InvalidResponse);
}

void vuCANSecureInterface::openDeviceFile(uint8_t* request)
{
    // Byte 0 of the caller's record is overwritten with the open operation, then all
    // kOpenRecordSize bytes are sent.
    request[0] = cmd::kFileOpen;
    sendFrame(kFileChannel, request, kOpenRecordSize);
    char reply[2];
    takeFileReply(cmd::kFileOpen, reply, sizeof reply);
    const uint8_t result = static_cast<uint8_t>(reply[1]);
    if (result == 0)
        return;
    // Only a failed open logs the result's text before throwing.
    logMessage(fileResultText(result));
    throw fileFailure("Failed to open file: %d", result);
}

void vuCANSecureInterface::closeDeviceFile()
{
    sendFrame(kFileChannel, &cmd::kFileClose, 1);
    char reply[2];
    takeFileReply(cmd::kFileClose, reply, sizeof reply);
    const uint8_t result = static_cast<uint8_t>(reply[1]);
    if (result != 0)
        throw fileFailure("Failed to close file: %d", result);
}

int vuCANSecureInterface::writeDeviceFile(const uint8_t* data, unsigned length)
{
    // At most kMaxWriteChunk bytes go out per frame. The caller advances by the returned count and
    // sends the rest later.
    const unsigned n = std::min(length, kMaxWriteChunk);
    uint8_t request[1 + kMaxWriteChunk];
    request[0] = cmd::kFileWrite;
    if (n > 0)
        std::memcpy(request + 1, data, n);
    sendFrame(kFileChannel, request, static_cast<uint16_t>(n + 1));
    char reply[3];
    takeFileReply(cmd::kFileWrite, reply, sizeof reply);
    const uint8_t result = static_cast<uint8_t>(reply[1]);
    if (result != 0)
        throw fileFailure("Failed to write file: %d", result);
    // Byte 2 is how many bytes the device accepted, between 0 and n after the check below.
    const uint8_t taken = static_cast<uint8_t>(reply[2]);
    // Taking more than was sent would skip data that never reached the file.
    if (taken > n)
        throw CLinkException(CLinkException::InvalidResponse);
    return taken;
}

void vuCANSecureInterface::makeOpenRecord(const std::string& name, uint8_t (&record)[kOpenRecordSize])
{
    // A name must be non-empty, at most kMaxFileName bytes and free of NUL bytes, because the
    // record holds it zero-padded.
    if (name.empty() || name.size() > kMaxFileName || name.find('\0') != std::string::npos)
        throw zelutil::IOException(wxString::Format(wxGetTranslation("Invalid device file name: %s"),
                                                    wxString::FromUTF8(name.data(), name.size())),
                                   -1);
    std::memset(record, 0, sizeof record);
    // Byte 0 is left for openDeviceFile to fill in. Byte 1 is set to 1, and the name starts at
    // byte 2.
    record[1] = 1;
    std::memcpy(record + 2, name.data(), name.size());
}

void vuCANSecureInterface::storeDeviceFile(const std::string& name, const uint8_t* data, size_t length,
                                           const std::function<void(size_t written)>& progress)
{
    uint8_t record[kOpenRecordSize];
    makeOpenRecord(name, record);
    openDeviceFile(record);
    size_t written = 0;
    int idle = 0;
    // Loops until every byte has been accepted; e.g. 1000 bytes taken 200 at a time need five
    // writes and five progress calls.
    while (written < length) {
        const size_t rest = length - written;
        const int taken = writeDeviceFile(data + written, static_cast<unsigned>(std::min<size_t>(rest, kMaxWriteChunk)));
        // A controller that keeps taking nothing would hold the update here for ever.
        idle = taken == 0 ? idle + 1 : 0;
        // Only consecutive zero-byte writes count, since any accepted byte resets the counter.
        if (idle >= kMaxIdleWrites)
            throw zelutil::IOException(wxGetTranslation("The device did not accept the file's data"), -1);
        written += static_cast<size_t>(taken);
        if (progress)
            progress(written);
    }
    // The file is closed only after every byte has been written.
    closeDeviceFile();
}

} // namespace qorcode
