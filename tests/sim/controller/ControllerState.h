#pragma once
#include "tests/sim/controller/BootState.h"
#include "tests/sim/controller/DeviceFiles.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vucansim {

/// Everything the simulated controller remembers in application mode; plain data that tests read and set.
struct ControllerState {
    static constexpr unsigned kChannels = 4;
    static constexpr unsigned kFilters = 64;
    static constexpr unsigned kBlocks = 32;
    static constexpr unsigned kBlockSize = 32;
    static constexpr unsigned kHardwareBlock = 31;

    /// One stored filter: the five values the host may write and read back.
    struct Filter {
        uint8_t a = 0; ///< value A
        uint8_t b = 0; ///< value B
        int32_t c = 0; ///< value C
        int32_t d = 0; ///< value D
        uint8_t e = 0; ///< value E
        /// Same five values.
        bool operator==(const Filter& o) const { return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e; }
        /// Any value differs.
        bool operator!=(const Filter& o) const { return !(*this == o); }
    };

    /// One output's electronic fuse.
    struct Fuse {
        uint8_t state = 0;          ///< 0 intact, anything else tripped
        uint32_t averageMa = 0;     ///< average current
        uint32_t peakMa = 0;        ///< highest current since the last reset
        uint32_t maxCurrent = 0;    ///< parameter 1: trip current in the controller's units (amperes × 5)
        uint32_t ratingMa = 0;      ///< parameter 2: slow-blow lower threshold in milliamperes (the fuse rating)
        uint32_t upperThreshold = 0; ///< parameter 3: slow-blow upper threshold
        uint32_t slowBlowAccumulated = 0; ///< slow-blow accumulator
        unsigned resets = 0;        ///< fuse resets received
    };

    /// Wiring of one output as the three-wire command sets it: 2 two-wire, 3 or 4 three-wire.
    struct Wiring {
        uint8_t wiring = 2; ///< 2 two-wire, 3 or 4 three-wire
        uint8_t code = 0;   ///< per-output code sent with the wiring
    };

    uint32_t productId = 0;                       ///< hardware definition; mirrored in bytes 0-3 of block 31
    std::array<uint8_t, 8> serial{};              ///< serial number; also bytes 1-8 of info block 0
    std::array<uint8_t, 10> versions{};           ///< version record: A major, A minor LE16, B, C major, C minor LE16, D major, D minor LE16
    std::array<std::array<uint8_t, kBlockSize>, kBlocks> memory{}; ///< device memory; block 31 holds the hardware definition
    std::vector<std::vector<uint8_t>> infoBlocks; ///< payloads of the info-block query, by index
    int32_t encryptedA = 0;                       ///< first encrypted value (the one the host writes)
    int32_t encryptedB = 0;                       ///< second encrypted value (read only)
    std::array<uint32_t, 8> adcMv{};              ///< ADC inputs in millivolts: 0 battery, 4 CAN bus, 7 horn input
    int16_t temperature = 2500;                   ///< hundredths of a degree Celsius
    std::array<Fuse, kChannels> fuses{};
    std::array<Filter, kFilters> filters{};       ///< the filter table
    std::array<bool, kChannels> outputDisabled{}; ///< outputs switched off by the disable command
    std::array<Wiring, kChannels> wiring{};       ///< last wiring per output (also in block 31)
    uint8_t faultCode = 0;                        ///< configuration fault code
    std::vector<uint8_t> untriggeredFilters;      ///< filters never triggered (reported with fault code 8)
    uint8_t lastEepromError = 0;                  ///< EEPROM error code the EEPROM-error query returns
    uint32_t statusWord = 1;                      ///< last reset cause
    uint8_t statusByte = 0;
    uint8_t blinkCode = 0;
    std::array<uint8_t, 2> kLineStates{};         ///< 0 ok, 1 stuck low, 2 stuck high, 3 not powered, 4 absent
    uint8_t selfTestResult = 0;                   ///< 0 passes; otherwise the failure code of the self test
    uint8_t diagBusError = 4;                     ///< link error the diagnostic bus reports to command 0x32
    uint16_t diagBusValue = 0;                    ///< value of diagnostic-bus query 0x3C
    std::array<uint8_t, 12> datapackInfo{};       ///< bytes 0-3 vehicle, 4-7 datapack (as last set), 8-11 datapack version
    unsigned filterResets = 0;                    ///< filter re-arm commands received
    unsigned defaultRestores = 0;                 ///< factory restores received
    BootState boot;                               ///< bootloader, mode and the image it took
    DeviceFiles storage;                          ///< files written through channel 4
    std::vector<std::vector<uint8_t>> channel10;  ///< data of every channel-10 frame received

    /// A standard product (id 0): factory filters, two-wire outputs, versions that need no update.
    static ControllerState standard();
    /// A reseller product (id 4) with its own factory filters.
    static ControllerState reseller();
    /// The factory state for any product id (ids above 10 get the versions and filters of id 0).
    static ControllerState forProduct(uint32_t productId);

    /// Writes product id and wiring into block 31 (bytes 0-3 and [wiring, code] per output from byte 4).
    void syncHardwareBlock();
    /// Takes product id and wiring back from block 31 after the host wrote it.
    void loadHardwareBlock();
    /// Sets the product id and mirrors it into block 31.
    void setProductId(uint32_t id);
    /// Sets the serial and mirrors it into info block 0.
    void setSerial(const std::array<uint8_t, 8>& bytes);
    /// Restores the factory filter table, fuse ratings and enabled outputs of the current product; block 31 (product
    /// id and wiring) stays as it is.
    void restoreFactoryConfiguration();
};

} // namespace vucansim
