// Write-out and load of the reseller configuration against the simulated controller.
#include "app/config/VestorDeviceConfiguration.h"
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "tests/config/ConfigTestSupport.h"

#include <gtest/gtest.h>

using namespace configtest;
using vucansim::ControllerState;

namespace {

using Sequence = std::vector<std::pair<uint8_t, Bytes>>;

using qorcode::cmd::kSetFilters;
using qorcode::cmd::kThreeWire;
using qorcode::cmd::kResetFuses;
using qorcode::cmd::kResetFilters;

// Fixture on the simulated controller. Each test gets its configuration through configFor and
// compares sequence() against the records it expects; sequence() holds the commands recorded since
// the last clearRecords.
class VestorWrite : public SimulatedController {
protected:
    std::unique_ptr<VestorDeviceConfiguration> configFor(uint32_t productId)
    {
        useProduct(productId);
        auto config = std::make_unique<VestorDeviceConfiguration>(&link);
        config->ReadHardwareDefinition();
        // The hardware read above leaves records behind. Clearing them here makes sequence() start
        // at the first command sent by the test's own ApplyChanges.
        sim().clearRecords();
        return config;
    }
};

// Only the one changed level is written: a single filter command whose leading byte is the record
// count (1), then filter 9, with 40 in the second of the four bytes after 0x08 and the untouched
// bytes left at 0.
TEST_F(VestorWrite, SetTwoLowBeamSendsOnlyItsFilter)
{
    auto config = configFor(4);
    config->SetBrightness(1, BRIGHTNESS_LOW_BEAM_NIGHT, 40);
    config->ApplyChanges();
    EXPECT_EQ(sequence(), (Sequence{{kSetFilters, {0x01, 9, 0x08, 0, 40, 0, 0}}}));
}

// A set-one level and a set-two level go out as two separate commands. Filter 8 has 90 in the
// first byte and filter 10 has 20 in the second, each with a record count of 1.
TEST_F(VestorWrite, BothSetsLevelsGoToTheirOwnFilters)
{
    auto config = configFor(4);
    config->SetBrightness(0, BRIGHTNESS_HIGH_BEAM_DAY, 90);
    config->SetBrightness(1, BRIGHTNESS_HIGH_BEAM_NIGHT, 20);
    config->ApplyChanges();
    EXPECT_EQ(sequence(), (Sequence{
                              {kSetFilters, {0x01, 8, 0x08, 90, 0, 0, 0}},
                              {kSetFilters, {0x01, 10, 0x08, 0, 20, 0, 0}},
                          }));
}

// Set two's off-with-turn-signal option is written as value 8 into the E field of filters 11 and
// 12. The per-channel cases further down show 1 for set one and 9 when both sets have it.
TEST_F(VestorWrite, OptionOfSetTwoOnly)
{
    auto config = configFor(4);
    config->SetOffWithTurnSignal(1, true);
    config->ApplyChanges();
    EXPECT_EQ(sequence(), (Sequence{{kSetFilters, {0x02, 11, 0x10, 8, 12, 0x10, 8}}}));
}

// Products 4 and 5 differ only in the on value written to the A field of filters 17 and 41 (1 and
// 22). The E values carry the set bits, so filter 17's 9 is 1 for set one plus 8 for set two, as
// both sets have strobe with horn.
TEST_F(VestorWrite, StrobeRecordsCarryOnValueAndSetBits)
{
    const struct {
        uint32_t product;
        uint8_t on;
    } cases[] = {{4, 1}, {5, 22}};
    for (const auto& test : cases) {
        auto config = configFor(test.product);
        config->SetStrobeWithHorn(0, true);
        config->SetStrobeWithHorn(1, true);
        config->SetStrobeOnFlashToPass(1, true);
        config->SetInverseHazardFlashing(0, true);
        config->SetHornEnabled(true);
        config->ApplyChanges();
        EXPECT_EQ(sequence(), (Sequence{
                                  {kSetFilters, {0x01, 17, 0x11, test.on, 9}},
                                  {kSetFilters, {0x01, 19, 0x11, 5, 8}},
                                  {kSetFilters, {0x02, 20, 0x11, 1, 1, 21, 0x11, 1, 1}},
                                  {kSetFilters, {0x01, 41, 0x01, test.on}},
                              }))
            << test.product;
    }
}

// Per the case comments, product 4 writes the A field of filters 47 and 62, while product 5 writes
// the E field of 49 and 51. Both keep 8 in filters 11 and 12, which is set two's bit alone.
TEST_F(VestorWrite, LightOverrideOnKeepsTheOtherSetsOption)
{
    const struct {
        uint32_t product;
        Bytes overrideRecords;
    } cases[] = {
        // new scale: 47: A and 62: A
        {4, {0x08, 1, 0x08, 0, 0, 0, 0, 7, 0x01, 0, 8, 0x01, 0, 47, 0x01, 0, 58, 0x08, 0, 0, 0, 0, 11, 0x10, 8, 12,
             0x10, 8, 62, 0x01, 0}},
        // other hardware: 49: E and 51: E with bits 0 and 3 of the inverted mask
        {5, {0x08, 1, 0x08, 0, 0, 0, 0, 7, 0x01, 0, 8, 0x01, 0, 49, 0x10, 0, 58, 0x08, 0, 0, 0, 0, 11, 0x10, 8, 12,
             0x10, 8, 51, 0x10, 8}},
    };
    for (const auto& test : cases) {
        auto config = configFor(test.product);
        config->SetOffWithTurnSignal(1, true);
        config->SetStrobeWithHorn(0, true);
        config->ApplyChanges();
        // Only the commands of the override change below are compared, not those of the setup
        // write above.
        sim().clearRecords();

        config->SetCircuitOverride(0, true);
        config->ApplyChanges();
        // The mask follows the override records with channel 0's bit: filter 53 E is 1, filters 54
        // and 56 hold 0x0D with bit 1 cleared (0x0C), and filter 55 holds 16 + 1 = 17. The strobe
        // records 17, 19, 20 and 21 are then sent with zeros.
        EXPECT_EQ(sequence(), (Sequence{
                                  {kSetFilters, test.overrideRecords},
                                  {kSetFilters, {0x04, 53, 0x11, 1, 1, 54, 0x10, 0x0C, 55, 0x10, 17, 56, 0x10, 0x0C}},
                                  {kSetFilters, {0x01, 17, 0x11, 0, 0}},
                                  {kSetFilters, {0x01, 19, 0x11, 0, 0}},
                                  {kSetFilters, {0x02, 20, 0x11, 0, 0, 21, 0x11, 0, 0}},
                              }))
            << test.product;
        // While channel 0 is overridden, set one's options read false even though strobe with horn
        // was set. Set two keeps its off-with-turn-signal option.
        EXPECT_FALSE(config->GetOffWithTurnSignal(0));
        EXPECT_FALSE(config->GetStrobeWithHorn(0));
        EXPECT_TRUE(config->GetOffWithTurnSignal(1));
    }
}

// On product 8, set one's option is changed while channel 3 is overridden. Turning the override
// off writes 9 into filters 11 and 12 and sends the cleared mask (53 E 0, 54 and 56 at 0x0D, 55 at
// 16).
TEST_F(VestorWrite, SetTwoOverrideOffRecords)
{
    auto config = configFor(8);
    config->SetCircuitOverride(3, true);
    config->ApplyChanges();
    config->SetOffWithTurnSignal(0, true);
    config->ApplyChanges();
    sim().clearRecords();

    config->SetCircuitOverride(3, false);
    config->ApplyChanges();
    const Sequence expected = {
        {kSetFilters, {0x08, 4, 0x08, 0, 0, 0, 1, 9, 0x01, 2, 10, 0x01, 1, 48, 0x01, 3, 60, 0x08, 0, 0, 0, 1, 11, 0x10,
                       9, 12, 0x10, 9, 63, 0x01, 3}},
        {kSetFilters, {0x04, 53, 0x11, 1, 0, 54, 0x10, 0x0D, 55, 0x10, 16, 56, 0x10, 0x0D}},
        {kSetFilters, {0x01, 17, 0x11, 0, 0}},
        {kSetFilters, {0x01, 19, 0x11, 0, 0}},
        {kSetFilters, {0x02, 20, 0x11, 0, 0, 21, 0x11, 0, 0}},
    };
    EXPECT_EQ(sequence(), expected);
}

// With the horn switched off, ending the horn override still sends both horn records with their on
// values (41 = 1, 42 = 2) before the mask. It then rewrites filter 41 with 0 from the stored
// switch, so 42 ends at 2 and 41 at 0.
TEST_F(VestorWrite, HornOverrideOffKeepsTheStoredHornSetting)
{
    auto config = configFor(4);
    config->SetHornEnabled(false);
    config->SetCircuitOverride(1, true);
    config->ApplyChanges();
    ASSERT_EQ(filter(41).a, 0);
    sim().clearRecords();

    config->SetCircuitOverride(1, false);
    config->ApplyChanges();
    EXPECT_EQ(sequence(), (Sequence{
                              {kSetFilters, {0x02, 41, 0x01, 1, 42, 0x01, 2}},
                              {kSetFilters, {0x04, 53, 0x11, 1, 0, 54, 0x10, 0x0D, 55, 0x10, 16, 56, 0x10, 0x0D}},
                              {kSetFilters, {0x01, 41, 0x01, 0}},
                          }));
    EXPECT_EQ(filter(41).a, 0);
    EXPECT_EQ(filter(42).a, 2);

    // A fresh configuration loaded from the controller reads the horn as off, so the switch
    // outlasted the override being turned on and off.
    VestorDeviceConfiguration loaded(&link);
    loaded.ReadHardwareDefinition();
    loaded.LoadFromDevice();
    EXPECT_FALSE(loaded.GetHornEnabled());
}

// With the horn switched on, product 7's horn records end at their on values once the override is
// off: 22 in filter 41 and 23 in filter 42.
TEST_F(VestorWrite, HornOverrideOffWithTheHornEnabled)
{
    auto config = configFor(7);
    config->SetHornEnabled(true);
    config->SetCircuitOverride(1, true);
    config->ApplyChanges();
    config->SetCircuitOverride(1, false);
    config->ApplyChanges();
    EXPECT_EQ(filter(41).a, 22);
    EXPECT_EQ(filter(42).a, 23);
}

TEST_F(VestorWrite, FullWriteUnderActiveOverridesKeepsTheirRecords)
{
    auto config = configFor(4);
    config->SetHornEnabled(true);
    config->SetBrakeFlashingMode(BRAKE_FLASH_ON_BRAKING);
    config->SetCircuitOverride(1, true);
    config->SetCircuitOverride(2, true);
    config->ApplyChanges();

    // A full write with the horn and brake channels overridden leaves horn filters 41 and 42 and
    // brake filters 33 to 40 at zero. Filter 53's E is 0x06, the bits 2 and 4 of channels 1 and 2.
    config->RestoreToDevice();
    EXPECT_EQ(filter(41).a, 0);
    EXPECT_EQ(filter(42).a, 0);
    for (unsigned f = 33; f <= 40; ++f)
        EXPECT_EQ(filter(f).a, 0) << f;
    EXPECT_EQ(filter(53).e, 0x06);

    // Reloading shows that the overrides themselves are stored, not only their zeroed records.
    VestorDeviceConfiguration loaded(&link);
    loaded.ReadHardwareDefinition();
    loaded.LoadFromDevice();
    EXPECT_TRUE(loaded.GetCircuitOverride(1));
    EXPECT_TRUE(loaded.GetCircuitOverride(2));
}

// Products 4 and 5 differ only in the filter of the second four-byte record, 16 or 62. The brake
// records come in two commands: 33 to 35 before the mask and 36 to 40 after it.
TEST_F(VestorWrite, BrakeOverrideOffResendsTheBrakeMode)
{
    const struct {
        uint32_t product;
        uint8_t filter;
    } cases[] = {{4, 16}, {5, 62}};
    for (const auto& test : cases) {
        auto config = configFor(test.product);
        config->SetCircuitOverride(2, true);
        config->ApplyChanges();
        sim().clearRecords();

        config->SetCircuitOverride(2, false);
        config->ApplyChanges();
        EXPECT_EQ(sequence(), (Sequence{
                                  {kSetFilters, {0x02, 3, 0x08, 0, 0, 0, 1, test.filter, 0x08, 0, 0, 0, 1}},
                                  {kSetFilters, {0x03, 33, 0x01, 18, 34, 0x01, 18, 35, 0x01, 17}},
                                  {kSetFilters, {0x04, 53, 0x11, 1, 0, 54, 0x10, 0x0D, 55, 0x10, 16, 56, 0x10, 0x0D}},
                                  {kSetFilters, {0x05, 36, 0x01, 0, 37, 0x01, 0, 38, 0x01, 0, 39, 0x01, 0, 40, 0x01, 0}},
                              }))
            << test.product;
    }
}

// Turning the brake override on zeroes filters 3 and 16 and all eight brake records 33 to 40 in
// one command. It then sends the mask with channel 2's bit: 53 E is 4, 54 and 56 hold 0x0D with
// bit 4 cleared (0x09), and 55 holds 16 + 4 = 20.
TEST_F(VestorWrite, BrakeOverrideOnClearsTheBrakeRecords)
{
    auto config = configFor(4);
    config->SetCircuitOverride(2, true);
    config->ApplyChanges();
    EXPECT_EQ(sequence(), (Sequence{
                              {kSetFilters, {0x02, 3, 0x08, 0, 0, 0, 0, 16, 0x08, 0, 0, 0, 0}},
                              {kSetFilters, {0x08, 33, 0x01, 0, 34, 0x01, 0, 35, 0x01, 0, 36, 0x01, 0, 37, 0x01, 0, 38,
                                             0x01, 0, 39, 0x01, 0, 40, 0x01, 0}},
                              {kSetFilters, {0x04, 53, 0x11, 1, 4, 54, 0x10, 0x09, 55, 0x10, 20, 56, 0x10, 0x09}},
                          }));
}

// Emergency-stop mode puts 15 into filter 39's A field on products 4, 5 and 7, and 0 on product 8.
TEST_F(VestorWrite, EmergencyStopFilter39PerHardware)
{
    for (uint32_t product : {4u, 5u, 7u, 8u}) {
        auto config = configFor(product);
        config->SetBrakeFlashingMode(BRAKE_FLASH_EMERGENCY_STOP);
        config->ApplyChanges();
        EXPECT_EQ(filter(39).a, product == 8 ? 0 : 15) << product;
    }
}

TEST_F(VestorWrite, ThreeWireWriterAndFuseResets)
{
    auto config = configFor(4);
    config->SetThreeWireMode(0, true);
    config->SetThreeWireMode(1, false);
    config->SetOutputAssignment(ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY);
    config->ApplyChanges();
    // A write goes in this order: three-wire commands first, then the filter records of the output
    // assignment, then fuse resets with payloads 0 to 3, and last a filter reset with an empty
    // payload.
    EXPECT_EQ(sequence(), (Sequence{
                              {kThreeWire, {0, 3, 1}},
                              {kThreeWire, {3, 2, 3}},
                              {kSetFilters, {0x01, 7, 0x08, 0, 0, 0, 0}},
                              {kSetFilters, {0x01, 8, 0x08, 0, 0, 0, 0}},
                              {kResetFuses, {0}},
                              {kResetFuses, {1}},
                              {kResetFuses, {2}},
                              {kResetFuses, {3}},
                              {kResetFilters, {}},
                          }));
}

TEST_F(VestorWrite, FailedWriteKeepsEveryFlagForTheNextCall)
{
    auto config = configFor(4);
    config->SetOffWithTurnSignal(0, true);
    config->SetBrightness(0, BRIGHTNESS_TAIL, 30);
    // The injected error reply makes a filter command fail, so ApplyChanges throws the link
    // exception.
    controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 5, 2, 2));
    EXPECT_THROW(config->ApplyChanges(), qorcode::CLinkException);
    // Flags 12 and 8, one for each change, stay dirty after the failure, so the next ApplyChanges
    // sends both again. That makes two filter commands, after which FirstDirtyFlag returns -1
    // because no flag is left.
    EXPECT_TRUE(config->IsDirty(12));
    EXPECT_TRUE(config->IsDirty(8));

    sim().clearRecords();
    config->ApplyChanges();
    EXPECT_EQ(sent(kSetFilters).size(), 2u);
    EXPECT_EQ(config->FirstDirtyFlag(), -1);
}

// Accessory settings change only the model: nothing reaches the controller, yet the getter returns
// the new value.
TEST_F(VestorWrite, AccessoryIsNeverSent)
{
    auto config = configFor(4);
    config->SetAccessoryEnabled(true);
    config->SetAccessoryTimeout(10);
    config->ApplyChanges();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(config->GetAccessoryEnabled());
}

TEST_F(VestorWrite, BothLightOverridesHideEveryLightOption)
{
    useProduct(4);
    // Filter 53's E of 0x09 marks channels 0 and 3 as overridden (bits 1 and 8). Filters 11 and 17
    // hold set bits, and filter 17 holds a D value that the horn-override load test below reads as
    // intensity 80.
    controller().update([](ControllerState& s) {
        s.filters[53].e = 0x09;
        s.filters[11].e = 0x09;
        s.filters[17].a = 1;
        s.filters[17].e = 0x09;
        s.filters[17].d = static_cast<int32_t>(0x50000000u);
    });
    VestorDeviceConfiguration config(&link);
    config.ReadHardwareDefinition();
    config.LoadFromDevice();
    // With both light overrides active, the light options checked here read false and the flashing
    // intensity reads 0, despite the records set above.
    EXPECT_TRUE(config.GetCircuitOverride(0));
    EXPECT_TRUE(config.GetCircuitOverride(3));
    EXPECT_FALSE(config.GetOffWithTurnSignal(0));
    EXPECT_FALSE(config.GetOffWithTurnSignal(1));
    EXPECT_FALSE(config.GetStrobeWithHorn(1));
    EXPECT_EQ(config.GetFlashingIntensity(0), 0u);
}

} // namespace

namespace {

// One transition of a light override: the channel and its target state, the off-with-turn-signal
// options s1 and s2 set beforehand for sets one and two, and the two commands that must open the
// sequence.
struct LightOverrideCase {
    const char* name;
    uint32_t product;
    int channel;
    bool on;
    bool s1;
    bool s2;
    Bytes overrideRecords;
    Bytes maskRecords;
};

TEST_F(VestorWrite, LightOverrideRecordsPerChannelScaleAndState)
{
    const LightOverrideCase cases[] = {
        {"set one off, other hardware", 5, 0, false, true, false,
         {0x08, 1, 0x08, 0, 0, 0, 1, 7, 0x01, 2, 8, 0x01, 1, 49, 0x10, 1, 58, 0x08, 0, 0, 0, 1, 11, 0x10, 1, 12, 0x10,
          1, 51, 0x10, 9},
         {0x04, 53, 0x11, 1, 0, 54, 0x10, 0x0D, 55, 0x10, 16, 56, 0x10, 0x0D}},
        {"set one off, new scale", 4, 0, false, true, true,
         {0x08, 1, 0x08, 0, 0, 0, 1, 7, 0x01, 2, 8, 0x01, 1, 47, 0x01, 3, 58, 0x08, 0, 0, 0, 1, 11, 0x10, 9, 12, 0x10,
          9, 62, 0x01, 3},
         {0x04, 53, 0x11, 1, 0, 54, 0x10, 0x0D, 55, 0x10, 16, 56, 0x10, 0x0D}},
        {"set two on, other hardware", 5, 3, true, true, true,
         {0x08, 4, 0x08, 0, 0, 0, 0, 9, 0x01, 0, 10, 0x01, 0, 50, 0x10, 0, 60, 0x08, 0, 0, 0, 0, 11, 0x10, 1, 12, 0x10,
          1, 51, 0x10, 1},
         {0x04, 53, 0x11, 1, 8, 54, 0x10, 0x05, 55, 0x10, 24, 56, 0x10, 0x05}},
        {"set two on, new scale", 8, 3, true, false, true,
         {0x08, 4, 0x08, 0, 0, 0, 0, 9, 0x01, 0, 10, 0x01, 0, 48, 0x01, 0, 60, 0x08, 0, 0, 0, 0, 11, 0x10, 0, 12, 0x10,
          0, 63, 0x01, 0},
         {0x04, 53, 0x11, 1, 8, 54, 0x10, 0x05, 55, 0x10, 24, 56, 0x10, 0x05}},
        {"set two off, other hardware", 7, 3, false, false, true,
         {0x08, 4, 0x08, 0, 0, 0, 1, 9, 0x01, 2, 10, 0x01, 1, 50, 0x10, 8, 60, 0x08, 0, 0, 0, 1, 11, 0x10, 8, 12, 0x10,
          8, 51, 0x10, 9},
         {0x04, 53, 0x11, 1, 0, 54, 0x10, 0x0D, 55, 0x10, 16, 56, 0x10, 0x0D}},
    };
    for (const LightOverrideCase& test : cases) {
        auto config = configFor(test.product);
        // An off case needs the override on first, so that setting it false below is a real
        // change.
        if (!test.on) {
            config->SetCircuitOverride(test.channel, true);
            config->ApplyChanges();
        }
        config->SetOffWithTurnSignal(0, test.s1);
        config->SetOffWithTurnSignal(1, test.s2);
        config->ApplyChanges();
        sim().clearRecords();

        config->SetCircuitOverride(test.channel, test.on);
        config->ApplyChanges();
        // Only the first two commands are checked. If fewer than two were sent, ASSERT_GE ends the
        // test before all[1] is read.
        const Sequence all = sequence();
        ASSERT_GE(all.size(), 2u) << test.name;
        // Across the cases, turning set one's override off writes 1 into filters 11 and 12 on
        // product 5 (s1 only) and 9 on product 4 (both). Turning set two's override on clears bit
        // 8, leaving 1 when s1 is true and 0 when it is not.
        EXPECT_EQ(all[0], (std::pair<uint8_t, Bytes>{kSetFilters, test.overrideRecords})) << test.name;
        EXPECT_EQ(all[1], (std::pair<uint8_t, Bytes>{kSetFilters, test.maskRecords})) << test.name;
        EXPECT_EQ(config->GetCircuitOverride(test.channel), test.on) << test.name;
    }
}

// Product 5 holds 22 in filter 41 with the horn on. The override writes 0 to filters 41 and 42 and
// sets channel 1's bit 2 in the mask: 53 E is 2 and 55 is 16 + 2 = 18, while 54 and 56 stay 0x0D
// because bit 2 is not in it.
TEST_F(VestorWrite, HornOverrideOnSilencesTheHornRecords)
{
    auto config = configFor(5);
    config->SetHornEnabled(true);
    config->ApplyChanges();
    ASSERT_EQ(filter(41).a, 22);
    sim().clearRecords();

    config->SetCircuitOverride(1, true);
    config->ApplyChanges();
    EXPECT_EQ(sequence(), (Sequence{
                              {kSetFilters, {0x02, 41, 0x01, 0, 42, 0x01, 0}},
                              {kSetFilters, {0x04, 53, 0x11, 1, 2, 54, 0x10, 0x0D, 55, 0x10, 18, 56, 0x10, 0x0D}},
                          }));
    // The horn switch is kept, but not written while the over-ride holds the channel.
    sim().clearRecords();
    config->SetHornEnabled(true);
    config->ApplyChanges();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(config->GetHornEnabled());
    EXPECT_EQ(filter(41).a, 0);
}

// prepare applies the same changes to two configurations, so the clean restore's commands can
// serve as the expected tail of the failed one.
TEST_F(VestorWrite, RestoreRetrySendsEverythingAgain)
{
    auto prepare = [](VestorDeviceConfiguration& config) {
        config.SetThreeWireMode(1, true);
        config.SetOffWithTurnSignal(0, true);
        config.SetBrightness(1, BRIGHTNESS_LOW_BEAM_DAY, 40);
        config.SetBrightness(0, BRIGHTNESS_TAIL, 30);
        config.SetBrakeFlashingMode(BRAKE_FLASH_CALIFORNIA);
    };
    auto clean = configFor(4);
    prepare(*clean);
    clean->RestoreToDevice();
    const Sequence whole = sequence();

    // configFor clears the records again, so withRetry holds only the second configuration's
    // commands.
    auto config = configFor(4);
    prepare(*config);
    CapturingLog log;
    // The sixth filter-record command of the first attempt fails, sent and resent.
    controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 5, 6, 2));
    config->RestoreToDevice();
    const Sequence withRetry = sequence();

    EXPECT_TRUE(log.has("Retrying restore update. Failed at 0"));
    // The retry sends everything again from the start: the last whole.size() commands, after the
    // failed attempt's partial ones, equal the whole clean restore.
    ASSERT_GT(withRetry.size(), whole.size());
    const Sequence tail(withRetry.end() - static_cast<std::ptrdiff_t>(whole.size()), withRetry.end());
    EXPECT_EQ(tail, whole);
    // After the successful retry no dirty flag remains.
    EXPECT_EQ(config->FirstDirtyFlag(), -1);
}

TEST_F(VestorWrite, LoadUnderTheHornOverrideLeavesTheHornOff)
{
    useProduct(7);
    // Filter 53's E of 0x02 is channel 1's override bit. Filter 41 holds 22, and filter 17 holds
    // the D value that loads as intensity 80.
    controller().update([](ControllerState& s) {
        s.filters[53].e = 0x02;
        s.filters[41].a = 22;
        s.filters[17].d = static_cast<int32_t>(0x50000000u);
    });
    // Only the commands of the load below are recorded, so the check on command 0x4B covers just
    // this load.
    sim().clearRecords();
    VestorDeviceConfiguration config(&link);
    config.ReadHardwareDefinition();
    config.LoadFromDevice();
    EXPECT_TRUE(config.GetCircuitOverride(1));
    // The horn reads off even though filter 41 holds a nonzero value, because that record is not
    // read under the horn override.
    EXPECT_FALSE(config.GetHornEnabled());
    for (const Sent& s : sent(0x4B))
        EXPECT_NE(s.payload, Bytes{41}) << "filter 41 is not read under the horn over-ride";
    // The intensity is loaded into set one only; the set-two copy is filled by the next change.
    EXPECT_EQ(config.GetFlashingIntensity(0), 80u);
    EXPECT_EQ(config.GetFlashingIntensity(1), 0u);
}

} // namespace
