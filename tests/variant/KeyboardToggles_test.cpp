// The reseller panels' switches changed from the keyboard, with real key presses: each shows what it wrote.
#include "tests/variant/ResellerFixture.h"

namespace varianttest {
namespace {

// Pairs a switch, named and found through the fixture, with a reader of the model value its key
// press should set.
struct SwitchCase {
    ResellerSwitch which;
    std::function<bool(DevConfig::DeviceConfiguration&)> stored;
};

// gtest prints a parameter through this overload; only the switch part is printed.
void PrintTo(const SwitchCase& c, std::ostream* out)
{
    PrintTo(c.which, out);
}

class ResellerKeyboardTest : public ResellerTest, public ::testing::WithParamInterface<SwitchCase> { };

const SwitchCase kSwitches[] = {
    {{"LightOneStrobeWithHorn", [](ResellerTest& t) { return t.Lights(0).GetOptionToggle(1); }},
     [](DevConfig::DeviceConfiguration& c) { return c.GetStrobeWithHorn(0); }},
    {{"LightTwoTwoWireDimming", [](ResellerTest& t) { return t.Lights(1).GetTwoWireToggle(); }},
     [](DevConfig::DeviceConfiguration& c) { return !c.GetThreeWireMode(1); }},
    {{"LightOneOverride", [](ResellerTest& t) { return t.Lights(0).GetOverrideToggle(); }},
     [](DevConfig::DeviceConfiguration& c) { return c.GetCircuitOverride(0); }},
    {{"BrakeOverride", [](ResellerTest& t) { return t.Brake().GetOverrideToggle(); }},
     [](DevConfig::DeviceConfiguration& c) { return c.GetCircuitOverride(2); }},
    {{"BrakeModeFlashOnBraking", [](ResellerTest& t) { return t.Brake().GetModes().Button(1); }},
     [](DevConfig::DeviceConfiguration& c) { return c.GetBrakeFlashingMode() == 1; }},
    {{"HornEnabled", [](ResellerTest& t) { return t.Horn().GetEnableToggle(); }},
     [](DevConfig::DeviceConfiguration& c) { return c.GetHornEnabled(); }},
    {{"HornOverride", [](ResellerTest& t) { return t.Horn().GetOverrideToggle(); }},
     [](DevConfig::DeviceConfiguration& c) { return c.GetCircuitOverride(1); }},
};

TEST_P(ResellerKeyboardTest, SpaceOnASwitchShowsWhatItStored)
{
    ConnectReseller(4);
    // The levels are moved apart first so the brake mode buttons are offered; with equal levels
    // the flash-on-braking button would be greyed.
    SetBrakeLevelsApart();
    ExpectSpaceToggles(GetParam().which.find(*this), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Switches, ResellerKeyboardTest, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.which.name; });

} // namespace
} // namespace varianttest
