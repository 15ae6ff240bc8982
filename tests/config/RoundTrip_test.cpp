// Every setting written to the simulated controller comes back when a fresh object loads it, for every product
// with a configuration class.
#include "app/config/DeviceConfiguration.h"
#include "app/config/VestorDeviceConfiguration.h"
#include "tests/config/ConfigTestSupport.h"

#include <gtest/gtest.h>

using DevConfig::DeviceConfiguration;
using namespace configtest;

namespace {

// One parameter set for StandardRoundTrip: the product the simulated controller reports, the
// output assignment and brake flashing mode to write, and whether light set 0 gets three-wire
// mode.
struct StandardCase {
    uint32_t product;
    OutputAssignment assignment;
    BrakeFlashingMode mode;
    bool threeWire;
};

// Lets gtest print a failing parameter as product, assignment and mode; the three-wire flag is
// left out of the printout.
std::ostream& operator<<(std::ostream& os, const StandardCase& c)
{
    return os << "product " << c.product << " assignment " << c.assignment << " mode " << c.mode;
}

// The fixture takes the simulated link and useProduct from ConfigControllerTest and the
// StandardCase from the parameter interface.
class StandardRoundTrip : public ConfigControllerTest, public ::testing::WithParamInterface<StandardCase> {};

// Each value is written through one object and read back through a second, freshly constructed
// one, so it can only pass if the controller stored it. A third object then restores the defaults
// and a fourth confirms that they took.
TEST_P(StandardRoundTrip, SettingsComeBack)
{
    const StandardCase& c = GetParam();
    useProduct(c.product);
    DeviceConfiguration written(&link);
    // Every object here reads the hardware definition before it loads or restores, and every test
    // keeps that order.
    written.ReadHardwareDefinition();
    written.LoadFromDevice();

    written.SetOutputAssignment(c.assignment);
    written.SetThreeWireMode(0, c.threeWire);
    written.SetOffWithTurnSignal(0, true);
    written.SetStrobeWithHorn(0, true);
    written.SetStrobeOnFlashToPass(0, true);
    written.SetInverseHazardFlashing(0, true);
    written.SetAccessoryEnabled(true);
    written.SetAccessoryTimeout(25);
    // The horn is enabled for three of the four assignments and left off for
    // ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY. The check after loading uses the same expression.
    written.SetHornEnabled(c.assignment != ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY);
    written.SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 70);
    written.SetBrightness(0, BRIGHTNESS_LOW_BEAM_NIGHT, 30);
    written.SetBrightness(0, BRIGHTNESS_HIGH_BEAM_DAY, 90);
    written.SetBrightness(0, BRIGHTNESS_HIGH_BEAM_NIGHT, 50);
    written.SetBrightness(0, BRIGHTNESS_TAIL, 40);
    written.SetBrightness(0, BRIGHTNESS_BRAKE, 80);
    written.SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, 60);
    written.SetBrakeFlashSpeedThreshold(25);
    // A negative threshold checks that the sign survives the trip through the controller.
    written.SetDecelerationThreshold(-19);
    written.SetBrakeFlashingMode(c.mode);
    written.ApplyChanges();

    // The new object shares only the link with written, so nothing can come from written's own
    // fields.
    DeviceConfiguration loaded(&link);
    loaded.ReadHardwareDefinition();
    loaded.LoadFromDevice();
    EXPECT_EQ(loaded.GetOutputAssignment(), c.assignment);
    EXPECT_EQ(loaded.GetThreeWireMode(0), c.threeWire);
    EXPECT_TRUE(loaded.GetOffWithTurnSignal(0));
    EXPECT_TRUE(loaded.GetStrobeWithHorn(0));
    EXPECT_TRUE(loaded.GetStrobeOnFlashToPass(0));
    EXPECT_TRUE(loaded.GetInverseHazardFlashing(0));
    EXPECT_TRUE(loaded.GetAccessoryEnabled());
    EXPECT_EQ(loaded.GetAccessoryTimeout(), 25);
    EXPECT_EQ(loaded.GetHornEnabled(), c.assignment != ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY);
    EXPECT_EQ(loaded.GetLowBeamDayBrightness(0), 70u);
    EXPECT_EQ(loaded.GetLowBeamNightBrightness(0), 30u);
    EXPECT_EQ(loaded.GetHighBeamDayBrightness(0), 90u);
    EXPECT_EQ(loaded.GetHighBeamNightBrightness(0), 50u);
    EXPECT_EQ(loaded.GetTailBrightness(), 40u);
    EXPECT_EQ(loaded.GetBrakeBrightness(), 80u);
    EXPECT_EQ(loaded.GetFlashingIntensity(0), 60u);
    EXPECT_EQ(loaded.GetBrakeFlashSpeedThreshold(), 25);
    EXPECT_EQ(loaded.GetDecelerationThreshold(), -19);
    EXPECT_EQ(loaded.GetBrakeFlashingMode(), c.mode);

    // Back to the defaults: the controller must forget every value above.
    DeviceConfiguration cleared(&link);
    // cleared is never loaded or changed before RestoreToDevice. The checks below expect defaults:
    // assignment ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY, speed threshold 15, deceleration -21 and no
    // brake flashing.
    cleared.ReadHardwareDefinition();
    cleared.RestoreToDevice();
    DeviceConfiguration reloaded(&link);
    reloaded.ReadHardwareDefinition();
    reloaded.LoadFromDevice();
    // Each expected default differs from the value written above (15 against 25, -21 against -19,
    // brightness 0 against 70), so a controller that kept the old write fails here.
    EXPECT_EQ(reloaded.GetOutputAssignment(), ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY);
    EXPECT_FALSE(reloaded.GetThreeWireMode(0));
    EXPECT_FALSE(reloaded.GetOffWithTurnSignal(0));
    EXPECT_FALSE(reloaded.GetStrobeWithHorn(0));
    EXPECT_FALSE(reloaded.GetAccessoryEnabled());
    EXPECT_FALSE(reloaded.GetHornEnabled());
    EXPECT_EQ(reloaded.GetLowBeamDayBrightness(0), 0u);
    EXPECT_EQ(reloaded.GetBrakeFlashSpeedThreshold(), 15);
    EXPECT_EQ(reloaded.GetDecelerationThreshold(), -21);
    EXPECT_EQ(reloaded.GetBrakeFlashingMode(), BRAKE_FLASH_NONE);
}

// Builds 6 products times 4 assignments, giving 24 cases. Because i runs on across products and
// each product adds exactly four cases, the mode index for assignment a is always a. Assignment 0
// always pairs with BRAKE_FLASH_ON_BRAKING and assignment 3 with
// BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP.
std::vector<StandardCase> standardCases()
{
    std::vector<StandardCase> out;
    const BrakeFlashingMode modes[] = {BRAKE_FLASH_ON_BRAKING, BRAKE_FLASH_CALIFORNIA, BRAKE_FLASH_EMERGENCY_STOP,
                                       BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP};
    int i = 0;
    // These are the standard products. Products 4, 5, 7 and 8 are covered by the reseller suite
    // below.
    for (uint32_t product : {0u, 2u, 3u, 6u, 9u, 10u}) {
        // For products 0 and 2 every case has three-wire off. For products 3, 6, 9 and 10, three
        // of the four cases have it on.
        const bool threeWireModel = product == 3 || product == 6 || product == 9 || product == 10;
        for (int a = 0; a < 4; ++a) {
            // The loop counter 0 to 3 is cast straight to OutputAssignment, so the cases cover the
            // enumerators with those values.
            const auto assignment = static_cast<OutputAssignment>(a);
            // Assignment 2 has no three-wire light output.
            out.push_back({product, assignment, modes[i++ % 4],
                           threeWireModel && assignment != ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY});
        }
    }
    return out;
}

// standardCases() runs once when the suite is instantiated, creating 24 test instances named by
// index.
INSTANTIATE_TEST_SUITE_P(EveryStandardProduct, StandardRoundTrip, ::testing::ValuesIn(standardCases()));

// One reseller parameter set: the product, the brake mode, and the three-wire flags for light sets
// 0 and 1.
struct VestorCase {
    uint32_t product;
    BrakeFlashingMode mode;
    bool threeWireOne;
    bool threeWireTwo;
};

// Only the product and mode are printed; the two three-wire flags are not.
std::ostream& operator<<(std::ostream& os, const VestorCase& c)
{
    return os << "product " << c.product << " mode " << c.mode;
}

class VestorRoundTrip : public ConfigControllerTest, public ::testing::WithParamInterface<VestorCase> {};

// Set 0 and set 1 get different options and brightnesses. A controller or model that mixed up the
// two sets would read back a wrong true or false or a swapped level.
TEST_P(VestorRoundTrip, SettingsComeBack)
{
    const VestorCase& c = GetParam();
    useProduct(c.product);
    VestorDeviceConfiguration written(&link);
    written.ReadHardwareDefinition();
    written.LoadFromDevice();

    written.SetThreeWireMode(0, c.threeWireOne);
    written.SetThreeWireMode(1, c.threeWireTwo);
    written.SetOffWithTurnSignal(0, true);
    written.SetStrobeWithHorn(1, true);
    written.SetStrobeOnFlashToPass(0, true);
    written.SetStrobeOnFlashToPass(1, true);
    written.SetInverseHazardFlashing(1, true);
    // Unlike the standard test, the horn is always enabled here.
    written.SetHornEnabled(true);
    written.SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 70);
    written.SetBrightness(0, BRIGHTNESS_LOW_BEAM_NIGHT, 30);
    written.SetBrightness(0, BRIGHTNESS_HIGH_BEAM_DAY, 90);
    written.SetBrightness(0, BRIGHTNESS_HIGH_BEAM_NIGHT, 50);
    written.SetBrightness(1, BRIGHTNESS_LOW_BEAM_DAY, 20);
    written.SetBrightness(1, BRIGHTNESS_LOW_BEAM_NIGHT, 10);
    written.SetBrightness(1, BRIGHTNESS_HIGH_BEAM_DAY, 100);
    written.SetBrightness(1, BRIGHTNESS_HIGH_BEAM_NIGHT, 60);
    written.SetBrightness(0, BRIGHTNESS_TAIL, 40);
    written.SetBrightness(0, BRIGHTNESS_BRAKE, 80);
    written.SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, 60);
    // These thresholds differ from the standard test's 25 and -19, so both value pairs get a round
    // trip.
    written.SetBrakeFlashSpeedThreshold(10);
    written.SetDecelerationThreshold(-20);
    written.SetBrakeFlashingMode(c.mode);
    written.ApplyChanges();

    VestorDeviceConfiguration loaded(&link);
    loaded.ReadHardwareDefinition();
    loaded.LoadFromDevice();
    EXPECT_EQ(loaded.GetThreeWireMode(0), c.threeWireOne);
    EXPECT_EQ(loaded.GetThreeWireMode(1), c.threeWireTwo);
    EXPECT_TRUE(loaded.GetOffWithTurnSignal(0));
    EXPECT_FALSE(loaded.GetOffWithTurnSignal(1));
    EXPECT_FALSE(loaded.GetStrobeWithHorn(0));
    EXPECT_TRUE(loaded.GetStrobeWithHorn(1));
    EXPECT_TRUE(loaded.GetStrobeOnFlashToPass(0));
    EXPECT_TRUE(loaded.GetStrobeOnFlashToPass(1));
    EXPECT_FALSE(loaded.GetInverseHazardFlashing(0));
    EXPECT_TRUE(loaded.GetInverseHazardFlashing(1));
    EXPECT_TRUE(loaded.GetHornEnabled());
    EXPECT_EQ(loaded.GetLowBeamDayBrightness(0), 70u);
    EXPECT_EQ(loaded.GetLowBeamNightBrightness(0), 30u);
    EXPECT_EQ(loaded.GetHighBeamDayBrightness(0), 90u);
    EXPECT_EQ(loaded.GetHighBeamNightBrightness(0), 50u);
    EXPECT_EQ(loaded.GetLowBeamDayBrightness(1), 20u);
    EXPECT_EQ(loaded.GetLowBeamNightBrightness(1), 10u);
    EXPECT_EQ(loaded.GetHighBeamDayBrightness(1), 100u);
    EXPECT_EQ(loaded.GetHighBeamNightBrightness(1), 60u);
    EXPECT_EQ(loaded.GetTailBrightness(), 40u);
    EXPECT_EQ(loaded.GetBrakeBrightness(), 80u);
    EXPECT_EQ(loaded.GetFlashingIntensity(0), 60u);
    EXPECT_EQ(loaded.GetBrakeFlashSpeedThreshold(), 10);
    EXPECT_EQ(loaded.GetDecelerationThreshold(), -20);
    EXPECT_EQ(loaded.GetBrakeFlashingMode(), c.mode);
    // No over-ride was set, so all four channels must read back off.
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_FALSE(loaded.GetCircuitOverride(channel));
}

// The settings are stored by the first ApplyChanges and the over-rides by the second. The
// over-rides therefore act on values the controller already holds.
TEST_P(VestorRoundTrip, OverridesComeBackAndHideTheirSettings)
{
    const VestorCase& c = GetParam();
    useProduct(c.product);
    VestorDeviceConfiguration written(&link);
    written.ReadHardwareDefinition();
    written.SetOffWithTurnSignal(0, true);
    written.SetOffWithTurnSignal(1, true);
    written.SetBrightness(1, BRIGHTNESS_LOW_BEAM_DAY, 25);
    written.SetBrakeFlashingMode(c.mode);
    written.ApplyChanges();

    // Channels 0 and 2 are switched on and 1 and 3 stay off, so the loaded object has to tell the
    // channels apart one by one.
    written.SetCircuitOverride(0, true);
    written.SetCircuitOverride(2, true);
    written.ApplyChanges();
    EXPECT_FALSE(written.GetOffWithTurnSignal(0)); // an over-ridden light set loses its options
    EXPECT_TRUE(written.GetOffWithTurnSignal(1));

    VestorDeviceConfiguration loaded(&link);
    loaded.ReadHardwareDefinition();
    loaded.LoadFromDevice();
    EXPECT_TRUE(loaded.GetCircuitOverride(0));
    EXPECT_FALSE(loaded.GetCircuitOverride(1));
    EXPECT_TRUE(loaded.GetCircuitOverride(2));
    EXPECT_FALSE(loaded.GetCircuitOverride(3));
    EXPECT_FALSE(loaded.GetOffWithTurnSignal(0));
    EXPECT_TRUE(loaded.GetOffWithTurnSignal(1));
    // Set 1's brightness is untouched by the over-rides.
    EXPECT_EQ(loaded.GetLowBeamDayBrightness(1), 25u);
    // The brake mode reads as none only while the over-ride is on.
    EXPECT_EQ(loaded.GetBrakeFlashingMode(), BRAKE_FLASH_NONE); // hidden by the brake over-ride

    // Switching the over-rides off brings the brake mode back.
    written.SetCircuitOverride(0, false);
    // The same written object switches the over-rides off, and a fresh object checks the result.
    written.SetCircuitOverride(2, false);
    written.ApplyChanges();
    VestorDeviceConfiguration again(&link);
    again.ReadHardwareDefinition();
    again.LoadFromDevice();
    EXPECT_FALSE(again.GetCircuitOverride(0));
    EXPECT_FALSE(again.GetCircuitOverride(2));
    // The mode written before the over-ride comes back. The controller kept it while the over-ride
    // hid it.
    EXPECT_EQ(again.GetBrakeFlashingMode(), c.mode);
    EXPECT_TRUE(again.GetOffWithTurnSignal(1));
}

// Each reseller product gets a different brake mode and a different one of the four combinations
// of the two three-wire flags.
INSTANTIATE_TEST_SUITE_P(EveryResellerProduct, VestorRoundTrip,
                         ::testing::Values(VestorCase{4, BRAKE_FLASH_ON_BRAKING, true, false},
                                           VestorCase{5, BRAKE_FLASH_CALIFORNIA, false, true},
                                           VestorCase{7, BRAKE_FLASH_EMERGENCY_STOP, true, true},
                                           VestorCase{8, BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP, false, false}));

} // namespace
