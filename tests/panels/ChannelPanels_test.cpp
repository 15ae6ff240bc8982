// The main window's panel set per output assignment, fuse labels read from the controller, fuse writes with
// their exact frames, default ratings, and the fuse warnings that follow the fuse states.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"

#include "app/wxCustomMenuButton.h"
#include "link/CommandCodes.h"
#include "tests/sim/controller/Controller.h"
#include "util/IOException.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>

namespace paneltest {
namespace {

using Bytes = std::vector<uint8_t>;

using qorcode::cmd::kFuseParameters;
using qorcode::cmd::kResetFuses;

// The panels in the scrolled list, in list order.
std::vector<PanelBase*> ListedPanels(VandorFrame* frame)
{
    // A window in the sizer that is not a panel comes back null from dynamic_cast, which the tests
    // either assert against or map to 0.
    std::vector<PanelBase*> panels;
    for (wxSizerItem* item : VandorFrameProbe(frame).GetPanelList()->GetSizer()->GetChildren())
        panels.push_back(dynamic_cast<PanelBase*>(item->GetWindow()));
    return panels;
}

// The role ids are made at start-up in another unit, so the cases name them and look them up when they run.
enum Role : long { kLights, kBrake, kAccessory, kHorn };

// Maps a Role to the frame's id for it; any value other than the first three, kHorn included,
// gives the horn id.
long RoleId(long role)
{
    switch (role) {
    case kLights:
        return VandorFrame::ID_AUXLIGHTSPANEL;
    case kBrake:
        return VandorFrame::ID_BRAKEPANEL;
    case kAccessory:
        return VandorFrame::ID_ACCESSORYPANEL;
    default:
        return VandorFrame::ID_HORNPANEL;
    }
}

// One output assignment and the panels it must build, all vectors in list order.
struct LayoutCase {
    int assignment;
    std::vector<long> roles;      // list order
    std::vector<int> selectors;   // fuse-menu selectors in list order
    std::vector<int> labelAmps;   // rating of the channel each panel is labelled from, list order
};

class PanelSetTest : public PanelTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PanelSetTest, BuildsThePanelsOfTheAssignmentWithTheirChannelsRatings)
{
    // The labels trace each panel's channel. Under assignment 1 the lights read channel 2 (3 A),
    // the accessory channel 1 (20 A) and the horn channel 0 (15 A); assignment 3 swaps channels 0
    // and 1 between lights and horn compared with assignment 2.
    const LayoutCase& c = GetParam();
    // Every channel its own rating, so the label tells which channel a panel was labelled from.
    Device([](vucansim::ControllerState& s) {
        const uint32_t ratings[4] = {15000, 20000, 3000, 4999};
        for (int ch = 0; ch < 4; ++ch)
            s.fuses[ch].ratingMa = ratings[ch];
    });
    // Ratings are set in the simulated controller before connecting, so the frame reads them while
    // it builds the panels.
    ConnectWithAssignment(c.assignment);

    const std::vector<PanelBase*> panels = ListedPanels(frame);
    ASSERT_EQ(panels.size(), c.roles.size());
    for (size_t i = 0; i < panels.size(); ++i) {
        ASSERT_NE(panels[i], nullptr);
        // Role, selector and label are checked by index, so the order of the list matters as well
        // as its content.
        EXPECT_EQ(panels[i]->GetRoleId(), RoleId(c.roles[i])) << "panel " << i;
        EXPECT_EQ(panels[i]->GetFuseMenuSelector(), c.selectors[i]) << "panel " << i;
        EXPECT_EQ(panels[i]->GetFuseLabel(), FuseLabel(c.labelAmps[i])) << "panel " << i;
        EXPECT_FALSE(panels[i]->IsFuseWarningShown());
    }
    // Assignment 1 builds no brake panel and assignment 0 no horn panel.
    EXPECT_EQ(VandorFrameProbe(frame).GetBrakePanel() != nullptr, c.assignment != 1);
    EXPECT_EQ(VandorFrameProbe(frame).GetHornPanel() != nullptr, c.assignment != 0);
}


// Channel ratings 15, 20, 3, 4 A (4999 mA reads as 4).
INSTANTIATE_TEST_SUITE_P(Assignments, PanelSetTest,
                         ::testing::Values(LayoutCase{0, {kLights, kBrake, kAccessory}, {1, 0, 0}, {15, 3, 4}},
                                           LayoutCase{1, {kLights, kAccessory, kHorn}, {0, 1, 1}, {3, 20, 15}},
                                           LayoutCase{2, {kLights, kBrake, kAccessory, kHorn}, {1, 0, 0, 1},
                                                      {20, 3, 4, 15}},
                                           LayoutCase{3, {kLights, kBrake, kAccessory, kHorn}, {1, 0, 0, 1},
                                                      {15, 3, 4, 20}}));

// A rating in milliamps and the label it must give.
struct RatingCase {
    uint32_t milliamps;
    const char* label;
};

class FuseLabelTest : public PanelTest, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(FuseLabelTest, LabelsTheRatingReadFromTheController)
{
    // Only channel 0 is set, and under assignment 0 that channel labels the lights panel.
    Device([](vucansim::ControllerState& s) { s.fuses[0].ratingMa = GetParam().milliamps; });
    ConnectWithAssignment(0);
    EXPECT_EQ(VandorFrameProbe(frame).GetAuxLightsPanel()->GetFuseLabel(), GetParam().label);
}

// 8000 and 8999 both label as 7.5 Amps, while 7500, 0 and 12000 fall back to 2 Amps; 1000 takes
// the singular Amp, and 25999 reads as 25.
INSTANTIATE_TEST_SUITE_P(Ratings, FuseLabelTest,
                         ::testing::Values(RatingCase{1000, "Fuse: 1 Amp"}, RatingCase{8000, "Fuse: 7.5 Amps"},
                                           RatingCase{8999, "Fuse: 7.5 Amps"}, RatingCase{7500, "Fuse: 2 Amps"},
                                           RatingCase{0, "Fuse: 2 Amps"}, RatingCase{12000, "Fuse: 2 Amps"},
                                           RatingCase{25999, "Fuse: 25 Amps"}, RatingCase{20000, "Fuse: 20 Amps"}));

TEST_F(PanelTest, AFuseReadThatFailsShowsTheRatingLastKnownAndTheFallbackOnlyWhereNoneIs)
{
    // One way for a fuse read to fail, and the label the lights panel must then show.
    struct Case {
        const char* name;
        bool atTheConnection; // the connection's own build fails to read, else a later one
        const char* lightsLabel;
    };
    // In this order: the rating known in the first row's connection must not stand for the second's.
    const Case cases[] = {
        {"later: the rating read at the connection", false, "Fuse: 10 Amps"},
        {"at the connection: nothing read yet", true, "Fuse: 2 Amps"},
    };
    // Each case starts from a dropped connection, so a rating learned in one case cannot stand in
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->DropConnection();
        Device([](vucansim::ControllerState& s) {
            for (auto& fuse : s.fuses)
                fuse.ratingMa = 10000;
        });
        // Both tries of channel 0's read get the error reply; the other channels answer.
        const auto failChannelZero = [] {
            vucansim::Controller::instance().inject(vucansim::CommandInjection::errorReply(kFuseParameters, 5, 1, 2));
        };
        // Injected before connecting, the error hits the read that the connection makes itself, so
        // no rating is known yet.
        if (c.atTheConnection)
            failChannelZero();
        ConnectWithAssignment(0);
        // Records are cleared after connecting so that the error count covers only the rebuild.
        ClearRecords();
        if (!c.atTheConnection) {
            failChannelZero();
            // Rebuilding the panels reads the fuses again; the failed read leaves the 10 A already
            // known from the connection.
            frame->BuildChannelPanels();
            EXPECT_EQ(VandorFrameProbe(frame).GetAuxLightsPanel()->GetFuseLabel().utf8_string(), c.lightsLabel);
            int errors = 0;
            for (const std::string& line : Logged())
                errors += line.rfind("Error: ", 0) == 0 ? 1 : 0;
            EXPECT_GE(errors, 1) << "the failed read is logged";
        }
        // The other panels read their own channels, which answered, so they show 10 A in both
        // cases.
        EXPECT_EQ(VandorFrameProbe(frame).GetAuxLightsPanel()->GetFuseLabel().utf8_string(), c.lightsLabel);
        EXPECT_EQ(VandorFrameProbe(frame).GetBrakePanel()->GetFuseLabel().utf8_string(), "Fuse: 10 Amps");
        EXPECT_EQ(VandorFrameProbe(frame).GetAccessoryPanel()->GetFuseLabel().utf8_string(), "Fuse: 10 Amps");
    }
}

TEST_F(PanelTest, SevenAndAHalfAmpsOnTheLightsWritesBothChannelsFrameByFrame)
{
    ConnectWithAssignment(0);
    MarkFrames();
    // Under assignment 0 the lights own channels 0 and 1, so rating 8 sends the same four commands
    // to both; the byte after the code names the channel, and the checksum differs by that bit.
    frame->SetChannelFuse(VandorFrame::ID_AUXLIGHTSPANEL, 8);
    // Frame: 'S', length (payload + 4), code, payload, XOR of all before. 5 x 8 = 40 (0x28); 800000 x 8 =
    // 6400000 = 0x0061A800.
    EXPECT_EQ(FramesSinceMark(0xA0),
              (std::vector<Bytes>{{0x53, 0x05, 0xA0, 0x00, 0xF6}, {0x53, 0x05, 0xA0, 0x01, 0xF7}}));
    EXPECT_EQ(FramesSinceMark(0xA1),
              (std::vector<Bytes>{{0x53, 0x06, 0xA1, 0x00, 0x28, 0xDC}, {0x53, 0x06, 0xA1, 0x01, 0x28, 0xDD}}));
    EXPECT_EQ(FramesSinceMark(0xA2),
              (std::vector<Bytes>{{0x53, 0x06, 0xA2, 0x00, 0x08, 0xFF}, {0x53, 0x06, 0xA2, 0x01, 0x08, 0xFE}}));
    EXPECT_EQ(FramesSinceMark(0xA3), (std::vector<Bytes>{{0x53, 0x09, 0xA3, 0x00, 0x00, 0xA8, 0x61, 0x00, 0x30},
                                                          {0x53, 0x09, 0xA3, 0x01, 0x00, 0xA8, 0x61, 0x00, 0x31}}));
    // maxCurrent is 5 x 8 and the threshold 800000 x 8 on both lights channels, and channels 2 and
    // 3 see no reset.
    const auto state = vucansim::Controller::instance().state();
    for (int ch : {0, 1}) {
        EXPECT_EQ(state.fuses[ch].maxCurrent, 40u);
        EXPECT_EQ(state.fuses[ch].ratingMa, 8000u);
        EXPECT_EQ(state.fuses[ch].upperThreshold, 6400000u);
    }
    EXPECT_EQ(state.fuses[2].resets + state.fuses[3].resets, 0u);
}

TEST_F(PanelTest, RolesWithoutChannelsAndAnUnconnectedWindowWriteNothing)
{
    ConnectWithAssignment(0);
    // Earlier resets are counted first so that only requests from the calls below are compared.
    const unsigned before = Requests(kResetFuses);
    frame->SetChannelFuse(VandorFrame::ID_HORNPANEL, 10);            // no horn under assignment 0
    frame->SetChannelFuse(VandorFrame::ID_VESTORAUXLIGHTS1PANEL, 10); // reseller role, standard product
    frame->SetChannelFuse(VandorFrame::ID_BRAKEPANEL, 0);            // no rating
    EXPECT_EQ(Requests(kResetFuses), before);

    vucansim::Simulator::instance().unplug();
    Ticks(4);
    // Once unplugged the window is not connected, and a fuse write must then send nothing and show
    // no box.
    ASSERT_FALSE(frame->IsConnected());
    ClearRecords();
    frame->SetChannelFuse(VandorFrame::ID_BRAKEPANEL, 4);
    EXPECT_EQ(Requests(kResetFuses), before);
    EXPECT_TRUE(Boxes().empty());
}

// Every window below a panel, the panel included.
void CollectWindows(wxWindow* window, std::vector<wxWindow*>& all)
{
    // Depth first, each window before its children.
    all.push_back(window);
    for (wxWindow* child : window->GetChildren())
        CollectWindows(child, all);
}

class DisconnectedPanelsTest : public PanelTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(DisconnectedPanelsTest, PanelsTakeNoChangeWhileNotConnectedAndAreBuiltAnewOnReconnection)
{
    // Product 0 and the reseller product 4 must both disable every window on unplug and enable the
    // panels again on reconnection.
    UseProduct(GetParam());
    Connect();
    const std::vector<PanelBase*> connected = ListedPanels(frame);
    ASSERT_FALSE(connected.empty());
    for (PanelBase* panel : connected)
        EXPECT_TRUE(panel->IsEnabled());

    vucansim::Simulator::instance().unplug();
    Tick();
    ASSERT_FALSE(frame->IsConnected());
    // The list still holds the panels while disconnected, and each window below them, fuse button
    // included, must be disabled.
    for (PanelBase* panel : ListedPanels(frame)) {
        std::vector<wxWindow*> all;
        CollectWindows(panel, all);
        for (wxWindow* window : all)
            EXPECT_FALSE(window->IsEnabled()) << window->GetName();
        EXPECT_FALSE(panel->GetFuseButton()->IsEnabled());
    }

    vucansim::Simulator::instance().plugIn();
    Tick();
    ASSERT_TRUE(frame->IsConnected());
    // The list is read again after reconnecting, since the panels are built anew.
    for (PanelBase* panel : ListedPanels(frame)) {
        EXPECT_TRUE(panel->IsEnabled());
        EXPECT_TRUE(panel->GetFuseButton()->IsEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Products, DisconnectedPanelsTest, ::testing::Values(0u, 4u));

TEST_F(PanelTest, AChannelsRatingAfterAFuseChoiceSurvivesAReconnect)
{
    // Assignment 2 puts the horn on channel 0, so the fuse choice lands on channel 0's rating.
    ConnectWithAssignment(2);
    ChooseMenuItem(VandorFrameProbe(frame).GetHornPanel(), PanelBase::ID_FUSE[8]); // 20 A
    EXPECT_EQ(vucansim::Controller::instance().state().fuses[0].ratingMa, 20000u);
    vucansim::Simulator::instance().unplug();
    Ticks(4);
    vucansim::Simulator::instance().plugIn();
    // The label after reconnecting comes from the controller's stored 20000 mA, not from the panel
    // shown before.
    Connect();
    EXPECT_EQ(VandorFrameProbe(frame).GetHornPanel()->GetFuseLabel(), "Fuse: 20 Amps");
}

struct DefaultsCase {
    int assignment;
    std::vector<int> writeOrder;     // channels in the order their first command went out
    std::vector<uint32_t> ratingsMa; // channel 0 to 3 afterwards; 0: not written
};

class DefaultFusesTest : public PanelTest, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(DefaultFusesTest, WritesEachFunctionsDefaultThenLabels)
{
    const DefaultsCase& c = GetParam();
    ConnectWithAssignment(c.assignment);
    MarkFrames();
    // Byte 3 of each frame with code 0xA0 is the channel, so the list gives the order in which
    // channels were first written.
    frame->ApplyDefaultFuses();
    std::vector<int> order;
    for (const Bytes& f : FramesSinceMark(0xA0))
        order.push_back(f[3]);
    EXPECT_EQ(order, c.writeOrder);
    const auto state = vucansim::Controller::instance().state();
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(state.fuses[ch].ratingMa, c.ratingsMa[ch]) << "channel " << ch;
    for (PanelBase* panel : ListedPanels(frame)) {
        // Each panel's label is its first channel's new rating.
        unsigned amps = 0;
        const long role = panel->GetRoleId();
        // Picks the channel a role is labelled from: lights use 2 under assignment 1, 1 under 2
        // and 0 otherwise; the horn uses 1 only under 3; the brake is always 2; the accessory uses
        // 1 under assignment 1 and 3 otherwise.
        const int channel = role == RoleId(kLights) ? (c.assignment == 1 ? 2 : c.assignment == 2 ? 1 : 0)
                            : role == RoleId(kHorn) ? (c.assignment == 3 ? 1 : 0)
                            : role == RoleId(kBrake) ? 2
                                             : (c.assignment == 1 ? 1 : 3);
        // Whole amps, so 20000 mA gives 20.
        amps = state.fuses[channel].ratingMa / 1000;
        EXPECT_EQ(panel->GetFuseLabel(), FuseLabel(amps));
    }
}

// Under assignment 0 each lights channel gets 5 A; under 2 and 3 the horn gets 20 A and the lights
// 10 A; remaining channels get 4 A. Only assignment 3 writes channel 1 before channel 0.
INSTANTIATE_TEST_SUITE_P(Assignments, DefaultFusesTest,
                         ::testing::Values(DefaultsCase{0, {0, 1, 2, 3}, {5000, 5000, 4000, 4000}},
                                           DefaultsCase{1, {0, 1, 2, 3}, {20000, 4000, 4000, 4000}},
                                           DefaultsCase{2, {0, 1, 2, 3}, {20000, 10000, 4000, 4000}},
                                           DefaultsCase{3, {1, 0, 2, 3}, {10000, 20000, 4000, 4000}}));

TEST_F(PanelTest, AFuseWarningShowsWhileTrippedAndLogsEachTrip)
{
    ConnectWithAssignment(0);
    ClearRecords();
    // Channel 1 belongs to the lights under assignment 0; over three ticks while it stays tripped,
    // the trip is logged once.
    Device([](vucansim::ControllerState& s) { s.fuses[1].state = 1; });
    Ticks(3);
    EXPECT_TRUE(VandorFrameProbe(frame).GetAuxLightsPanel()->IsFuseWarningShown());
    EXPECT_FALSE(VandorFrameProbe(frame).GetBrakePanel()->IsFuseWarningShown());
    EXPECT_EQ(CountLogged("Channel 1 and/or 2 fused (Aux lights)."), 1);

    // Clearing the trip and tripping again logs a second line, so each new trip is logged once.
    Device([](vucansim::ControllerState& s) { s.fuses[1].state = 0; });
    Tick();
    EXPECT_FALSE(VandorFrameProbe(frame).GetAuxLightsPanel()->IsFuseWarningShown());
    Device([](vucansim::ControllerState& s) { s.fuses[1].state = 1; });
    Tick();
    EXPECT_EQ(CountLogged("Channel 1 and/or 2 fused (Aux lights)."), 2);
}

// A tripped channel under one assignment, the role whose panel must warn, and the log line
// expected.
struct TripCase {
    int assignment;
    int channel;
    long role;
    const char* record;
};

class FuseTripTest : public PanelTest, public ::testing::WithParamInterface<TripCase> {};

TEST_P(FuseTripTest, WarnsOnThePanelOfTheTrippedChannel)
{
    const TripCase& c = GetParam();
    ConnectWithAssignment(c.assignment);
    ClearRecords();
    // State 2 is used here and state 1 in the test above; both raise the warning.
    Device([&](vucansim::ControllerState& s) { s.fuses[c.channel].state = 2; });
    Tick();
    for (PanelBase* panel : ListedPanels(frame))
        EXPECT_EQ(panel->IsFuseWarningShown(), panel->GetRoleId() == RoleId(c.role));
    EXPECT_TRUE(WasLogged(c.record));
}

// Log lines count channels from 1, so channel index 2 appears as Channel 3, and the role name is
// the one each assignment uses.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FuseTripTest,
    ::testing::Values(TripCase{0, 2, kBrake, "Channel 3 fused (Brake)."},
                      TripCase{0, 3, kAccessory, "Channel 4 fused (Accessory)."},
                      TripCase{1, 0, kHorn, "Channel 1 fused (Horn)."},
                      TripCase{1, 1, kAccessory, "Channel 2 fused (Accessory)."},
                      TripCase{1, 3, kLights, "Channel 3 and/or 4 fused (Aux lights)."},
                      TripCase{2, 1, kLights, "Channel 2 fused (Aux lights)."},
                      TripCase{2, 2, kBrake, "Channel 3 fused (Brakelight)."},
                      TripCase{3, 1, kHorn, "Channel 2 fused (Horn)."},
                      TripCase{3, 0, kLights, "Channel 1 fused (Aux lights)."}));

TEST_F(PanelTest, RefreshBrakeModeHintFollowsTheSpeedThreshold)
{
    ConnectWithAssignment(0);
    Reconfigure([](DevConfig::DeviceConfiguration& c) {
        c.SetBrightness(0, BRIGHTNESS_TAIL, 20);
        c.SetBrightness(0, BRIGHTNESS_BRAKE, 80);
        c.SetBrakeFlashingMode(BRAKE_FLASH_ON_BRAKING);
    });
    // Set straight in the model without a rebuild, so only RefreshBrakeModeHint can bring 25 into
    // the hint.
    Config().SetBrakeFlashSpeedThreshold(25);
    frame->RefreshBrakeModeHint();
    EXPECT_EQ(VandorFrameProbe(frame).GetBrakePanel()->GetHint()->GetLabel(), "Brake light will only flash above 25 km/h");

    // Without a brake panel there is nothing to refresh.
    Reconfigure([](DevConfig::DeviceConfiguration& c) { c.SetOutputAssignment(ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS); });
    ASSERT_EQ(VandorFrameProbe(frame).GetBrakePanel(), nullptr);
    frame->RefreshBrakeModeHint();
}

} // namespace
} // namespace paneltest

namespace paneltest {
namespace {

TEST_F(PanelTest, ARefusedDefaultRatingStopsTheRestAndKeepsTheLabels)
{
    // Every channel starts at 3 A, so any other rating shows that a write got through.
    Device([](vucansim::ControllerState& s) {
        for (auto& fuse : s.fuses)
            fuse.ratingMa = 3000;
    });
    ConnectWithAssignment(0);
    ClearRecords();
    // Channel 1's reset is refused, first try and resend: channels 2 and 3 are not written.
    vucansim::Controller::instance().inject(vucansim::CommandInjection::errorReply(kResetFuses, 5, 2, 2));
    // The defaults stop at the refused channel, and the error leaves the call as an IOException.
    EXPECT_THROW(frame->ApplyDefaultFuses(), zelutil::IOException);
    const auto state = vucansim::Controller::instance().state();
    // Channel 0 took its 5 A default before the refusal; channels 1 to 3 keep 3 A.
    EXPECT_EQ(state.fuses[0].ratingMa, 5000u);
    EXPECT_EQ(state.fuses[1].ratingMa, 3000u);
    EXPECT_EQ(state.fuses[2].ratingMa, 3000u);
    EXPECT_EQ(state.fuses[3].ratingMa, 3000u);
    // The labels are not rebuilt after the failure, so every panel still reads 3 A, including the
    // lights panel, whose channel 0 now holds 5000 mA.
    for (PanelBase* panel : ListedPanels(frame))
        EXPECT_EQ(panel->GetFuseLabel(), "Fuse: 3 Amps");
    EXPECT_TRUE(WasLogged("Error: Unable to set fuse settings for channel 1"));
    // One message box reports the failure alongside the log line.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(PanelTest, AResellerProductGetsItsLookAndDefaultsAndItsOwnPanels)
{
    UseProduct(4);
    Connect();
    // The reseller's own four panels, none of the standard ones.
    std::vector<long> roles;
    // A null entry maps to 0, so a window that is not a panel shows up as a mismatch rather than a
    // crash.
    for (PanelBase* panel : ListedPanels(frame))
        roles.push_back(panel ? panel->GetRoleId() : 0);
    EXPECT_EQ(roles, (std::vector<long>{VandorFrame::ID_VESTORAUXLIGHTS1PANEL, VandorFrame::ID_VESTORAUXLIGHTS2PANEL,
                                        VandorFrame::ID_VESTORHORNPANEL, VandorFrame::ID_VESTORBRAKEPANEL}));
    // The reseller header replaces the standard one, and the popup menu lacks the channel
    // configuration item.
    EXPECT_TRUE(VandorFrameProbe(frame).GetResellerHeader()->IsShown());
    EXPECT_FALSE(VandorFrameProbe(frame).GetStandardHeader()->IsShown());
    EXPECT_EQ(VandorFrameProbe(frame).GetPopupMenu().FindItem(VandorFrame::ID_MENU_CHANNELCONFIGURATION), nullptr);
    // The standard roles have no channels on a reseller product.
    const unsigned before = Requests(kResetFuses);
    // A standard role maps to no channel on this product, so nothing is sent.
    frame->SetChannelFuse(VandorFrame::ID_AUXLIGHTSPANEL, 10);
    EXPECT_EQ(Requests(kResetFuses), before);

    MarkFrames();
    frame->ApplyDefaultFuses();
    std::vector<int> order;
    for (const Bytes& f : FramesSinceMark(0xA0))
        order.push_back(f[3]);
    // The reseller defaults go out in channel order 0, 3, 1, 2.
    EXPECT_EQ(order, (std::vector<int>{0, 3, 1, 2}));
    const auto state = vucansim::Controller::instance().state();
    // 10 A on channel 0 gives 5 x 10 = 50 and 800000 x 10 = 8000000; channel 1's 125 and 20000000
    // follow the same rule at 25 A.
    EXPECT_EQ(state.fuses[0].maxCurrent, 50u);
    EXPECT_EQ(state.fuses[0].ratingMa, 10000u);
    EXPECT_EQ(state.fuses[0].upperThreshold, 8000000u);
    EXPECT_EQ(state.fuses[3].ratingMa, 4000u);
    EXPECT_EQ(state.fuses[1].maxCurrent, 125u);
    EXPECT_EQ(state.fuses[1].upperThreshold, 20000000u);
    EXPECT_EQ(state.fuses[2].ratingMa, 2000u);
    // A tripped fuse without a panel to show it.
    Device([](vucansim::ControllerState& s) { s.fuses[1].state = 1; });
    Tick();
    frame->RefreshBrakeModeHint();
}

} // namespace
} // namespace paneltest
