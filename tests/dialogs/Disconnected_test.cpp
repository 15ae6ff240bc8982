// The settings dialogs while no controller is connected: not offered, greyed when open, the controller's values
// again once it is back, and a connection lost in the middle of a change ends in a box that says it was not stored
// only when none of it may have reached the controller.
#include "tests/dialogs/DialogFixture.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/support/CaseName.h"

#include "app/config/DeviceConfiguration.h"
#include "link/CommandCodes.h"
#include "panels/Advanced.h"
#include "panels/AuxLightsPanel.h"
#include "panels/OutputMapping.h"
#include "tests/sim/controller/CommandInjection.h"

#include <functional>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace dialogtest {
namespace {

const char* const kNotStored = "The connection to the vuCAN was lost. The change was not stored.";
const char* const kChangeIncomplete =
    "The change did not complete. The settings will be read again at the next connection.";

// Every window below a window, itself included.
void CollectWindows(wxWindow* window, std::vector<wxWindow*>& all)
{
    all.push_back(window);
    for (wxWindow* child : window->GetChildren())
        CollectWindows(child, all);
}

class DisconnectedDialogsTest : public DialogTest {
public:
    // What the cases do in the dialogs.
    using DialogTest::ChannelConfiguration;
    using DialogTest::ExtraSettings;
    using DialogTest::ClickRow;
    using DialogTest::PressButton;
    using DialogTest::PressRestore;
    using DialogTest::MoveSlider;
    using DialogTest::HandleSettingsPosts;
    using DialogTest::Reconnect;
    using DialogTest::frame;

protected:
    std::shared_ptr<DevConfig::DeviceConfiguration> Model() { return frame->connectedDevice.GetCurrentConfiguration(); }

    void Unplug()
    {
        vucansim::Simulator::instance().unplug();
        Tick();
        ASSERT_FALSE(frame->IsConnected());
    }
    void PlugBack()
    {
        vucansim::Simulator::instance().plugIn();
        for (int i = 0; i < 5 && !frame->IsConnected(); ++i)
            Tick();
        ASSERT_TRUE(frame->IsConnected()) << "the controller did not connect again";
    }

    /// Whether a menu entry is there to be chosen.
    bool Offered(long id)
    {
        wxMenuItem* item = VandorFrameProbe(frame).GetPopupMenu().FindItem(id);
        return item && item->IsEnabled();
    }

    /// The extra-settings windows that change something: all but the OK button's strip.
    std::vector<wxWindow*> SettingControls()
    {
        std::vector<wxWindow*> all;
        wxWindow* content = wxWindow::FindWindowByName(wxT("ID_PANEL1"), advancedDialog);
        wxWindow* strip = wxWindow::FindWindowByName(wxT("ID_PANEL2"), advancedDialog);
        for (wxWindow* child : content->GetChildren())
            if (child != strip)
                CollectWindows(child, all);
        return all;
    }
    /// A text of the Diagnostics dialog by its name.
    wxWindow* DiagnosticsText(const char* name) { return wxWindow::FindWindowByName(name, diagnosticsDialog); }
    /// Whether every text of the Diagnostics is greyed (true) or every one is live (false).
    void ExpectDiagnosticsGreyed(bool greyed)
    {
        int texts = 0;
        for (wxWindow* child : DiagnosticsText("ID_PANEL1")->GetChildren())
            if (dynamic_cast<wxStaticText*>(child)) {
                ++texts;
                EXPECT_EQ(child->IsEnabled(), !greyed) << child->GetName().utf8_string();
            }
        EXPECT_EQ(texts, 20);
    }

    void ExpectSettingsTakeChanges(bool take)
    {
        const std::vector<wxWindow*> controls = SettingControls();
        EXPECT_GE(controls.size(), 10u);
        for (wxWindow* control : controls)
            EXPECT_EQ(control->IsEnabled(), take) << control->GetName().utf8_string();
        for (wxWindow* window : wxWindow::FindWindowByName(wxT("ID_PANEL2"), advancedDialog)->GetChildren())
            EXPECT_TRUE(window->IsEnabled()) << "OK still closes the dialog";
    }
};

TEST_F(DisconnectedDialogsTest, SettingsEntriesAreOfferedOnlyWhileConnectedAndDoNothingOtherwise)
{
    struct Entry {
        const char* name;
        long id;
        std::function<bool()> choose; // true when the entry's dialog came up
    };
    const Entry entries[] = {
        {"Extra settings", VandorFrame::ID_MENU_EXTRASETTINGS,
         [this] {
             ExtraSettings();
             return advancedDialog->IsShown();
         }},
        {"Channel Configuration", VandorFrame::ID_MENU_CHANNELCONFIGURATION,
         [this] {
             ChannelConfiguration([](OutputMapping& dialog) {
                 ClickRow(dialog, 3);
                 PressButton(dialog, "OK");
             });
             return driver.shown > 0;
         }},
    };
    Connect();
    for (const Entry& entry : entries)
        EXPECT_TRUE(Offered(entry.id)) << entry.name;

    ASSERT_NO_FATAL_FAILURE(Unplug());
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(Offered(entry.id)) << "greyed while not connected";
        const size_t mark = FrameMark();
        EXPECT_FALSE(entry.choose()) << "chosen anyway, it does nothing";
        HandleSettingsPosts();
        EXPECT_TRUE(FramesSince(mark).empty());
        EXPECT_TRUE(Boxes().empty());
    }

    ASSERT_NO_FATAL_FAILURE(PlugBack());
    for (const Entry& entry : entries)
        EXPECT_TRUE(Offered(entry.id)) << entry.name;
    EXPECT_EQ(Model()->GetOutputAssignment(), 0) << "the layout is unchanged";
}

TEST_F(DisconnectedDialogsTest, AResellerProductsMenuFollowsTheConnectionWithoutTheMappingEntry)
{
    UseProduct(4);
    Connect();
    wxMenu& menu = VandorFrameProbe(frame).GetPopupMenu();
    ASSERT_EQ(menu.FindItem(VandorFrame::ID_MENU_CHANNELCONFIGURATION), nullptr);
    EXPECT_TRUE(Offered(VandorFrame::ID_MENU_EXTRASETTINGS));
    ASSERT_NO_FATAL_FAILURE(Unplug());
    EXPECT_FALSE(Offered(VandorFrame::ID_MENU_EXTRASETTINGS));

    // A standard product afterwards: Extra settings is offered again, the mapping entry stays out.
    UseProduct(0);
    ASSERT_NO_FATAL_FAILURE(PlugBack());
    EXPECT_TRUE(Offered(VandorFrame::ID_MENU_EXTRASETTINGS));
    EXPECT_EQ(menu.FindItem(VandorFrame::ID_MENU_CHANNELCONFIGURATION), nullptr);
}

TEST_F(DisconnectedDialogsTest, OpenExtraSettingsAreGreyedWhileUnpluggedAndShowTheControllersValuesAgain)
{
    Connect();
    Model()->SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, 0);
    frame->PostSettingsChanged();
    HandleSettingsPosts();
    Reconnect();
    ASSERT_EQ(Model()->GetFlashingIntensity(0), 0u);
    ExtraSettings();
    ASSERT_TRUE(advancedDialog->IsShown());
    ExpectSettingsTakeChanges(true);

    // Moved while the plug is pulled, before the next tick notices: the write fails and is dropped.
    vucansim::Simulator::instance().unplug();
    MoveSlider("ID_SLIDER1", 9);
    ASSERT_EQ(advancedDialog->GetIntensityLabel()->GetLabel(), "90");
    Tick();
    ASSERT_FALSE(frame->IsConnected());
    HandleSettingsPosts();
    ExpectSettingsTakeChanges(false);
    EXPECT_TRUE(advancedDialog->IsShown());

    ASSERT_NO_FATAL_FAILURE(PlugBack());
    ExpectSettingsTakeChanges(true);
    EXPECT_TRUE(advancedDialog->IsShown());
    EXPECT_EQ(Model()->GetFlashingIntensity(0), 0u) << "the controller never got 90 %";
    EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), 0);
    EXPECT_EQ(advancedDialog->GetIntensityLabel()->GetLabel(), "0");
    EXPECT_EQ(advancedDialog->GetIconName(), "tail_off_bitmap");
}

TEST_F(DisconnectedDialogsTest, OpenDiagnosticsAreGreyedWhileTheControllerIsGoneAndLiveAgainAfter)
{
    {
        SCOPED_TRACE("before the first connection");
        ExpectDiagnosticsGreyed(true);
    }
    struct Loss {
        const char* name;
        std::function<void()> lose, restore;
    };
    const Loss losses[] = {
        {"unplugged", [] { vucansim::Simulator::instance().unplug(); },
         [] { vucansim::Simulator::instance().plugIn(); }},
        {"no answer on the link",
         [] {
             vucansim::Controller::instance().inject(vucansim::CommandInjection::errorReply(
                 qorcode::cmd::kSerialNumber, 1, 1, vucansim::kForever));
         },
         [] { vucansim::Controller::instance().clearInjections(); }},
    };
    const char* const orangeAverage = "ID_STATICTEXT5";
    const char* const batteryValue = "ID_STATICTEXT3";
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.name);
        Device([](vucansim::ControllerState& s) {
            s.adcMv[0] = 12600;
            s.fuses[1] = {};
            s.fuses[1].state = 1;
        });
        Connect();
        wxCommandEvent choice(wxEVT_MENU, VandorFrame::ID_MENU_DIAGNOSTICS);
        frame->ProcessWindowEvent(choice);
        ASSERT_TRUE(diagnosticsDialog->IsShown());
        Tick();
        ExpectDiagnosticsGreyed(false);
        ASSERT_EQ(DiagnosticsText(orangeAverage)->GetLabel(), "Overload!");
        ASSERT_EQ(DiagnosticsText(batteryValue)->GetLabel(), "12.60");

        loss.lose();
        for (int i = 0; i < 3 && frame->IsConnected(); ++i)
            Tick();
        ASSERT_FALSE(frame->IsConnected());
        ExpectDiagnosticsGreyed(true);
        EXPECT_TRUE(diagnosticsDialog->IsShown());
        EXPECT_EQ(DiagnosticsText(orangeAverage)->GetLabel(), "Overload!") << "the last texts stay, greyed";
        Tick();
        ExpectDiagnosticsGreyed(true);

        Device([](vucansim::ControllerState& s) {
            s.adcMv[0] = 13100;
            s.fuses[1].state = 0;
            s.fuses[1].averageMa = 1500;
        });
        loss.restore();
        ASSERT_NO_FATAL_FAILURE(Connect());
        ExpectDiagnosticsGreyed(false);
        EXPECT_EQ(DiagnosticsText(orangeAverage)->GetLabel(), "Average:  1.50 A");
        EXPECT_EQ(DiagnosticsText(orangeAverage)->GetForegroundColour(), *wxBLACK);
        EXPECT_EQ(DiagnosticsText(batteryValue)->GetLabel(), "13.10");
        diagnosticsDialog->Hide();
    }
    EXPECT_TRUE(Boxes().empty());
}

// Chooses row in the mapping dialog and presses OK, with the connection lost by loss first.
void MapLosingTheConnection(DisconnectedDialogsTest& t, void (*loss)(), int row)
{
    t.ChannelConfiguration([loss, row](OutputMapping& dialog) {
        loss();
        DisconnectedDialogsTest::ClickRow(dialog, row);
        DisconnectedDialogsTest::PressButton(dialog, "OK");
    });
}

void PullThePlug()
{
    vucansim::Simulator::instance().unplug();
}

// The nth output report from now on fails: the cable goes in the middle of the change.
void CutAtReport(int nth)
{
    vucansim::Simulator::instance().failWrite({nth, -1, L"Device disconnected"});
}

// Presses "Restore factory defaults" with the cable going at the nth output report from then on.
void RestoreCutAtReport(DisconnectedDialogsTest& t, int nth)
{
    t.ExtraSettings();
    CutAtReport(nth);
    t.PressRestore();
}

/// What a change cut short left among the controller's settings.
enum class Left {
    Nothing,        ///< they are as before
    Wiring,         ///< output 1's wiring changed, and the next connection shows it
    FactorySettings ///< the restore went through: the windows show the factory settings before the controller is back
};

// A change that loses the connection on its way to the controller: what the box says, and what it left behind.
struct LostConnection {
    const char* name;
    uint32_t product;
    void (*change)(DisconnectedDialogsTest&);
    const char* box;
    Left left;
};

const LostConnection kLostConnections[] = {
    {"RestoreOnAPulledPlug", 0,
     [](DisconnectedDialogsTest& t) {
         t.ExtraSettings();
         PullThePlug();
         t.PressRestore();
     },
     kNotStored, Left::Nothing},
    {"RestoreWithThePortFailingAfterTheFirstOutputWentOff", 0,
     [](DisconnectedDialogsTest& t) { RestoreCutAtReport(t, 2); }, kChangeIncomplete, Left::Nothing},
    {"RestoreWithThePortFailingPartWayThroughItsFirstCommand", 0,
     [](DisconnectedDialogsTest& t) {
         // Eight-byte reports carry four bytes of a frame each: every command takes two.
         vucansim::Simulator::instance().setReportLength(8);
         t.Reconnect();
         RestoreCutAtReport(t, 2);
     },
     kChangeIncomplete, Left::Nothing},
    {"RestoreOnAThreeWireModelCutAfterTheWiring", 3, [](DisconnectedDialogsTest& t) { RestoreCutAtReport(t, 5); },
     kChangeIncomplete, Left::Wiring},
    {"RestoreOnAResellerProductCutAfterTheWiring", 4, [](DisconnectedDialogsTest& t) { RestoreCutAtReport(t, 3); },
     kChangeIncomplete, Left::Wiring},
    {"RestoreCutAfterTheRestoreCommand", 0,
     [](DisconnectedDialogsTest& t) {
         // Settings the factory's differ from, on the panels and in the dialog.
         t.ChannelConfiguration([](OutputMapping& dialog) {
             DisconnectedDialogsTest::ClickRow(dialog, 3);
             DisconnectedDialogsTest::PressButton(dialog, "OK");
         });
         t.ExtraSettings();
         t.MoveSlider("ID_SLIDER1", 9);
         t.HandleSettingsPosts();
         ASSERT_NE(VandorFrameProbe(t.frame).GetHornPanel(), nullptr);
         // Four outputs off, the restore, then the first read-back fails.
         CutAtReport(6);
         t.PressRestore();
     },
     kChangeIncomplete, Left::FactorySettings},
    {"MappingOnAPulledPlug", 0, [](DisconnectedDialogsTest& t) { MapLosingTheConnection(t, PullThePlug, 3); },
     kNotStored, Left::Nothing},
    {"MappingWithThePortFailingBetweenTheOutputs", 0,
     [](DisconnectedDialogsTest& t) {
         MapLosingTheConnection(
             t, [] { CutAtReport(3); }, 3);
     },
     kChangeIncomplete, Left::Nothing},
    {"MappingOnAThreeWireModelAtItsOk", 3,
     [](DisconnectedDialogsTest& t) { MapLosingTheConnection(t, PullThePlug, 1); }, kNotStored, Left::Nothing},
    {"MappingOnAThreeWireModelCutAfterItsWiring", 3,
     [](DisconnectedDialogsTest& t) {
         // The switched-off three-wire set-up (its records, then two wiring commands), then the first output fails.
         MapLosingTheConnection(
             t, [] { CutAtReport(4); }, 1);
     },
     kChangeIncomplete, Left::Wiring},
};

void PrintTo(const LostConnection& c, std::ostream* out)
{
    *out << c.name;
}

class LostConnectionTest : public DisconnectedDialogsTest, public ::testing::WithParamInterface<LostConnection> {};

TEST_P(LostConnectionTest, EndsInABoxThatSaysNotStoredOnlyWhenNothingMayHaveReachedTheController)
{
    const LostConnection& c = GetParam();
    UseProduct(c.product);
    if (c.product == 3)
        WireThreeWire(0);
    Connect();
    const auto before = vucansim::Controller::instance().state();
    const unsigned factoryIntensity = Model()->GetFlashingIntensity(0);

    c.change(*this);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, c.box);
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_TRUE(Boxes()[0].style & wxICON_ERROR);
    EXPECT_FALSE(Boxes()[0].timerRunning) << "no tick behind the box";
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(Offered(VandorFrame::ID_MENU_EXTRASETTINGS)) << "greyed once the box is closed";
    EXPECT_FALSE(VandorFrameProbe(frame).IsPollingPaused());
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    EXPECT_EQ(outputMappingDialog, nullptr);
    if (c.left == Left::FactorySettings) {
        SCOPED_TRACE("before the controller is back");
        EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), static_cast<int>(factoryIntensity / 10));
        EXPECT_EQ(advancedDialog->GetIntensityLabel()->GetLabel(), wxString::Format("%u", factoryIntensity));
        EXPECT_EQ(VandorFrameProbe(frame).GetHornPanel(), nullptr) << "the factory layout";
        ASSERT_NE(VandorFrameProbe(frame).GetAuxLightsPanel(), nullptr);
        EXPECT_FALSE(VandorFrameProbe(frame).GetAuxLightsPanel()->IsEnabled()) << "greyed until the next connection";
    }
    HandleSettingsPosts(); // writes nothing while not connected

    ASSERT_NO_FATAL_FAILURE(PlugBack());
    const auto after = vucansim::Controller::instance().state();
    switch (c.left) {
    case Left::Nothing:
        EXPECT_EQ(after.filters, before.filters) << "nothing was stored";
        EXPECT_EQ(after.wiring[0].wiring, before.wiring[0].wiring);
        EXPECT_EQ(after.defaultRestores, before.defaultRestores);
        break;
    case Left::Wiring:
        EXPECT_NE(after.wiring[0].wiring, before.wiring[0].wiring);
        EXPECT_EQ(Model()->GetThreeWireMode(0), after.wiring[0].wiring != 2) << "the wiring is read again";
        EXPECT_EQ(after.defaultRestores, before.defaultRestores);
        break;
    case Left::FactorySettings:
        EXPECT_EQ(after.filters, vucansim::ControllerState::forProduct(c.product).filters);
        EXPECT_EQ(after.defaultRestores, before.defaultRestores + 1);
        EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), static_cast<int>(factoryIntensity / 10));
        break;
    }
    EXPECT_EQ(Model()->GetOutputAssignment(), 0);
    EXPECT_EQ(VandorFrameProbe(frame).GetHornPanel(), nullptr) << "the layout is the stored one";
}

INSTANTIATE_TEST_SUITE_P(Changes, LostConnectionTest, ::testing::ValuesIn(kLostConnections),
                         testsupport::CaseName());

} // namespace
} // namespace dialogtest
