// The standard panels' switches changed from the keyboard, with real key presses: each shows what it wrote.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"

#include "tests/panels/KeyboardToggle.h"

namespace paneltest {
namespace {

struct SwitchCase {
    const char* name;
    std::function<wxBitmapToggleButton*(VandorFrameProbe&)> find;
    std::function<bool(DevConfig::DeviceConfiguration&)> stored;
};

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

void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyboardToggleTest : public PanelTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(KeyboardToggleTest, SpaceOnASwitchShowsWhatItStored)
{
    ConnectWithAssignment(2);
    Reconfigure([](DevConfig::DeviceConfiguration& c) {
        c.SetBrightness(0, BRIGHTNESS_TAIL, 20); // levels apart: the modes are offered
        c.SetBrightness(0, BRIGHTNESS_BRAKE, 80);
    });
    frame->Show();
    VandorFrameProbe probe(frame);
    wxBitmapToggleButton* toggle = GetParam().find(probe);
    ASSERT_NE(toggle, nullptr);
    const bool before = toggle->GetValue();
    KeyboardToggle keys;
    EXPECT_TRUE(keys.SpaceShowsNewState(toggle));
    ApplyPosted();
    EXPECT_NE(toggle->GetValue(), before);
    EXPECT_EQ(GetParam().stored(Config()), toggle->GetValue());
}

INSTANTIATE_TEST_SUITE_P(Switches, KeyboardToggleTest, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

} // namespace
} // namespace paneltest
