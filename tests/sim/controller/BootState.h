#pragma once
// What the simulated controller's bootloader remembers, and the faults its XMODEM receiver can play.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vucansim {

/// The bootloader's part of the controller state: which program runs, the image it took, its faults.
struct BootState {
    /// The program that answers the host.
    enum class Mode : uint8_t { Application, Bootloader };
    /// A failure the XMODEM receiver plays.
    enum class Fault : uint8_t {
        None,
        NakEveryBlock, ///< every block is answered NAK
        Cancel,        ///< the block after faultAfterBlocks acknowledged ones is answered CAN CAN
        NoStart,       ///< no start requests are sent
        NoEotAck,      ///< EOT is answered NAK
        Unplug         ///< the block (or EOT) after faultAfterBlocks acknowledged blocks pulls the plug
    };

    /// Bootloader state reported while a valid application is stored (the host resets into it).
    static constexpr uint8_t kStateApplicationValid = 4;
    /// Bootloader state reported without a valid application.
    static constexpr uint8_t kStateNoApplication = 1;

    Mode mode = Mode::Application;
    bool applicationValid = true;                ///< a reset of the bootloader starts the application
    std::array<uint8_t, 3> version{{2, 3, 'A'}}; ///< bootloader major, minor, letter
    int64_t rebootMillis = 1500;                 ///< off the bus after a reset, a bootloader start or an image
    uint8_t startRequest = 'C';                  ///< 'C' asks for CRC mode, NAK (0x15) for checksum mode
    int64_t startIntervalMillis = 1000;          ///< the receiver's start requests repeat this often
    int64_t quietAfterFailureMillis = 10000;     ///< after a cancelled transfer the receiver waits this long to ask
    Fault fault = Fault::None;
    unsigned faultAfterBlocks = 0;               ///< Cancel and Unplug: blocks acknowledged first
    std::vector<uint8_t> image;                  ///< the last complete image, padding included
    /// When set, a complete image is new firmware: the application then reports these versions and starts from
    /// its factory configuration.
    std::optional<std::array<uint8_t, 10>> versionsAfterImage;
    unsigned imagesTaken = 0;                    ///< complete transfers

    /// The state byte that bootloader command 0x09 reports.
    uint8_t state() const { return applicationValid ? kStateApplicationValid : kStateNoApplication; }
};

} // namespace vucansim
