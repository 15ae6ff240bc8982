// The standard panels' switches changed from the keyboard, with real key presses: each shows what it wrote.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"

namespace paneltest {
namespace {

// One row of the parameter table: the name gtest prints and uses as the test suffix, a lookup that
// finds the switch in the built frame, and a reader of the value the configuration holds for that
// switch after the key press.
struct SwitchCase {
    const char* name;
    std::function<wxBitmapToggleButton*(VandorFrameProbe&)> find;
    std::function<bool(DevConfig::DeviceConfiguration&)> stored;
};

// Each row pairs a switch with the getter it writes to. The brake row counts as on only while the
// stored flashing mode equals 1, the index of the button it presses.
const SwitchCase kSwitches[] = {
    {"OffWithTurnSignal", [](VandorFrameProbe& p) { return p.GetAuxLightsPanel()->GetOptionToggle(0); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetOffWithTurnSignal(0); }},
    {"InverseHazardFlashing", [](VandorFrameProbe& p) { return p.GetAuxLightsPanel()->GetOptionToggle(3); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetInverseHazardFlashing(0); }},
    {"AccessoryEnabled", [](VandorFrameProbe& p) { return p.GetAccessoryPanel()->GetEnableToggle(); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetAccessoryEnabled(); }},
    {"HornEnabled", [](VandorFrameProbe& p) { return p.GetHornPanel()->GetEnableToggle(); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetHornEnabled(); }},
    {"BrakeModeFlashOnBraking", [](VandorFrameProbe& p) { return p.GetBrakePanel()->GetModes().Button(1); },
     [](DevConfig::DeviceConfiguration& c) { return c.GetBrakeFlashingMode() == 1; }},
};

// Prints the name alone, so gtest does not dump the row's function objects as raw bytes in failure
// output.
void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyboardToggleTest : public PanelTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(KeyboardToggleTest, SpaceOnASwitchShowsWhatItStored)
{
    // Levels are set apart before the probe is made, because the brake modes are only offered
    // then, and SetBrakeLevelsApart builds the panels again before find looks up the switch.
    ConnectWithAssignment(2);
    SetBrakeLevelsApart();
    VandorFrameProbe probe(frame);
    ExpectSpaceToggles(GetParam().find(probe), GetParam().stored);
}

// The last argument names each instance after its row, such as
// Switches/KeyboardToggleTest.SpaceOnASwitchShowsWhatItStored/HornEnabled.
INSTANTIATE_TEST_SUITE_P(Switches, KeyboardToggleTest, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

} // namespace
} // namespace paneltest
