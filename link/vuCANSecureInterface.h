#pragma once
// The controller's command set as the update jobs use it: relayed frames and device files.
#include "link/LinkProtocol.h"
#include "link/Response.h"
#include "link/vuCANInterface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qorcode {

/// A vuCANInterface that relays raw link frames, reads their replies and writes files on the controller's
/// storage through channel 4; keeps a receive queue for channel 10.
class vuCANSecureInterface : public vuCANInterface {
public:
    /// Channel of the device-file requests.
    static constexpr uint8_t kFileChannel = 4;
    /// Channel whose frames carry a two-byte length when sent.
    static constexpr uint8_t kWideChannel = 10;
    /// Bytes of the open record: operation, then the 56-byte name field.
    static constexpr size_t kOpenRecordSize = 57;
    /// Most data bytes one device-file write carries.
    static constexpr unsigned kMaxWriteChunk = 250;
    /// Most name bytes the open record holds (byte 1 is 1, the name needs its terminating zero).
    static constexpr size_t kMaxFileName = 54;
    /// Write replies in a row that take no byte before a file write is given up.
    static constexpr int kMaxIdleWrites = 3;

    /// No port; an empty channel-10 queue.
    vuCANSecureInterface();
    /// Frees the channel-10 queue; the port is not owned.
    ~vuCANSecureInterface() override;

    /// Writes one frame [type][length][length high byte, type 10 only][body][XOR] built around the body;
    /// refuses a body that its length field cannot describe.
    void sendFrame(uint8_t type, const uint8_t* body, uint16_t length);
    /// Reads the reply to a frame of this type (the byte that went on the wire): an 'M' frame for 'S', one raw
    /// frame for channels 4 and 10, else a frame of the same type. Throws CLinkException kind 3 when nothing
    /// arrives.
    Response receiveFrame(uint8_t type);

    /// Opens the file named in bytes 1-56 of the 57-byte record (byte 0 is set here); throws
    /// zelutil::IOException with the file system's result code when the controller refuses.
    void openDeviceFile(uint8_t* request);
    /// Writes up to 250 bytes to the open file; returns how many the controller took.
    int writeDeviceFile(const uint8_t* data, unsigned length);
    /// Closes the open file.
    void closeDeviceFile();

    /// A zero-filled open record for the name: 1 in byte 1, the name and its zero from byte 2. Throws
    /// zelutil::IOException for a name that is empty, longer than 54 bytes or holds a zero byte.
    static void makeOpenRecord(const std::string& name, uint8_t (&record)[kOpenRecordSize]);
    /// Opens the named file, writes all bytes in chunks and closes it; after each chunk tells the callback (may
    /// be empty) the bytes written so far. A controller that keeps taking nothing ends it with an exception;
    /// after a failed write the file is left open.
    void storeDeviceFile(const std::string& name, const uint8_t* data, size_t length,
                         const std::function<void(size_t written)>& progress);

    /// The text of a file system result code, as logged for a failed open.
    static const char* fileResultText(uint8_t result);

private:
    void takeFileReply(uint8_t operation, char* reply, unsigned count);

    ByteQueue channel10Queue; ///< raw channel 10 data received and not yet handed out
};

} // namespace qorcode
