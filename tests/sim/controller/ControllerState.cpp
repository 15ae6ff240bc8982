#include "tests/sim/controller/ControllerState.h"

#include "tests/sim/controller/FactoryFilters.h"

namespace vucansim {

namespace {

// Firmware the tool knows as current, per product id: C major, C minor, A major, A minor, D major, D minor.
// A controller that reports its row exactly is offered no update.
constexpr uint16_t kCurrentFirmware[11][6] = {
    {0, 28, 0, 35, 0, 20}, {0, 28, 0, 13, 0, 8}, {0, 28, 0, 35, 0, 20}, {0, 28, 0, 35, 0, 21},
    {0, 28, 0, 35, 1, 8},  {0, 28, 0, 35, 1, 9}, {0, 28, 0, 35, 0, 21}, {0, 28, 0, 35, 1, 8},
    {0, 28, 0, 35, 1, 8},  {0, 28, 0, 35, 0, 20}, {0, 28, 0, 35, 0, 20},
};

constexpr uint8_t kBuildNumber = 3;

// The factory wiring codes, all outputs two-wire.
constexpr uint8_t kFactoryWiringCode[ControllerState::kChannels] = {1, 5, 4, 3};

std::array<uint8_t, 10> versionRecord(uint32_t productId)
{
    const uint16_t* row = kCurrentFirmware[productId <= 10 ? productId : 0];
    return {{static_cast<uint8_t>(row[2]), static_cast<uint8_t>(row[3] & 0xFF), static_cast<uint8_t>(row[3] >> 8),
             kBuildNumber, static_cast<uint8_t>(row[0]), static_cast<uint8_t>(row[1] & 0xFF),
             static_cast<uint8_t>(row[1] >> 8), static_cast<uint8_t>(row[4]), static_cast<uint8_t>(row[5] & 0xFF),
             static_cast<uint8_t>(row[5] >> 8)}};
}

ControllerState::Fuse factoryFuse(unsigned amperes)
{
    ControllerState::Fuse f;
    f.maxCurrent = amperes * 5;
    f.ratingMa = amperes * 1000;
    f.upperThreshold = amperes * 800000;
    return f;
}

} // namespace

ControllerState ControllerState::standard()
{
    return forProduct(0);
}

ControllerState ControllerState::reseller()
{
    return forProduct(4);
}

ControllerState ControllerState::forProduct(uint32_t productId)
{
    ControllerState s;
    for (auto& block : s.memory)
        block.fill(0xFF); // erased EEPROM
    s.versions = versionRecord(productId);
    s.setSerial({{0x01, 0x00, 0x00, 0x01, 0xE2, 0x40, 0xAB, 0xCD}});
    s.infoBlocks.resize(2);
    s.infoBlocks[1] = {0x01, 0x00, 0x00, 0x00, 0x00};
    s.adcMv[0] = 12600;
    s.adcMv[4] = 2500;
    s.adcMv[7] = 0;
    s.encryptedB = 0x00010001;
    s.datapackInfo = {{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}};
    s.productId = productId;
    for (unsigned ch = 0; ch < kChannels; ++ch)
        s.wiring[ch] = Wiring{2, kFactoryWiringCode[ch]};
    s.syncHardwareBlock();
    s.restoreFactoryConfiguration();
    return s;
}

void ControllerState::syncHardwareBlock()
{
    auto& block = memory[kHardwareBlock];
    for (unsigned i = 0; i < 4; ++i)
        block[i] = static_cast<uint8_t>(productId >> (8 * i));
    for (unsigned ch = 0; ch < kChannels; ++ch) {
        block[4 + 2 * ch] = wiring[ch].wiring;
        block[5 + 2 * ch] = wiring[ch].code;
    }
}

void ControllerState::loadHardwareBlock()
{
    const auto& block = memory[kHardwareBlock];
    productId = 0;
    for (unsigned i = 0; i < 4; ++i)
        productId |= static_cast<uint32_t>(block[i]) << (8 * i);
    for (unsigned ch = 0; ch < kChannels; ++ch)
        wiring[ch] = Wiring{block[4 + 2 * ch], block[5 + 2 * ch]};
}

void ControllerState::setProductId(uint32_t id)
{
    productId = id;
    syncHardwareBlock();
}

void ControllerState::setSerial(const std::array<uint8_t, 8>& bytes)
{
    serial = bytes;
    if (infoBlocks.empty())
        infoBlocks.resize(1);
    auto& info = infoBlocks[0];
    info.assign(16, 0);
    info[0] = 0;
    for (unsigned i = 0; i < 8; ++i)
        info[1 + i] = bytes[i];
}

void ControllerState::restoreFactoryConfiguration()
{
    filters = FactoryFilters::forProduct(productId);
    // The fuse ratings go back to the factory's; what the fuses measured and whether they tripped stays.
    static const unsigned kFactoryAmperes[kChannels] = {10, 10, 4, 4};
    for (unsigned ch = 0; ch < kChannels; ++ch) {
        const Fuse factory = factoryFuse(kFactoryAmperes[ch]);
        fuses[ch].maxCurrent = factory.maxCurrent;
        fuses[ch].ratingMa = factory.ratingMa;
        fuses[ch].upperThreshold = factory.upperThreshold;
        outputDisabled[ch] = false;
    }
    // Block 31 (product id and wiring) is the hardware's definition, not a setting: it stays.
}

} // namespace vucansim
