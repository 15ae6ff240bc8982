// Setters, getters, defaults and dirty marks of both configuration classes; no controller traffic.
#include "app/config/DeviceConfiguration.h"
#include "app/config/VestorDeviceConfiguration.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

using DevConfig::DeviceConfiguration;

namespace {

// Collects the raised flag indices in increasing order, from 0 to DIRTY_FLAG_COUNT - 1, so a test
// can compare them with an exact expected vector.
std::vector<int> dirtyPositions(const DeviceConfiguration& config)
{
    std::vector<int> out;
    for (int i = 0; i < DeviceConfiguration::DIRTY_FLAG_COUNT; ++i) {
        if (config.IsDirty(i))
            out.push_back(i);
    }
    return out;
}

TEST(DeviceConfigurationModel, DefaultsAfterConstruction)
{
    // A null interface is enough here because nothing in this file talks to a controller.
    DeviceConfiguration config(nullptr);
    EXPECT_EQ(config.GetBrakeFlashSpeedThreshold(), 15);
    EXPECT_EQ(config.GetDecelerationThreshold(), -21);
    EXPECT_EQ(config.GetHardwareDefinition(), 0u);
    EXPECT_EQ(config.GetBrakeFlashingMode(), BRAKE_FLASH_NONE);
    EXPECT_EQ(config.GetOutputAssignment(), ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY);
    EXPECT_FALSE(config.GetHornEnabled());
    EXPECT_FALSE(config.GetAccessoryEnabled());
    EXPECT_EQ(config.GetLowBeamDayBrightness(0), 0u);
    EXPECT_EQ(config.GetAccessoryTimeout(), 0);
    EXPECT_TRUE(dirtyPositions(config).empty());
}

TEST(DeviceConfigurationModel, ResetToDefaultsClearsSettingsAndFlags)
{
    DeviceConfiguration config(nullptr);
    config.SetBrightness(0, BRIGHTNESS_TAIL, 50);
    config.SetBrakeFlashSpeedThreshold(30);
    config.SetDecelerationThreshold(-19);
    config.SetHornEnabled(true);
    // ResetToDefaults restores the construction values (speed 15, deceleration -21, horn off,
    // level 0) and also clears the flags the four setters raised.
    config.ResetToDefaults();
    EXPECT_EQ(config.GetTailBrightness(), 0u);
    EXPECT_EQ(config.GetBrakeFlashSpeedThreshold(), 15);
    EXPECT_EQ(config.GetDecelerationThreshold(), -21);
    EXPECT_FALSE(config.GetHornEnabled());
    EXPECT_TRUE(dirtyPositions(config).empty());
}

// One setter call paired with the exact flags it must raise on a fresh standard configuration.
struct SetterCase {
    const char* name;
    std::function<void(DeviceConfiguration&)> call;
    std::vector<int> flags;
};

TEST(DeviceConfigurationModel, EachSetterMarksItsOwnFlags)
{
    // For set 0, low-beam day and night raise 0 and 2, and high-beam day and night raise 4 and 6.
    // Brake raises 9 and 10 while spare raises only 10, so the two share flag 10. Three-wire for
    // sets one and two raises 27 and 28. An override on the standard class raises nothing.
    const SetterCase cases[] = {
        {"low beam day", [](DeviceConfiguration& c) { c.SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 10); }, {0}},
        {"low beam night", [](DeviceConfiguration& c) { c.SetBrightness(0, BRIGHTNESS_LOW_BEAM_NIGHT, 10); }, {2}},
        {"high beam day", [](DeviceConfiguration& c) { c.SetBrightness(0, BRIGHTNESS_HIGH_BEAM_DAY, 10); }, {4}},
        {"high beam night", [](DeviceConfiguration& c) { c.SetBrightness(0, BRIGHTNESS_HIGH_BEAM_NIGHT, 10); }, {6}},
        {"tail", [](DeviceConfiguration& c) { c.SetBrightness(0, BRIGHTNESS_TAIL, 10); }, {8}},
        {"brake", [](DeviceConfiguration& c) { c.SetBrightness(0, BRIGHTNESS_BRAKE, 10); }, {9, 10}},
        {"intensity", [](DeviceConfiguration& c) { c.SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, 10); }, {11}},
        {"spare", [](DeviceConfiguration& c) { c.SetBrightness(0, BRIGHTNESS_SPARE, 10); }, {10}},
        {"off with turn", [](DeviceConfiguration& c) { c.SetOffWithTurnSignal(0, true); }, {12}},
        {"strobe with horn", [](DeviceConfiguration& c) { c.SetStrobeWithHorn(0, true); }, {13}},
        {"flash to pass", [](DeviceConfiguration& c) { c.SetStrobeOnFlashToPass(0, true); }, {14}},
        {"hazard", [](DeviceConfiguration& c) { c.SetInverseHazardFlashing(0, true); }, {15}},
        {"accessory", [](DeviceConfiguration& c) { c.SetAccessoryEnabled(true); }, {16}},
        {"horn", [](DeviceConfiguration& c) { c.SetHornEnabled(true); }, {17}},
        {"timeout", [](DeviceConfiguration& c) { c.SetAccessoryTimeout(5); }, {18}},
        {"speed", [](DeviceConfiguration& c) { c.SetBrakeFlashSpeedThreshold(5); }, {19}},
        {"deceleration", [](DeviceConfiguration& c) { c.SetDecelerationThreshold(-20); }, {20}},
        {"brake mode", [](DeviceConfiguration& c) { c.SetBrakeFlashingMode(BRAKE_FLASH_CALIFORNIA); }, {21}},
        {"assignment", [](DeviceConfiguration& c) { c.SetOutputAssignment(ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY); },
         {22}},
        {"three-wire set one", [](DeviceConfiguration& c) { c.SetThreeWireMode(0, true); }, {27}},
        {"three-wire set two", [](DeviceConfiguration& c) { c.SetThreeWireMode(1, true); }, {28}},
        {"over-ride", [](DeviceConfiguration& c) { c.SetCircuitOverride(1, true); }, {}},
    };
    for (const SetterCase& test : cases) {
        // A fresh object per case keeps the flags of one case out of the next.
        DeviceConfiguration config(nullptr);
        test.call(config);
        EXPECT_EQ(dirtyPositions(config), test.flags) << test.name;
    }
}

TEST(DeviceConfigurationModel, BrightnessRangeIsChecked)
{
    DeviceConfiguration config(nullptr);
    // 100 is the top of the accepted range and is stored as given.
    config.SetBrightness(0, BRIGHTNESS_BRAKE, 100);
    EXPECT_EQ(config.GetBrakeBrightness(), 100u);

    // A second object is used so that the earlier 100 cannot hide whether a rejected value stored
    // anything.
    DeviceConfiguration fresh(nullptr);
    // -1 converted to unsigned becomes the largest unsigned value, which checks that the bound
    // holds at the far end and not only just above 100.
    for (unsigned int bad : {101u, static_cast<unsigned int>(-1)}) {
        try {
            fresh.SetBrightness(0, BRIGHTNESS_BRAKE, bad);
            FAIL() << "no exception for " << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Brightness out of range");
        }
    }
    // The rejected calls left both the level and the flags untouched.
    EXPECT_EQ(fresh.GetBrakeBrightness(), 0u);
    EXPECT_TRUE(dirtyPositions(fresh).empty());
}

TEST(DeviceConfigurationModel, StandardIgnoresTheLightSet)
{
    DeviceConfiguration config(nullptr);
    // Set index 1 on the standard class writes the single shared value and raises the same flags,
    // 0 and 12, that set 0 would.
    config.SetBrightness(1, BRIGHTNESS_LOW_BEAM_DAY, 40);
    config.SetOffWithTurnSignal(1, true);
    EXPECT_EQ(config.GetLowBeamDayBrightness(0), 40u);
    EXPECT_EQ(config.GetLowBeamDayBrightness(1), 40u);
    EXPECT_TRUE(config.GetOffWithTurnSignal(0));
    EXPECT_EQ(dirtyPositions(config), (std::vector<int>{0, 12}));
}

TEST(DeviceConfigurationModel, DecelerationKeepsSixteenBitsSignExtended)
{
    DeviceConfiguration config(nullptr);
    // Bits above the low 16 are dropped before sign extension, so 0x1FFEB keeps 0xFFEB.
    config.SetDecelerationThreshold(0x1FFEB); // low 16 bits are -21
    EXPECT_EQ(config.GetDecelerationThreshold(), -21);
}

TEST(DeviceConfigurationModel, AssignmentSetsHornWithoutMarkingIt)
{
    // On the standard class the horn is on for assignments 1, 2 and 3 and off for 0, and
    // SetOutputAssignment returns that horn state.
    const struct {
        OutputAssignment value;
        bool horn;
    } cases[] = {{ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY, false},
                 {ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS, true},
                 {ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY, true},
                 {ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY, true}};
    for (const auto& test : cases) {
        DeviceConfiguration config(nullptr);
        // The horn is first set opposite to the expected value so the assignment must change it.
        // Flags 16 and 17 come from these two setters and 22 from the assignment, which does not
        // raise 17 itself.
        config.SetHornEnabled(!test.horn);
        config.SetAccessoryEnabled(false);
        EXPECT_EQ(config.SetOutputAssignment(test.value), test.horn) << test.value;
        EXPECT_EQ(config.GetHornEnabled(), test.horn);
        EXPECT_EQ(config.GetOutputAssignment(), test.value);
        EXPECT_EQ(dirtyPositions(config), (std::vector<int>{16, 17, 22}));
    }
}

TEST(DeviceConfigurationModel, AssignmentOutsideTheTableIsRejected)
{
    DeviceConfiguration config(nullptr);
    // Values 4 and -1 lie outside the four assignments; both throw and leave the assignment and
    // flags unchanged.
    EXPECT_THROW(config.SetOutputAssignment(static_cast<OutputAssignment>(4)), std::out_of_range);
    EXPECT_THROW(config.SetOutputAssignment(static_cast<OutputAssignment>(-1)), std::out_of_range);
    EXPECT_EQ(config.GetOutputAssignment(), ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY);
    EXPECT_TRUE(dirtyPositions(config).empty());
}

TEST(DeviceConfigurationModel, StandardOverrideIsNeverReported)
{
    DeviceConfiguration config(nullptr);
    // The standard class stores no override, so channel 2 still reads false after being set.
    config.SetCircuitOverride(2, true);
    EXPECT_FALSE(config.GetCircuitOverride(2));
}

TEST(VestorConfigurationModel, LightSetsAreSeparate)
{
    // Vestor keeps sets 0 and 1 apart, and per-set flags come in pairs: low-beam day raises 0 for
    // set 0 and 1 for set 1, and high-beam night raises 7 for set 1. Off-with-turn for set 1 still
    // raises the shared flag 12.
    VestorDeviceConfiguration config(nullptr);
    config.SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 10);
    config.SetBrightness(1, BRIGHTNESS_LOW_BEAM_DAY, 20);
    config.SetBrightness(1, BRIGHTNESS_HIGH_BEAM_NIGHT, 30);
    config.SetOffWithTurnSignal(1, true);
    EXPECT_EQ(config.GetLowBeamDayBrightness(0), 10u);
    EXPECT_EQ(config.GetLowBeamDayBrightness(1), 20u);
    EXPECT_EQ(config.GetHighBeamNightBrightness(1), 30u);
    EXPECT_EQ(config.GetHighBeamNightBrightness(0), 0u);
    EXPECT_FALSE(config.GetOffWithTurnSignal(0));
    EXPECT_TRUE(config.GetOffWithTurnSignal(1));
    EXPECT_EQ(dirtyPositions(config), (std::vector<int>{0, 1, 7, 12}));
}

TEST(VestorConfigurationModel, UnknownSetStoresNothing)
{
    VestorDeviceConfiguration config(nullptr);
    // Set 2 is neither of the two sets, so a level for it stores nothing and raises no flag.
    config.SetBrightness(2, BRIGHTNESS_LOW_BEAM_DAY, 50);
    EXPECT_TRUE(dirtyPositions(config).empty());
    EXPECT_EQ(config.GetLowBeamDayBrightness(0), 0u);

    // Flashing intensity raises flag 11 even for set 2 but stores nothing, so set 0 still reads 0.
    config.SetBrightness(2, BRIGHTNESS_FLASHING_INTENSITY, 50);
    EXPECT_EQ(dirtyPositions(config), (std::vector<int>{11}));
    EXPECT_EQ(config.GetFlashingIntensity(0), 0u);

    // Strobe with horn for set 2 raises flag 13 but changes neither set.
    config.SetStrobeWithHorn(2, true);
    EXPECT_FALSE(config.GetStrobeWithHorn(0));
    EXPECT_FALSE(config.GetStrobeWithHorn(1));
    EXPECT_TRUE(config.IsDirty(13));
}

TEST(VestorConfigurationModel, IntensityIsSharedByBothSets)
{
    VestorDeviceConfiguration config(nullptr);
    // The intensity is one value, so writing it through set 1 is read back through set 0.
    config.SetBrightness(1, BRIGHTNESS_FLASHING_INTENSITY, 70);
    EXPECT_EQ(config.GetFlashingIntensity(0), 70u);
    EXPECT_EQ(config.GetFlashingIntensity(1), 70u);
}

TEST(VestorConfigurationModel, AssignmentHornOnlyForOneAndTwo)
{
    // Vestor turns the horn on only for assignments 1 and 2, unlike the standard class, which also
    // does for 3. Four calls still leave only flag 22 raised.
    VestorDeviceConfiguration config(nullptr);
    EXPECT_FALSE(config.SetOutputAssignment(ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY));
    EXPECT_TRUE(config.SetOutputAssignment(ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS));
    EXPECT_TRUE(config.SetOutputAssignment(ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY));
    EXPECT_FALSE(config.SetOutputAssignment(ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY));
    EXPECT_EQ(dirtyPositions(config), (std::vector<int>{22}));
}

TEST(VestorConfigurationModel, OverrideMarksOnlyOnChange)
{
    VestorDeviceConfiguration config(nullptr);
    // Setting false when the override is already false raises nothing; the change to true raises
    // 25.
    config.SetCircuitOverride(2, false);
    EXPECT_TRUE(dirtyPositions(config).empty());
    config.SetCircuitOverride(2, true);
    EXPECT_TRUE(config.GetCircuitOverride(2));
    EXPECT_EQ(dirtyPositions(config), (std::vector<int>{25}));
}

TEST(VestorConfigurationModel, OverrideChannelsOutsideTheOutputsAreIgnored)
{
    VestorDeviceConfiguration config(nullptr);
    // Channels -1, 4 and 100 are outside 0 to 3. They are ignored, raise no flag, and switch on no
    // real channel.
    for (int channel : {-1, 4, 100}) {
        config.SetCircuitOverride(channel, true);
        EXPECT_FALSE(config.GetCircuitOverride(channel));
    }
    EXPECT_TRUE(dirtyPositions(config).empty());
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_FALSE(config.GetCircuitOverride(channel));
}

TEST(VestorConfigurationModel, ThreeWireModesPerSet)
{
    VestorDeviceConfiguration config(nullptr);
    // Three-wire for set 1 raises 28 and leaves set 0 off.
    config.SetThreeWireMode(1, true);
    EXPECT_TRUE(config.GetThreeWireMode(1));
    EXPECT_FALSE(config.GetThreeWireMode(0));
    EXPECT_EQ(dirtyPositions(config), (std::vector<int>{28}));
}

TEST(VestorConfigurationModel, DeletedThroughTheBaseClass)
{
    // The unique_ptr to the base owns a Vestor object, so its deletion goes through the base
    // destructor that this assertion checks is virtual.
    static_assert(std::has_virtual_destructor<DeviceConfiguration>::value, "deleted through a base pointer");
    std::unique_ptr<DeviceConfiguration> config = std::make_unique<VestorDeviceConfiguration>(nullptr);
    config->SetCircuitOverride(0, true);
    EXPECT_TRUE(config->GetCircuitOverride(0));
    config.reset(); // AddressSanitizer reports a mismatched delete here unless the destructor is virtual
}

} // namespace
