// What the main window builds for a reseller product: the four panels, their ids, fuse menus and labels, the
// fuse writes and warnings, the help texts, and every setting shown again after a reconnect.
#include "app/wxCustomMenuButton.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/variant/ResellerFixture.h"

#include <wx/sizer.h>

namespace varianttest {
namespace {

class ResellerProductTest : public ResellerTest, public ::testing::WithParamInterface<uint32_t> { };

TEST_P(ResellerProductTest, BuildsTheFourPanelsInOrderWithTheirIdsMenusAndLabels)
{
    // Chosen before Device and Connect, so the ratings below are already in the controller state
    // when the main window reads it on connecting.
    UseProduct(GetParam());
    // Ratings 15, 5, 3 and 1 A on channels 0 to 3 tell which channel labels which panel.
    Device([](vucansim::ControllerState& s) {
        // Values are in mA. Channel 0 (15000) should label light panel one "Fuse: 15 Amps", and
        // channel 3 (1000) should label light panel two with the singular "Fuse: 1 Amp".
        const uint32_t ratings[4] = {15000, 5000, 3000, 1000};
        for (int ch = 0; ch < 4; ++ch)
            s.fuses[ch].ratingMa = ratings[ch];
    });
    Connect();
    ASSERT_TRUE(frame->IsVestorVariant());
    // The frame's getters for its generic panels return null for a reseller product, so this file
    // reaches the four panels through Find only.
    EXPECT_EQ(VandorFrameProbe(frame).GetAuxLightsPanel(), nullptr);
    EXPECT_EQ(VandorFrameProbe(frame).GetBrakePanel(), nullptr);
    EXPECT_EQ(VandorFrameProbe(frame).GetAccessoryPanel(), nullptr);
    EXPECT_EQ(VandorFrameProbe(frame).GetHornPanel(), nullptr);

    struct Expected {
        PanelBase* panel;
        long role;
        const char* name;
        long windowId; // 0: an id of its own
        int selector;
        const char* label;
    };
    // Array order is the expected sizer order: light one, light two, horn, brake. This differs
    // from the channel order (light one, horn, brake, light two).
    const Expected expected[] = {
        {Find<VestorAuxLights1Panel>(), VandorFrame::ID_VESTORAUXLIGHTS1PANEL, "wxID_ANY", 0, 1, "Fuse: 15 Amps"},
        {Find<VestorAuxLights2Panel>(), VandorFrame::ID_VESTORAUXLIGHTS2PANEL, "id", VandorFrame::ID_AUXLIGHTSPANEL, 0,
         "Fuse: 1 Amp"},
        {Find<VestorHornPanel>(), VandorFrame::ID_VESTORHORNPANEL, "id", VandorFrame::ID_HORNPANEL, 1, "Fuse: 5 Amps"},
        {Find<VestorBrakePanel>(), VandorFrame::ID_VESTORBRAKEPANEL, "wxID_ANY", 0, 0, "Fuse: 3 Amps"},
    };
    const wxSizerItemList& items = VandorFrameProbe(frame).GetPanelList()->GetSizer()->GetChildren();
    // Exactly four items keeps index inside expected during the loop.
    ASSERT_EQ(items.size(), 4u);
    int index = 0;
    for (wxSizerItem* item : items) {
        const Expected& e = expected[index++];
        ASSERT_NE(e.panel, nullptr);
        // index has already been incremented, so the message shows the position counted from 1.
        EXPECT_EQ(item->GetWindow(), e.panel) << "position " << index;
        EXPECT_TRUE(item->GetFlag() & wxEXPAND);
        EXPECT_EQ(item->GetBorder(), 5);
        // Masking and comparing with wxALL requires a border on all four sides, not just one of
        // them.
        EXPECT_EQ((item->GetFlag() & wxALL), wxALL);
        EXPECT_EQ(e.panel->GetRoleId(), e.role);
        EXPECT_EQ(e.panel->GetName(), e.name);
        if (e.windowId)
            EXPECT_EQ(e.panel->GetId(), e.windowId);
        else
            EXPECT_NE(e.panel->GetId(), VandorFrame::ID_AUXLIGHTSPANEL);
        EXPECT_EQ(e.panel->GetFuseMenuSelector(), e.selector);
        EXPECT_EQ(e.panel->GetFuseLabel(), e.label);
    }
}

// choice runs 0 to 3, so each panel's channel should receive (choice + 1) * 1000 mA. For example,
// the brake case (channel 2) is third and expects 3000.
TEST_P(ResellerProductTest, AFuseChoiceOnEachPanelWritesItsOwnChannel)
{
    ConnectReseller(GetParam());
    struct Case {
        PanelBase* panel;
        int channel;
    };
    const Case cases[] = {{Find<VestorAuxLights1Panel>(), 0},
                          {Find<VestorHornPanel>(), 1},
                          {Find<VestorBrakePanel>(), 2},
                          {Find<VestorAuxLights2Panel>(), 3}};
    int choice = 0;
    for (const Case& c : cases) {
        // Taken again on each round, because earlier rounds have already rewritten other channels.
        // Any channel except the chosen one must equal this snapshot.
        const auto before = vucansim::Controller::instance().state().fuses;
        ChooseMenuItem(c.panel, PanelBase::ID_FUSE[choice]); // 1, 2, 3, 4 A
        const auto after = vucansim::Controller::instance().state().fuses;
        for (int ch = 0; ch < 4; ++ch) {
            if (ch == c.channel)
                EXPECT_EQ(after[ch].ratingMa, (choice + 1) * 1000u) << "channel " << ch;
            else
                EXPECT_EQ(after[ch].ratingMa, before[ch].ratingMa) << "channel " << ch;
        }
        // Compared with whatever FuseLabel builds for the same number of amps.
        EXPECT_EQ(c.panel->GetFuseLabel(), FuseLabel(choice + 1));
        ++choice;
    }
}

// Every TEST_P of ResellerProductTest runs once for each of the four reseller product ids.
INSTANTIATE_TEST_SUITE_P(Products, ResellerProductTest, ::testing::ValuesIn(kResellerProducts));

TEST_F(ResellerTest, ATrippedFuseShowsTheWarningOfItsCircuit)
{
    ConnectReseller(4);
    const PanelBase* byChannel[4] = {Find<VestorAuxLights1Panel>(), Find<VestorHornPanel>(), Find<VestorBrakePanel>(),
                                     Find<VestorAuxLights2Panel>()};
    const char* lines[4] = {"Channel 1 fused (Aux lights 1).", "Channel 2 fused (Horn).",
                            "Channel 3 fused (Brake Light).", "Channel 4 fused (Aux lights 2)."};
    for (int tripped = 0; tripped < 4; ++tripped) {
        // Clearing the records each round lets CountLogged see only this round's line, which must
        // appear exactly once.
        ClearRecords();
        Device([&](vucansim::ControllerState& s) {
            for (int ch = 0; ch < 4; ++ch)
                s.fuses[ch].state = ch == tripped ? 1 : 0;
        });
        // Runs before the checks so the new fuse states reach the panels.
        Ticks(2);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(byChannel[ch]->IsFuseWarningShown(), ch == tripped) << "tripped " << tripped << ", ch " << ch;
        EXPECT_EQ(CountLogged(lines[tripped]), 1);
    }
}

// One help case: begins must be a prefix of the message, each contains piece must occur somewhere
// in it, and each lacks piece must not occur. The name becomes the test's name.
struct HelpCase {
    const char* name;
    int panel; // 0 light one, 1 light two, 2 horn, 3 brake
    const char* begins;
    std::vector<const char*> contains;
    std::vector<const char*> lacks;
};

// Expected as the exact ending of every panel's help text.
const char kOverrideHelp[] =
    "\nSimple Circuit Over-Ride:\n\nIf enabled this setting will over-ride all circuit features and circuit on / off "
    "settings to provide a simple switched 12V circuit.Use this setting to power an alternative accessory in place "
    "of the dedicated VESTOR accessory.The electronic fuse is the only active setting so you can properly fuse your "
    "alternative accessory.\n\nThis circuit is protected by an electronic fuse with a value determined by the fuse "
    "setting. This behaves like a normal automotive fuse but can be reset by turning ignition off and on.\n";
// Only light panel one's help must hold this whole; light panel two's must not contain "Two-Wire"
// at all.
const char kTwoWireHelp[] =
    "\nTwo-Wire Dimming Mode:\n\nUse this mode for correct dimming opertation of auxiliary LED lights that have only "
    "two wires.  If enabled the 3rd yellow wire will be deactivated and PWM data will instead be transmited through "
    "the red wire.\n";

class ResellerHelpTest : public ResellerTest, public ::testing::WithParamInterface<HelpCase> { };

TEST_P(ResellerHelpTest, HelpIsShownAsWrittenWithTheTimerHeld)
{
    const HelpCase& c = GetParam();
    ConnectReseller(5);
    PanelBase* panels[4] = {Find<VestorAuxLights1Panel>(), Find<VestorAuxLights2Panel>(), Find<VestorHornPanel>(),
                            Find<VestorBrakePanel>()};
    // The info menu item opens the help box, which the fixture records in Boxes instead of showing
    // it.
    ChooseMenuItem(panels[c.panel], PanelBase::ID_INFO);
    ASSERT_EQ(Boxes().size(), 1u);
    const frametest::Box& box = Boxes()[0];
    EXPECT_EQ(box.caption, "Help");
    EXPECT_TRUE(box.style & wxCENTRE);
    EXPECT_FALSE(box.timerRunning) << "a tick could rebuild the panel under its help box";
    // The timer was stopped only while the box was open and must be running again afterwards.
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    // rfind with position 0 finds the string only at the start, so a result of 0 is a prefix test.
    EXPECT_EQ(box.message.rfind(c.begins, 0), 0u) << box.message;
    const std::string ending = kOverrideHelp;
    // Ensures substr below never gets a start position past the end of the message.
    ASSERT_GE(box.message.size(), ending.size());
    EXPECT_EQ(box.message.substr(box.message.size() - ending.size()), ending);
    for (const char* piece : c.contains)
        EXPECT_NE(box.message.find(piece), std::string::npos) << piece;
    for (const char* piece : c.lacks)
        EXPECT_EQ(box.message.find(piece), std::string::npos) << piece;
}

// The name lambda turns each case's name into the test name, for example lightOne.
INSTANTIATE_TEST_SUITE_P(
    Panels, ResellerHelpTest,
    ::testing::Values(
        HelpCase{"lightOne",
                 0,
                 "This circuit provides the following settings for controlling auxiliary LED lights\n\nHigh Beam "
                 "Daytime Brightness Setting\nHigh Beam Nighttime Brightness Setting\nLow Beam Daytime Brightness "
                 "Setting\nLow Beam Nighttime Brightness Setting\n\n\nStrobe when horn active:\n\n",
                 {kTwoWireHelp, "hazards lights are on.\n\nTwo-Wire Dimming Mode:",
                  "transmited through the red "
                  "wire.\n\nSimple Circuit"},
                 {}},
        HelpCase{"lightTwo",
                 1,
                 "This circuit provides the following settings for controlling auxiliary LED lights\n\n",
                 {"within 1 second.\n\nInverse flashing when hazards on:\n\n",
                  "hazards lights are on.\n\nSimple "
                  "Circuit Over-Ride"},
                 {"Two-Wire"}},
        HelpCase{"horn",
                 2,
                 "This circuit provides the following settings for controlling an auxiliary Horn\n\nIf enabled the "
                 "horn circuit will turn on whenever you press your motorcycles original horn button.\n \nSimple "
                 "Circuit Over-Ride:",
                 {},
                 {}},
        HelpCase{"brake",
                 3,
                 "This circuit provides the following settings for controlling an auxiliary brake light\n\nRunning "
                 "Light Brightness Settings\nBrake Light Brightness Settings\n\nNo Flashing: ",
                 {"(default: 20km/h/s).\nIf deceleration is due to active braking",
                  "released. If deceleration is due to engine braking", "(30mph). You can adjust the sensitivity",
                  "in slow moving traffic.\n\nSimple Circuit Over-Ride:"},
                 {}}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

TEST_F(ResellerTest, TheChannelConfigurationEntryIsGoneForAResellerProduct)
{
    ConnectReseller(7);
    EXPECT_EQ(VandorFrameProbe(frame).GetPopupMenu().FindItem(VandorFrame::ID_MENU_CHANNELCONFIGURATION), nullptr);
}

// Covers sliders, option toggles, the two-wire toggle, the horn enable, brake modes and the brake
// over-ride, all changed through the widgets.
TEST_F(ResellerTest, AReconnectShowsEverySettingAgain)
{
    ConnectReseller(4);
    // Every kind of control, changed through the panels.
    Slide(Lights(0).GetLevel(LightSet::HIGH_DAY).slider, 7);
    Slide(Lights(0).GetLevel(LightSet::LOW_NIGHT).slider, 3);
    Toggle(Lights(0).GetOptionToggle(1), true);
    Toggle(Lights(0).GetOptionToggle(3), false);
    Slide(Lights(1).GetLevel(LightSet::LOW_DAY).slider, 4);
    Slide(Lights(1).GetLevel(LightSet::HIGH_NIGHT).slider, 9);
    Toggle(Lights(1).GetOptionToggle(0), true);
    Toggle(Lights(1).GetTwoWireToggle(), false);
    Toggle(Find<VestorHornPanel>()->GetEnableToggle(), true);
    Slide(Find<VestorBrakePanel>()->GetBrakeRow().slider, 8);
    Slide(Find<VestorBrakePanel>()->GetTailRow().slider, 2);
    Toggle(Find<VestorBrakePanel>()->GetModes().Button(4), true);
    Toggle(Find<VestorBrakePanel>()->GetOverrideToggle(), false);
    // Sends the queued changes before unplugging so they are stored in the controller, not only in
    // the widgets.
    ApplyPosted();

    // Unplug, four ticks, plug in and connect again, so every value checked below is read back
    // from the controller.
    vucansim::Simulator::instance().unplug();
    Ticks(4);
    vucansim::Simulator::instance().plugIn();
    Connect();

    LightSet& one = Lights(0);
    EXPECT_EQ(one.GetLevel(LightSet::HIGH_DAY).slider->GetValue(), 7);
    EXPECT_EQ(one.GetLevel(LightSet::HIGH_DAY).value->GetLabel(), "70 %");
    EXPECT_EQ(one.GetLevel(LightSet::LOW_NIGHT).slider->GetValue(), 3);
    EXPECT_TRUE(one.GetOptionToggle(1)->GetValue());
    EXPECT_FALSE(one.GetOptionToggle(3)->GetValue());
    // Light panel one's two-wire toggle was never touched and is expected on. Light panel two's
    // option 1 below was never touched and is expected off.
    EXPECT_TRUE(one.GetTwoWireToggle()->GetValue());
    LightSet& two = Lights(1);
    EXPECT_EQ(two.GetLevel(LightSet::LOW_DAY).slider->GetValue(), 4);
    EXPECT_EQ(two.GetLevel(LightSet::HIGH_NIGHT).value->GetLabel(), "90 %");
    EXPECT_TRUE(two.GetOptionToggle(0)->GetValue());
    EXPECT_FALSE(two.GetOptionToggle(1)->GetValue());
    EXPECT_FALSE(two.GetTwoWireToggle()->GetValue());
    // The two-wire toggle shows the inverse of three-wire mode. Set two's toggle is off and
    // GetThreeWireMode(1) is true; set one's toggle is on and GetThreeWireMode(0) is false.
    EXPECT_TRUE(Config().GetThreeWireMode(1));
    EXPECT_FALSE(Config().GetThreeWireMode(0));
    EXPECT_TRUE(Find<VestorHornPanel>()->GetEnableToggle()->GetValue());
    VestorBrakePanel* brake = Find<VestorBrakePanel>();
    EXPECT_EQ(brake->GetTailRow().slider->GetValue(), 2);
    EXPECT_EQ(brake->GetBrakeRow().slider->GetValue(), 8);
    EXPECT_TRUE(brake->GetModes().Button(4)->GetValue());
    EXPECT_FALSE(brake->GetOverrideToggle()->GetValue());
}

// Every text of a panel's header band, the circuit captions included, lies whole inside the band.
void ExpectWholeInsideTheBand(PanelBase* panel)
{
    wxWindow* band = panel->FindWindow("ID_HEADERPANEL");
    ASSERT_NE(band, nullptr);
    // Child rectangles are relative to the band's client area, so the band's own client size,
    // placed at the origin, is the area they must fit in.
    const wxRect inside(band->GetClientSize());
    for (wxWindow* child : band->GetChildren()) {
        auto* text = dynamic_cast<wxStaticText*>(child);
        // Hidden texts are skipped, as they may keep positions outside the band.
        if (!text || !text->IsShown())
            continue;
        const wxRect rect = text->GetRect();
        EXPECT_TRUE(inside.Contains(rect)) << text->GetLabel() << ": " << rect.y << "+" << rect.height << " in "
                                           << inside.height;
    }
}

TEST_P(ResellerProductTest, HeaderTextsStayWholeWhileABannerShowsAndAfterScrolling)
{
    UseProduct(GetParam());
    Device([](vucansim::ControllerState& s) { s.adcMv[0] = 10500; }); // low battery: a banner
    Connect();
    // The frame is shown and events are yielded so the layout gives the band and texts their real
    // sizes.
    frame->Show();
    Ticks(2);
    // Without a visible banner, the check would not cover the layout shrunk by the banner.
    ASSERT_FALSE(VandorFrameProbe(frame).IsBannerHidden());
    wxTheApp->Yield(true);
    for (PanelBase* panel : {static_cast<PanelBase*>(Find<VestorAuxLights1Panel>()),
                             static_cast<PanelBase*>(Find<VestorAuxLights2Panel>())}) {
        SCOPED_TRACE(panel->GetClassInfo()->GetClassName());
        ExpectWholeInsideTheBand(panel);
    }
    // Scrolls the panel list down by 30 scroll units; the texts must still lie whole inside their
    // bands afterwards.
    VandorFrameProbe(frame).GetPanelList()->Scroll(0, 30);
    wxTheApp->Yield(true);
    for (PanelBase* panel : {static_cast<PanelBase*>(Find<VestorAuxLights1Panel>()),
                             static_cast<PanelBase*>(Find<VestorAuxLights2Panel>())}) {
        SCOPED_TRACE("scrolled");
        ExpectWholeInsideTheBand(panel);
    }
}

TEST_F(ResellerTest, PanelTitlesAreSixteenPointBoldAndWhole)
{
    ConnectReseller(4);
    const std::pair<PanelBase*, const char*> titles[] = {
        {Find<VestorAuxLights1Panel>(), "ID_STATICTEXT2"}, {Find<VestorAuxLights2Panel>(), "ID_STATICTEXT2"},
        {Find<VestorHornPanel>(), "ID_STATICTEXT5"}, {Find<VestorBrakePanel>(), "ID_STATICTEXT3"}};
    for (const auto& [panel, name] : titles) {
        // Each title lies inside its panel's header band, and the window names differ per panel
        // class.
        auto* title = dynamic_cast<wxStaticText*>(panel->FindWindow("ID_HEADERPANEL")->FindWindow(name));
        ASSERT_NE(title, nullptr) << name;
        SCOPED_TRACE(title->GetLabel());
        EXPECT_EQ(title->GetFont().GetPointSize(), 16);
        EXPECT_EQ(title->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        // The title is at least as wide as its text, so the label is not cut off.
        EXPECT_GE(title->GetSize().x, title->GetTextExtent(title->GetLabel()).x);
    }
}

} // namespace
} // namespace varianttest
