// Each change of several commands, cut at every command it sends up to its last settings write: its box says the
// change was not stored (or, for a settings write, reverted) only while none of it may have reached the controller,
// and once the controller is back the windows show what a fresh start against it shows.
#include "tests/dialogs/DialogFixture.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/support/CaseName.h"

#include "panels/Advanced.h"
#include "panels/AuxLightsPanel.h"
#include "panels/OutputMapping.h"
#include "variant/VestorBrakePanel.h"

#include <sstream>
#include <string>
#include <vector>
#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>

namespace dialogtest {
namespace {

const std::string kNotStored = "The connection to the vuCAN was lost. The change was not stored.";
const std::string kChangeIncomplete =
    "The change did not complete. The settings will be read again at the next connection.";
const std::string kReverting = "There was a problem updating settings on the device. Please check your USB "
                               "connection. Reverting to previous valid settings.";
const std::string kFuseWarning = "There was a problem updating fuse settings on the device. Please try again or if "
                                 "the problem persists, contact support.";

/// What the user sees of a window and everything in it, a line per window: kind, name, whether shown and
/// offered, its text and its value.
void Describe(wxWindow* window, std::vector<std::string>& lines)
{
    std::ostringstream line;
    line << wxString(window->GetClassInfo()->GetClassName()).utf8_string() << " "
         << window->GetName().utf8_string() << (window->IsShown() ? " shown" : " hidden")
         << (window->IsEnabled() ? " offered" : " greyed") << " \"" << window->GetLabel().utf8_string() << "\"";
    if (auto* slider = dynamic_cast<wxSlider*>(window))
        line << " at " << slider->GetValue();
    else if (auto* toggle = dynamic_cast<wxToggleButtonBase*>(window))
        line << (toggle->GetValue() ? " on" : " off");
    else if (auto* box = dynamic_cast<wxCheckBox*>(window))
        line << (box->GetValue() ? " ticked" : " clear");
    else if (auto* choice = dynamic_cast<wxItemContainerImmutable*>(window))
        line << " choice " << choice->GetSelection();
    lines.push_back(line.str());
    for (wxWindow* child : window->GetChildren())
        Describe(child, lines);
}

class CutAtEachCommandTest;

/// A change of several commands, as the user makes it.
struct Change {
    const char* name;
    uint32_t product;
    bool threeWire; ///< output 1 wired three-wire
    void (*make)(CutAtEachCommandTest&);
    const std::string& nothingReached; ///< the last box when the change's first report never went out
    void (*before)(CutAtEachCommandTest&) = nullptr; ///< brings the controller to the change's starting point
};

void PrintTo(const Change& c, std::ostream* out)
{
    *out << c.name;
}

class CutAtEachCommandTest : public DialogTest, public ::testing::WithParamInterface<Change> {
public:
    using DialogTest::ChannelConfiguration;
    using DialogTest::ClickRow;
    using DialogTest::ExtraSettings;
    using DialogTest::HandleSettingsPosts;
    using DialogTest::MoveSlider;
    using DialogTest::PressButton;
    using DialogTest::PressRestore;

    /// Sets a switch of the main window as a click would.
    static void Flip(wxToggleButtonBase* toggle, bool on)
    {
        ASSERT_NE(toggle, nullptr);
        toggle->SetValue(on);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, toggle->GetId());
        event.SetEventObject(toggle);
        event.SetInt(on ? 1 : 0);
        toggle->HandleWindowEvent(event);
    }
    /// The 3-Wire Mode switch of the auxiliary lights.
    wxToggleButtonBase* ThreeWireSwitch() const
    {
        AuxLightsPanel* panel = VandorFrameProbe(frame).GetAuxLightsPanel();
        return panel ? panel->GetThreeWireToggle() : nullptr;
    }
    /// The reseller brake panel's "Simple Circuit Over-Ride" switch.
    wxToggleButtonBase* BrakeOverrideSwitch() const
    {
        auto* panel = dynamic_cast<VestorBrakePanel*>(VandorFrameProbe(frame).GetResellerPanel(2));
        return panel ? panel->GetOverrideToggle() : nullptr;
    }
    /// Chooses a rating in the auxiliary lights' fuse menu.
    void ChooseLightsFuse(int choice)
    {
        AuxLightsPanel* panel = VandorFrameProbe(frame).GetAuxLightsPanel();
        ASSERT_NE(panel, nullptr);
        wxCommandEvent event(wxEVT_MENU, static_cast<int>(PanelBase::ID_FUSE[choice]));
        event.SetEventObject(panel);
        panel->HandleWindowEvent(event);
    }
    /// Chooses an alternative in "Channel Configuration" and presses OK.
    void Map(int value)
    {
        ChannelConfiguration([value](OutputMapping& dialog) {
            ClickRow(dialog, value);
            PressButton(dialog, "OK");
        });
    }

protected:
    /// The controller at the factory settings of the case's product, connected afresh, no box seen.
    void Prepare(const Change& c)
    {
        vucansim::Simulator::instance().plugIn();
        UseProduct(c.product);
        if (c.threeWire)
            WireThreeWire(0);
        if (frame->IsConnected())
            frame->DropConnection();
        Connect();
        if (c.before) {
            ClearRecords();
            c.before(*this);
            ASSERT_TRUE(Boxes().empty());
        }
        ClearRecords();
    }

    /// The change, with the settings write it posts.
    void Make(const Change& c)
    {
        c.make(*this);
        HandleSettingsPosts();
    }

    /// Output reports sent so far.
    static size_t Reports() { return vucansim::Simulator::instance().hostReports().size(); }

    /// What the main window and an open "Extra settings" show.
    std::vector<std::string> WhatTheWindowsShow()
    {
        std::vector<std::string> lines;
        lines.push_back(frame->IsConnected() ? "connected" : "not connected");
        Describe(frame, lines);
        if (advancedDialog->IsShown())
            Describe(advancedDialog, lines);
        return lines;
    }

    /// What a program started afresh shows once connected, with "Extra settings" open when asked.
    std::vector<std::string> WhatAFreshStartShows(bool extraSettings)
    {
        delete splash;
        delete frame;
        frametest::app().CreateWindows();
        frame = frametest::app().GetMainFrame();
        splash = frametest::app().GetSplashScreen();
        Connect();
        if (extraSettings)
            ExtraSettings();
        return WhatTheWindowsShow();
    }
};

const Change kChanges[] = {
    {"RestoreOnAThreeWireModel", 3, true,
     [](CutAtEachCommandTest& t) {
         t.ExtraSettings();
         t.PressRestore();
     },
     kNotStored},
    {"RestoreOnAResellerProduct", 4, false,
     [](CutAtEachCommandTest& t) {
         t.ExtraSettings();
         t.PressRestore();
     },
     kNotStored},
    {"MappingOnATwoWireModel", 0, false, [](CutAtEachCommandTest& t) { t.Map(3); }, kNotStored},
    {"MappingOnAThreeWireModel", 3, true, [](CutAtEachCommandTest& t) { t.Map(1); }, kNotStored},
    // Ordinary settings writes of several commands.
    {"BrakeThresholdFrom15To20", 0, false,
     [](CutAtEachCommandTest& t) {
         t.ExtraSettings();
         t.MoveSlider("ID_SLIDER2", 4);
     },
     kReverting},
    {"ThreeWireModeOn", 3, true, [](CutAtEachCommandTest& t) { t.Flip(t.ThreeWireSwitch(), true); }, kReverting},
    {"ThreeWireModeOff", 3, true, [](CutAtEachCommandTest& t) { t.Flip(t.ThreeWireSwitch(), false); }, kReverting,
     [](CutAtEachCommandTest& t) {
         t.Flip(t.ThreeWireSwitch(), true);
         t.HandleSettingsPosts();
     }},
    // Both channels of the lights to 15 A: the fuse warning alone says a write that never went out failed.
    {"LightsFuseTo15Amps", 0, false, [](CutAtEachCommandTest& t) { t.ChooseLightsFuse(7); }, kFuseWarning},
    {"ResellerBrakeOverRide", 4, false, [](CutAtEachCommandTest& t) { t.Flip(t.BrakeOverrideSwitch(), true); },
     kReverting},
};

TEST_P(CutAtEachCommandTest, SaysWhetherAnythingMayHaveReachedTheControllerAndShowsWhatItHoldsOnceBack)
{
    const Change& c = GetParam();
    Prepare(c);
    const size_t start = Reports();
    Make(c);
    ASSERT_TRUE(Boxes().empty()) << "uncut, the change goes through";
    const size_t commands = Reports() - start;
    ASSERT_GE(commands, 2u);

    for (size_t cut = 1; cut <= commands; ++cut) {
        SCOPED_TRACE("cut at report " + std::to_string(cut) + " of " + std::to_string(commands));
        Prepare(c);
        vucansim::Simulator::instance().unplugAtWrite(static_cast<int>(cut));
        Make(c);
        ASSERT_FALSE(Boxes().empty());
        for (size_t i = 0; i + 1 < Boxes().size(); ++i)
            EXPECT_EQ(Boxes()[i].message, kFuseWarning);
        EXPECT_EQ(Boxes().back().message, cut == 1 ? c.nothingReached : kChangeIncomplete);
        Tick(); // the cable is out
        EXPECT_FALSE(frame->IsConnected());
        EXPECT_FALSE(VandorFrameProbe(frame).IsPollingPaused());

        vucansim::Simulator::instance().plugIn();
        Connect();
        const std::vector<std::string> shown = WhatTheWindowsShow();
        EXPECT_EQ(shown, WhatAFreshStartShows(advancedDialog->IsShown()));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, CutAtEachCommandTest, ::testing::ValuesIn(kChanges), testsupport::CaseName());

} // namespace
} // namespace dialogtest
