// The reseller panels' switches changed from the keyboard, with real key presses: each shows what it wrote.
#include "tests/variant/ResellerFixture.h"

namespace varianttest {
namespace {

class ResellerKeyboardTest;

struct SwitchCase {
    const char* name;
    std::function<wxBitmapToggleButton*(ResellerKeyboardTest&)> find;
    std::function<bool(DevConfig::DeviceConfiguration&)> stored;
};

void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResellerKeyboardTest : public ResellerTest, public ::testing::WithParamInterface<SwitchCase> {
public:
    LightSet& Set(int set) { return Lights(set); }
    VestorBrakePanel& Brake() { return *Find<VestorBrakePanel>(); }
    VestorHornPanel& Horn() { return *Find<VestorHornPanel>(); }
};

const SwitchCase kSwitches[] = {
    {"LightOneStrobeWithHorn", [](ResellerKeyboardTest& t) { return t.Set(0).GetOptionToggle(1); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetStrobeWithHorn(0); }},
    {"LightTwoTwoWireDimming", [](ResellerKeyboardTest& t) { return t.Set(1).GetTwoWireToggle(); },
     [](DevConfig::DeviceConfiguration& c) { return !c.GetThreeWireMode(1); }},
    {"LightOneOverride", [](ResellerKeyboardTest& t) { return t.Set(0).GetOverrideToggle(); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetCircuitOverride(0); }},
    {"BrakeOverride", [](ResellerKeyboardTest& t) { return t.Brake().GetOverrideToggle(); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetCircuitOverride(2); }},
    {"BrakeModeFlashOnBraking", [](ResellerKeyboardTest& t) { return t.Brake().GetModes().Button(1); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetBrakeFlashingMode() == 1; }},
    {"HornEnabled", [](ResellerKeyboardTest& t) { return t.Horn().GetEnableToggle(); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetHornEnabled(); }},
    {"HornOverride", [](ResellerKeyboardTest& t) { return t.Horn().GetOverrideToggle(); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetCircuitOverride(1); }},
};

TEST_P(ResellerKeyboardTest, SpaceOnASwitchShowsWhatItStored)
{
    ConnectReseller(4);
    SetBrakeLevelsApart();
    ExpectSpaceToggles(GetParam().find(*this), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Switches, ResellerKeyboardTest, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

} // namespace
} // namespace varianttest
