// Loading the standard configuration from the simulated controller's filter records and hardware block.
#include "app/config/DeviceConfiguration.h"
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/Failures.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

using DevConfig::DeviceConfiguration;
using namespace configtest;
using vucansim::ControllerState;

namespace {

using qorcode::cmd::kGetFilter;
using qorcode::cmd::kReadMemoryBlock;

// Fixture that reads a DeviceConfiguration from the simulated controller. Each test starts from
// the controller state the base fixture sets up.
class DeviceConfigurationLoad : public SimulatedController {
protected:
    /// Sets the product id, lets the test change the filter table, then loads a fresh configuration.
    std::unique_ptr<DeviceConfiguration> load(uint32_t productId,
                                              const std::function<void(ControllerState&)>& change = {})
    {
        // The product id and the test's record changes go in one update before anything is read,
        // so both the hardware definition and the filter records the load sees reflect them.
        controller().update([&](ControllerState& s) {
            s.setProductId(productId);
            if (change)
                change(s);
        });
        auto config = std::make_unique<DeviceConfiguration>(&link);
        // The hardware definition is read before loading because decoding depends on it. The same
        // raw value decodes differently on new-scale and other hardware, as the cases below show.
        config->ReadHardwareDefinition();
        config->LoadFromDevice();
        return config;
    }
};

TEST_F(DeviceConfigurationLoad, NewScaleHardwareDefinitions)
{
    for (uint32_t id = 0; id <= 12; ++id) {
        controller().update([id](ControllerState& s) { s.setProductId(id); });
        DeviceConfiguration config(&link);
        config.ReadHardwareDefinition();
        EXPECT_EQ(config.GetHardwareDefinition(), id);
        // New-scale hardware is ids 0, 1, 2, 4, 8, 9 and 10. Ids 3, 5, 6, 7, 11 and 12 are not,
        // including ids that have no model name.
        const bool expected = id == 0 || id == 1 || id == 2 || id == 4 || id == 8 || id == 9 || id == 10;
        EXPECT_EQ(config.IsNewScaleHardware(), expected) << id;
    }
}

TEST_F(DeviceConfigurationLoad, DecelerationDecoding)
{
    // The raw value is the signed low half of filter 30's c. On new-scale products 0, 9 and 2 it
    // is about 25.6 per unit: -537, -512 and -486 give -21, -20 and -19, and 128 gives 5. On
    // products 3, 6 and 5 it is about 3.8 per unit: -80, -76 and -72 give the same three results.
    const struct {
        uint32_t product;
        int16_t low;
        int expected;
    } cases[] = {
        {0, -537, -21}, {3, -80, -21}, {9, -512, -20}, {6, -76, -20}, {2, -486, -19}, {5, -72, -19}, {0, 128, 5},
    };
    for (const auto& test : cases) {
        auto config = load(test.product, [&](ControllerState& s) {
            // The upper half is held at 0x0064, the value the write tests expect above the
            // threshold, so only the low half varies between cases.
            s.filters[30].c = static_cast<int32_t>(0x00640000u | static_cast<uint16_t>(test.low));
        });
        EXPECT_EQ(config->GetDecelerationThreshold(), test.expected) << test.low;
    }
}

TEST_F(DeviceConfigurationLoad, SpeedDecoding)
{
    // Filter 32's c is the speed threshold. On product 0, 1500 gives 15 (100 per unit). On
    // products 3 and 6 the scale is 15 per unit: 225 gives 15, and 229 still gives 15, so the
    // remainder does not change the result.
    EXPECT_EQ(load(0, [](ControllerState& s) { s.filters[32].c = 1500; })->GetBrakeFlashSpeedThreshold(), 15);
    EXPECT_EQ(load(3, [](ControllerState& s) { s.filters[32].c = 225; })->GetBrakeFlashSpeedThreshold(), 15);
    EXPECT_EQ(load(6, [](ControllerState& s) { s.filters[32].c = 229; })->GetBrakeFlashSpeedThreshold(), 15);
}

TEST_F(DeviceConfigurationLoad, BrakeModeDecoding)
{
    // Only filter 38's a and b and filter 40's a are varied. With a=15 and b=8 on 38, filter 40's
    // a of 15 adds emergency stop, 0 leaves plain California, and other values such as 7 give no
    // mode. A b of 6 means flashing on braking and 7 means none. With 38's a at 0, only 40's a of
    // 15 gives a mode.
    const struct {
        uint8_t a38, b38, a40;
        BrakeFlashingMode expected;
    } cases[] = {
        {15, 8, 15, BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP},
        {15, 8, 0, BRAKE_FLASH_CALIFORNIA},
        {15, 8, 7, BRAKE_FLASH_NONE},
        {15, 6, 15, BRAKE_FLASH_ON_BRAKING},
        {15, 7, 15, BRAKE_FLASH_NONE},
        {0, 8, 15, BRAKE_FLASH_EMERGENCY_STOP},
        {0, 6, 0, BRAKE_FLASH_NONE},
        {0, 6, 3, BRAKE_FLASH_NONE},
    };
    for (const auto& test : cases) {
        auto config = load(0, [&](ControllerState& s) {
            s.filters[38].a = test.a38;
            s.filters[38].b = test.b38;
            s.filters[40].a = test.a40;
        });
        EXPECT_EQ(config->GetBrakeFlashingMode(), test.expected)
            << int(test.a38) << "/" << int(test.b38) << "/" << int(test.a40);
    }
}

TEST_F(DeviceConfigurationLoad, AssignmentAndThreeWireDecoding)
{
    // Product 9 is used throughout. Filter 44's a of 0 means assignment 0. A value of 2 or 23 with
    // filter 3's e at 2 means assignment 1. With e at 8, filter 43's e of 1 or 2 selects
    // assignment 2 or 3.
    const struct {
        uint8_t a44, e3, e43;
        unsigned threeWireChannel;
        OutputAssignment expected;
        bool threeWire;
    } cases[] = {
        {0, 2, 1, 0, ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY, true},
        {0, 2, 1, 2, ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY, false},
        {2, 2, 1, 2, ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS, true},
        {23, 2, 1, 0, ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS, false},
        {2, 8, 1, 0, ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY, false}, // no query: stays off
        {2, 8, 2, 0, ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY, true},
    };
    for (const auto& test : cases) {
        auto config = load(9, [&](ControllerState& s) {
            s.filters[44].a = test.a44;
            s.filters[3].e = test.e3;
            s.filters[43].e = test.e43;
            // Every output reports wiring 2 and only the chosen channel reports 3. Three-wire
            // counts only if that channel carries the lights under the decoded assignment: channel
            // 0 for assignments 0 and 3, channel 2 for assignment 1, and none for assignment 2.
            for (auto& output : s.wiring)
                output.wiring = 2;
            s.wiring[test.threeWireChannel].wiring = 3;
            s.syncHardwareBlock();
        });
        EXPECT_EQ(config->GetOutputAssignment(), test.expected) << int(test.a44) << "/" << int(test.e3);
        EXPECT_EQ(config->GetThreeWireMode(0), test.threeWire) << int(test.a44) << "/" << int(test.e3);
    }
}

TEST_F(DeviceConfigurationLoad, OptionsAndLevels)
{
    // Levels are packed into bytes. Filter 9's d 0x1E46 gives low-beam day 0x46 (70) and night
    // 0x1E (30); filter 10 gives 90 and 50. Filters 33 and 35 give tail 40 and brake 80 from the
    // low byte. The top byte of filter 17's d, 0x4B, is the flashing intensity, 75.
    auto config = load(3, [](ControllerState& s) {
        s.filters[11].a = 1;
        s.filters[17].a = 22;
        s.filters[17].d = static_cast<int32_t>(0x4B000000u);
        s.filters[19].a = 5;
        s.filters[20].a = 1;
        s.filters[3].a = 1;
        // The timeout is stored at 1000 per unit, and 12999 reads as 12 because the remainder is
        // dropped.
        s.filters[5].d = 12999;
        s.filters[43].a = 1;
        s.filters[9].d = 0x00001E46;
        s.filters[10].d = 0x0000325A;
        s.filters[33].d = 0x00002828;
        s.filters[35].d = 0x00005050;
    });
    EXPECT_TRUE(config->GetOffWithTurnSignal(0));
    EXPECT_TRUE(config->GetStrobeWithHorn(0));
    EXPECT_TRUE(config->GetStrobeOnFlashToPass(0));
    EXPECT_TRUE(config->GetInverseHazardFlashing(0));
    EXPECT_TRUE(config->GetAccessoryEnabled());
    EXPECT_EQ(config->GetAccessoryTimeout(), 12);
    EXPECT_TRUE(config->GetHornEnabled()); // both on values are accepted on every hardware
    EXPECT_EQ(config->GetFlashingIntensity(0), 75u);
    EXPECT_EQ(config->GetLowBeamDayBrightness(0), 70u);
    EXPECT_EQ(config->GetLowBeamNightBrightness(0), 30u);
    EXPECT_EQ(config->GetHighBeamDayBrightness(0), 90u);
    EXPECT_EQ(config->GetHighBeamNightBrightness(0), 50u);
    EXPECT_EQ(config->GetTailBrightness(), 40u);
    EXPECT_EQ(config->GetBrakeBrightness(), 80u);
    // A load leaves no flag raised, so the next ApplyChanges sends nothing of what was read.
    EXPECT_EQ(config->FirstDirtyFlag(), -1);
}

TEST_F(DeviceConfigurationLoad, AccessoryOffLeavesTheTimeoutUnread)
{
    // With the accessory off, filter 5 is not decoded, so 30000 reads as timeout 0 rather than 30.
    auto config = load(0, [](ControllerState& s) {
        s.filters[3].a = 0;
        s.filters[5].d = 30000;
    });
    EXPECT_FALSE(config->GetAccessoryEnabled());
    EXPECT_EQ(config->GetAccessoryTimeout(), 0);
}

TEST_F(DeviceConfigurationLoad, LoadStartsFromDefaults)
{
    DeviceConfiguration config(&link);
    config.SetBrightness(0, BRIGHTNESS_SPARE, 44);
    config.SetAccessoryTimeout(9);
    // LoadFromDevice starts from defaults, so the spare level 44 set beforehand becomes 0 and the
    // marks raised by both setters are cleared.
    config.LoadFromDevice();
    EXPECT_EQ(config.GetSpareBrightness(), 0u);
    EXPECT_EQ(config.FirstDirtyFlag(), -1);
}

TEST_F(DeviceConfigurationLoad, ShortFilterReplyIsAnInvalidResponse)
{
    DeviceConfiguration config(&link);
    // A filter reply cut to 32 bytes is refused as an invalid response with code 1, instead of
    // being decoded.
    controller().inject(vucansim::CommandInjection::shortPayload(kGetFilter, 32, 3));
    try {
        config.LoadFromDevice();
        FAIL() << "a 32-byte filter reply was accepted";
    } catch (const qorcode::CLinkException& e) {
        EXPECT_EQ(e.getCode(), 1);
    }
}

TEST_F(DeviceConfigurationLoad, HardwareDefinitionFailure)
{
    DeviceConfiguration config(&link);
    controller().inject(vucansim::CommandInjection::errorReply(kReadMemoryBlock, 5, 1, 0));
    // ReadHardwareDefinition reports its own message with code -1 when the memory read fails.
    const auto e = testsupport::plainFailure<zelutil::Exception>([&] { config.ReadHardwareDefinition(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Unable to read hardware definition.");
    EXPECT_EQ(e->getCode(), -1);
}

} // namespace
