#pragma once
// The simulated vuCAN controller on a simulated USB bus, behind the hidapi C API (tests/sim/HidApi.cpp).
//
// Unit tests link the static library `vucansim` in place of the real hidapi (its hid_* win over the shared
// library's, and hid_get_report_descriptor is exported for a run-time look-up). Every test starts with
// Simulator::instance().reset() and ends by checking violations(): any output report or host frame that breaks
// the wire format lands there.
//
// Time runs on zelutil::getClock(). With a testsupport::VirtualClock installed, a read with nothing due moves
// the clock on by its time-out and returns 0 at once; a reply due within the time-out is waited for exactly. A
// blocking read (-1) waits only for what is due, else returns 0. hid_error gives null when there is no error text.
// A new open after the device left the bus drops what the device still had to send.
//
// Adding a command is one entry: setHandler(type, code, handler). The application-mode controller
// (tests/sim/controller/) registers its whole command set that way from its attach hook (below).
//
// Preloaded as libvucansim_preload.so (LD_PRELOAD) into the real program, the simulator is configured by these
// environment variables, read once when the first hid_* call is made (numbers may be decimal or 0x hex):
//   VUCAN_SIM_VENDOR_ID, VUCAN_SIM_PRODUCT_ID   USB ids of the simulated device (default 1C40:044A)
//   VUCAN_SIM_REPORT_LENGTH                     report length L, report-id byte included (default 64)
//   VUCAN_SIM_USB_SERIAL                        USB serial number string
//   VUCAN_SIM_PRODUCT_STRING                    USB product string
//   VUCAN_SIM_ABSENT_MS                         the device is off the bus for this long after start
//   VUCAN_SIM_RESET_ABSENT_MS                   after acknowledging a reset command, off the bus for this long
//   VUCAN_SIM_REPORT_INTERVAL_US                cost of every report transfer (1000 models full-speed USB)
//   VUCAN_SIM_VERSION                           interface version for command 0x02, e.g. "1.5.A"
//   VUCAN_SIM_SILENT_AFTER                      after this many answered requests the device answers nothing
//   VUCAN_SIM_VIOLATIONS_FILE                   each protocol violation is appended to this file as one line
//   VUCAN_SIM_FRAMES_FILE                       each host frame is appended to this file as a hex line
// The controller library adds its own (product id, serial, voltages, faults) in vucansim_configure_controller.

#include "tests/sim/DeviceSettings.h"
#include "tests/sim/Frame.h"
#include "tests/sim/Injection.h"
#include "tests/sim/Records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vucansim {

/// The one simulated bus with its one controller, which the hid_* functions serve. Thread-safe.
class Simulator {
public:
    /// The simulator that the hid_* functions use (built on first use; preloaded, configured from the environment).
    static Simulator& instance();

    /// Default device, no injections, records cleared, built-in handlers, then the controller's attach hook.
    void reset();

    // ---- command dispatch ----

    /// Answers requests of this frame type and code with the handler; an empty handler removes the entry.
    void setHandler(uint8_t type, uint8_t code, Handler handler);
    /// True when a handler answers this type and code.
    bool hasHandler(uint8_t type, uint8_t code) const;
    /// Answers requests that no handler takes; the default answers errorReply(1) (invalid link command).
    void setFallbackHandler(Handler handler);
    /// Routes the host's bytes to the handler instead of the frame decoder; an empty handler restores frames.
    void setStreamHandler(StreamHandler handler);
    /// Accepts frames of this type in the host's stream ('S', 'T', 4, 10 and types with a handler always are).
    void addFrameType(uint8_t type);
    /// The device sends this frame unasked, after what is already queued; kReplyType means requestType's reply.
    void queueFrame(const Frame& frame, uint8_t requestType = 'S');
    /// The device sends these bytes unasked, after what is already queued.
    void queueBytes(const std::vector<uint8_t>& bytes);
    /// While the device has nothing else to send, it sends these bytes every period, the first time after
    /// firstAfterMillis (an XMODEM receiver's start requests); one overdue repetition at most waits for the host.
    /// Empty bytes stop it.
    void setIdleOutput(const std::vector<uint8_t>& bytes, int64_t periodMillis, int64_t firstAfterMillis);

    /// Plain acknowledgement: code 0xFE, no payload.
    static Frame ack();
    /// Error reply: code 0xFF, payload [00][link error code].
    static Frame errorReply(uint8_t linkErrorCode);
    /// Reply with this code and payload.
    static Frame reply(uint8_t code, std::vector<uint8_t> payload = {});
    /// The bytes of a frame on the wire: [type][payload+4][code][payload][XOR]; reply type resolved for requestType.
    static std::vector<uint8_t> encode(const Frame& frame, uint8_t requestType = 'S');

    // ---- device settings ----

    /// The simulated device's USB identity and report length.
    DeviceSettings device() const;
    /// Replaces the device's identity and report length.
    void setDevice(const DeviceSettings& settings);
    /// Sets the USB ids (vendor 0x03EB selects the raw layout).
    void setIds(uint16_t vendorId, uint16_t productId);
    /// Sets the report length L, report-id byte included.
    void setReportLength(int length);
    /// Every report transfer (either way) costs this long on the current clock; 0 = immediate.
    void setReportIntervalMicros(unsigned int micros);
    /// Puts the device on the bus or takes it off (handles open at the time stay broken).
    void setPresent(bool present);
    /// Takes the device off the bus for this long from now on the current clock, then back (a reboot).
    void setAbsentFor(int64_t millis);
    /// True while the device is on the bus.
    bool present() const;
    /// Pulls the plug: open handles fail from now with this error text; the device stays away until plugIn.
    void unplug(const std::wstring& error = L"Device disconnected");
    /// Puts a pulled device back on the bus.
    void plugIn();
    /// Lists another device ahead of the simulated one (empty path: listed without one); it never answers.
    void addEnumerationEntry(const DeviceSettings& settings);
    /// Interface firmware version that command 0x02 reports.
    void setInterfaceVersion(uint8_t major, uint8_t minor, char letter);
    /// After acknowledging the reset command 0x01 the device is off the bus for this long (0: stays).
    void setResetAbsentMillis(int64_t millis);

    // ---- HID-level injections ----

    /// The next opens fail (hid_open_path returns null); kForever: every open.
    void failOpen(int times = 1);
    /// One hid_write returns fault.result (-1, or a short count); a framed report delivers nothing and ends the
    /// host's write, a raw report taken in part (count >= 2) delivers its first count - 1 data bytes.
    void failWrite(const HidFault& fault);
    /// The plug is pulled as the nth hid_write from now is made: that write and every call after fail with the
    /// error until plugIn, as when the cable goes in the middle of a change.
    void unplugAtWrite(int nth, const std::wstring& error = L"Device disconnected");
    /// One hid_read returns -1 with the fault's error text.
    void failRead(const HidFault& fault);
    /// This exact input report is delivered after what is already queued (any bytes: count, seq, length).
    void injectInputReport(const std::vector<uint8_t>& report);
    /// Count-0 input reports delivered after what is already queued.
    void injectEmptyReports(int count);
    /// After what is already queued the device sends for ever: this exact input report (verbatim) again and
    /// again, or these data bytes over and over. Nothing queued later gets through; reset() ends it.
    void streamForever(const std::vector<uint8_t>& bytes, bool verbatim);
    /// At most this many data bytes per input report (0: as many as fit).
    void setInputChunk(int bytes);
    /// When on, one input report may carry the end of one frame and the start of the next.
    void setPackFrames(bool pack);
    /// When on, the sequence and total bytes of input reports carry garbage.
    void setGarbageSequence(bool garbage);

    // ---- frame-level injections ----

    /// Applies the fault to the replies of the matched requests.
    void injectReply(const Match& match, const ReplyFault& fault);

    // ---- records ----

    /// Every hid_write, in order.
    std::vector<HostReport> hostReports() const;
    /// Every frame decoded from the host's stream, in order.
    std::vector<HostFrame> hostFrames() const;
    /// Every input report delivered to the host, as delivered.
    std::vector<std::vector<uint8_t>> deviceReports() const;
    /// Every protocol violation seen; a test fails when this is not empty.
    std::vector<std::string> violations() const;
    /// Records a protocol violation (handlers use it for bad payloads).
    void recordViolation(const std::string& text);
    /// Empties the records (reports, frames, violations, call counts).
    void clearRecords();
    /// Calls of hid_init and hid_exit since the last clear.
    int initCalls() const;
    /// Calls of hid_exit since the last clear.
    int exitCalls() const;
    /// Handles opened and not yet closed.
    int openHandles() const;
    /// The current clock's milliseconds.
    static int64_t nowMillis();

    /// Reads the VUCAN_SIM_* variables listed at the top of this file, then the controller's configure hook.
    void configureFromEnvironment();
    /// After this many answered requests the device answers nothing (-1: never silent).
    void setSilentAfter(int answers);
    /// Appends each violation and each host frame (as hex) to these files as lines; empty names write none.
    /// Kept across reset().
    void setRecordFiles(const std::string& violationsFile, const std::string& framesFile);

    // ---- the hid_* functions' side (tests use the hid_* API instead) ----

    /// Handle id for an open of this path, or -1 (errorOut gets hidapi's error text).
    int openPath(const std::string& path, std::wstring& errorOut);
    /// Handle id for the first listed device with these ids (0 = any) and serial (null = any), or -1.
    int openIds(uint16_t vendorId, uint16_t productId, const wchar_t* serial, std::wstring& errorOut);
    /// Closes a handle.
    void close(int handle);
    /// hid_write on a handle.
    int write(int handle, const unsigned char* data, size_t length, std::wstring& errorOut);
    /// hid_read_timeout on a handle (milliseconds -1 waits for what is due, then gives up).
    int read(int handle, unsigned char* data, size_t length, int milliseconds, std::wstring& errorOut);
    /// The devices listed for these ids (0 = any).
    std::vector<DeviceSettings> enumerate(uint16_t vendorId, uint16_t productId);
    /// The identity of the device behind a handle.
    DeviceSettings handleDevice(int handle) const;
    /// Counts an hid_init or hid_exit call.
    void countLibraryCall(bool init);

    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

private:
    Simulator();
    void takeHostBytes(const std::vector<uint8_t>& bytes, bool raw, bool endOfWrite);
    void dispatch(const HostFrame& hostFrame);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vucansim

/// Defined by the application-mode controller library when it is linked (weak here): installs its handlers and
/// sets its state to the defaults. Called by every Simulator::reset() after the built-in handlers. In a static
/// link it resolves only when the object file that defines it is linked in for another reason.
void vucansim_attach_controller(vucansim::Simulator& sim) __attribute__((weak));

/// Defined by the controller library (weak here): reads its own VUCAN_SIM_* variables when preloaded.
void vucansim_configure_controller(vucansim::Simulator& sim) __attribute__((weak));
