// Failures inside the two dialogs' controller traffic: polling is never left paused, the mapping dialog always
// goes, a restore the controller took but the tool could not finish shows the factory settings at once and reads
// everything again, and no tick runs inside the dialogs' own loops.
#include "tests/dialogs/DialogFixture.h"
#include "tests/frame/VandorFrameProbe.h"

#include "app/config/DeviceConfiguration.h"
#include "link/CommandCodes.h"
#include "panels/Advanced.h"
#include "panels/AccessoryPanel.h"
#include "panels/AuxLightsPanel.h"
#include "panels/BrakePanel.h"
#include "panels/HornPanel.h"
#include "panels/OutputMapping.h"
#include "tests/sim/controller/CommandInjection.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>

namespace dialogtest {
namespace {

using vucansim::CommandInjection;
using vucansim::Controller;

using qorcode::cmd::kGetFilter;
using qorcode::cmd::kRestoreDefaults;
// Error code carried by the injected error replies. The restore cases pair it with an EEPROM code
// to show that both end the same way at each command.
constexpr uint8_t kLinkError = 1;

// Shown when the restore itself did not go through. The tests compare the whole text against the
// recorded boxes.
const char* const kRestoreFailed =
    "Unable to restore defaults. Please try again or if the problem persists, contact support.";
// Every test that expects this box also expects the connection to be dropped, so that whatever
// part of the change reached the controller is read back at the next tick.
const char* const kChangeIncomplete =
    "The change did not complete. The settings will be read again at the next connection.";
// Wherever this warning appears together with the incomplete-change box, it comes first.
const char* const kFuseWarning = "There was a problem updating fuse settings on the device. Please try again or if "
                                 "the problem persists, contact support.";

// Each test drives the main window and its dialogs against the simulated controller. It then
// checks the boxes, log records and request counts that DialogTest recorded along the way.
class DialogFaultsTest : public DialogTest {
protected:
    // Null before any controller was read. A fresh read replaces it with another object, so
    // keeping the old pointer is enough to tell whether the settings were read afresh.
    std::shared_ptr<DevConfig::DeviceConfiguration> Model() { return frame->connectedDevice.GetCurrentConfiguration(); }

    /// Whether an error record starts with this text.
    bool LoggedErrorStarting(const std::string& start) const
    {
        // rfind from position 0 can only match at the front, so this is a prefix test; the "Error:
        // " part limits it to error records.
        for (const std::string& line : Logged())
            if (line.rfind("Error: " + start, 0) == 0)
                return true;
        // Also false when nothing was logged.
        return false;
    }

    /// The controller comes back; the next ticks connect again.
    void PlugBackAndReconnect()
    {
        // Only the simulated cable goes back in; reconnecting is left to the frame's own ticks, as
        // in the running program.
        vucansim::Simulator::instance().plugIn();
        // At most five ticks. The loop stops at the first tick that connects.
        for (int i = 0; i < 5 && !frame->IsConnected(); ++i)
            Tick();
        // Non-fatal, so the calling test still reports its other expectations.
        EXPECT_TRUE(frame->IsConnected()) << "the controller did not connect again";
    }

    // Checks that the dialog code handed control back: polling is no longer paused and the frame's
    // timer runs again.
    void ExpectPollingBack()
    {
        EXPECT_FALSE(VandorFrameProbe(frame).IsPollingPaused()) << "polling left paused";
        EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    }
};

// The cable is pulled inside the modal dialog, so the row click and OK run against a dead link.
// The dialog must still be deleted and the IO failure logged as the main loop logs it.
TEST_F(DialogFaultsTest, MappingFollowUpFailingOnAnUnpluggedControllerStillEndsTheDialogAndResumesPolling)
{
    Connect();
    ChannelConfiguration([](OutputMapping& dialog) {
        vucansim::Simulator::instance().unplug();
        ClickRow(dialog, 3);
        PressButton(dialog, "OK");
    });
    ExpectPollingBack();
    EXPECT_EQ(outputMappingDialog, nullptr) << "the dialog is deleted";
    EXPECT_TRUE(LoggedErrorStarting("IO Exception has occurred: ")) << "the error reaches the main loop's handling";
    PlugBackAndReconnect();
}

TEST_F(DialogFaultsTest, MappingOkFailingAtTheThreeWireWriteEndsTheDialogAndResumesPolling)
{
    // Product 3 with output 1 wired three-wire, so the mapping's OK has a three-wire write to
    // make, and that write meets the pulled cable.
    UseProduct(3);
    WireThreeWire(0);
    Connect();
    ASSERT_TRUE(Model()->GetThreeWireMode(0));
    int result = 0;
    ChannelConfiguration([&result](OutputMapping& dialog) {
        vucansim::Simulator::instance().unplug();
        ClickRow(dialog, 1);
        PressButton(dialog, "OK");
        // The return code is read only once the dialog has left its modal state; 0 stands for
        // "still modal".
        result = dialog.IsModal() ? 0 : dialog.GetReturnCode();
    });
    EXPECT_EQ(result, wxID_ABORT) << "the dialog ends; the main window does no follow-up";
    ExpectPollingBack();
    EXPECT_EQ(outputMappingDialog, nullptr);
    // Assignment 0 is what the connection read; the failed write must not replace it.
    EXPECT_EQ(Model()->GetOutputAssignment(), 0) << "the old assignment stays stored";
    EXPECT_TRUE(LoggedErrorStarting("IO Exception has occurred: ") ||
                LoggedErrorStarting("Link Exception has occurred: "));
    PlugBackAndReconnect();
}

TEST_F(DialogFaultsTest, MenuEntriesBeforeAnyControllerWasReadDoNothing)
{
    // No configuration exists before the first connection. Both menu entries must then neither
    // show Extra settings nor open a dialog, which the fixture's driver would have counted in
    // shown.
    ASSERT_EQ(Model(), nullptr);
    ExtraSettings();
    ChannelConfiguration([](OutputMapping& dialog) { PressButton(dialog, "OK"); });
    EXPECT_FALSE(advancedDialog->IsShown());
    EXPECT_EQ(driver.shown, 0);
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
}

TEST_F(DialogFaultsTest, NoTickRunsInsideTheMappingDialog)
{
    Connect();
    ASSERT_TRUE(VandorFrameProbe(frame).IsTimerRunning());
    ChannelConfiguration([](OutputMapping& dialog) { PressButton(dialog, "CANCEL"); });
    EXPECT_EQ(driver.shown, 1);
    // timerRanInside is set if a tick fired while the dialog's modal loop ran; the timer is
    // stopped for the loop and started again after it.
    EXPECT_FALSE(driver.timerRanInside);
    EXPECT_TRUE(VandorFrameProbe(frame).IsTimerRunning()) << "the timer runs again afterwards";
}

TEST_F(DialogFaultsTest, OkWithNothingSelectedStoresNothing)
{
    Connect();
    Model()->SetHornEnabled(true); // storing assignment 0 would switch the horn off
    ChannelConfiguration([](OutputMapping& dialog) {
        // With all four alternatives unselected, OK has nothing to store. Neither the assignment
        // nor the horn setting may change.
        for (int value = 0; value < 4; ++value)
            dialog.UnselectAlternative(value);
        PressButton(dialog, "OK");
    });
    EXPECT_EQ(Model()->GetOutputAssignment(), 0);
    EXPECT_TRUE(Model()->GetHornEnabled());
    ExpectPollingBack();
}

TEST_F(DialogFaultsTest, RestoreOnAnUnpluggedControllerResumesPolling)
{
    Connect();
    ExtraSettings();
    vucansim::Simulator::instance().unplug();
    PressRestore();
    ExpectPollingBack();
    // Either way counts: a logged IO error or a box shown to the user.
    EXPECT_TRUE(LoggedErrorStarting("IO Exception has occurred: ") || !Boxes().empty())
        << "the failure reaches the user";
    PlugBackAndReconnect();
}

TEST_F(DialogFaultsTest, RestoreRefusedAtTheRestoreCommandKeepsTheSettingsShownAndReadsThemAgain)
{
    Connect();
    ExtraSettings();
    // Slider position 3 stores intensity 30, the value checked after the refused restore.
    MoveSlider("ID_SLIDER1", 3);
    HandleSettingsPosts();
    ClearRecords();
    // The reply to the restore command itself is an error. The kGetFilter request count taken next
    // proves that no read-back followed it.
    Controller::instance().inject(CommandInjection::errorReply(kRestoreDefaults, kLinkError, 1, 2));
    const unsigned reads = Requests(kGetFilter);
    PressRestore();

    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, kRestoreFailed);
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_FALSE(Boxes()[0].timerRunning) << "no tick inside the box";
    EXPECT_TRUE(LoggedErrorStarting("Invalid response received from interface"));
    ExpectPollingBack();
    EXPECT_EQ(Requests(kGetFilter), reads) << "nothing is read back in the restore";
    EXPECT_EQ(Model()->GetFlashingIntensity(0), 30u);
    EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), 3);
    // The restore command went out, so the controller's settings are uncertain and the connection
    // is dropped.
    EXPECT_FALSE(frame->IsConnected()) << "the restore command reached the controller: its settings are read again";

    // One tick reconnects and reads again. The request count rises, and the slider still shows 3
    // because the controller kept its settings.
    Tick();
    ASSERT_TRUE(frame->IsConnected());
    EXPECT_GT(Requests(kGetFilter), reads);
    EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), 3) << "the controller refused: nothing changed";
}

TEST_F(DialogFaultsTest, RestoreFailingAfterTheControllerTookItReloadsEverything)
{
    Connect();
    ExtraSettings();
    const unsigned factory = Model()->GetFlashingIntensity(0);
    // Picks a slider position that differs from the factory one. For example, factory intensity 30
    // shows as position 3, so the slider moves to 5; any other factory value moves it to 3.
    MoveSlider("ID_SLIDER1", factory == 30 ? 5 : 3);
    HandleSettingsPosts();
    ClearRecords();
    // The read-back after the restore times out.
    Controller::instance().inject(CommandInjection::silence(kGetFilter, 1, vucansim::kForever));
    PressRestore();

    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, kChangeIncomplete) << "the controller did restore its defaults";
    EXPECT_FALSE(Boxes()[0].timerRunning);
    EXPECT_TRUE(LoggedErrorStarting("Timeout while receiving data"));
    ExpectPollingBack();
    EXPECT_FALSE(frame->IsConnected()) << "the half-read model must not be written back";
    // The factory position is shown before any reconnection, because the controller confirmed the
    // restore. For example, intensity 30 gives position 3.
    EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), static_cast<int>(factory / 10))
        << "the settings from before the restore are gone at once";

    // Without clearing, the endless silence would also break the read made at reconnection.
    Controller::instance().clearInjections();
    // The pointer is kept only to prove that the model after reconnection is a new object.
    const auto stale = Model();
    Tick();
    ASSERT_TRUE(frame->IsConnected());
    EXPECT_NE(Model(), stale) << "settings are read afresh";
    EXPECT_EQ(Model()->GetFlashingIntensity(0), factory);
}

TEST_F(DialogFaultsTest, EachKindOfRestoreFailureIsReportedAndThoseThatMayHaveChangedTheSettingsReadThemAgain)
{
    using qorcode::cmd::kDisableOutput;
    using qorcode::cmd::kResetFuses;
    // Used only to show that an EEPROM error ends each case the same way as the link error.
    constexpr uint8_t kEepromError = 19;
    struct Case {
        const char* name;
        CommandInjection injection;
        std::vector<std::string> boxes;
        bool confirmed; // the controller confirmed the restore: its factory settings are shown and read afresh
        bool readAgain; // the settings may have changed: the connection is dropped so that they are read again
    };
    // The cases fail the restore command itself, a switch-off before it, the read-back after it,
    // and the default fuses. The switch-off case is the only one whose connection stays up and
    // whose slider keeps the moved position.
    const Case cases[] = {
        {"error reply at the restore",
         CommandInjection::errorReply(kRestoreDefaults, kLinkError, 1, 2),
         {kRestoreFailed},
         false,
         true},
        {"EEPROM error at the restore",
         CommandInjection::errorReply(kRestoreDefaults, kEepromError, 1, 2),
         {kRestoreFailed},
         false,
         true},
        {"silence at the restore",
         CommandInjection::silence(kRestoreDefaults, 1, vucansim::kForever),
         {kRestoreFailed},
         false,
         true},
        {"no acknowledgement of the restore",
         CommandInjection::wrongCode(kRestoreDefaults, kRestoreDefaults),
         {kRestoreFailed},
         false,
         true},
        {"error reply at an output switch-off",
         CommandInjection::errorReply(kDisableOutput, kLinkError, 2, vucansim::kForever),
         {kRestoreFailed},
         false,
         false},
        {"error reply at the read-back",
         CommandInjection::errorReply(kGetFilter, kLinkError, 3, vucansim::kForever),
         {kChangeIncomplete},
         true,
         true},
        {"EEPROM error at the read-back",
         CommandInjection::errorReply(kGetFilter, kEepromError, 1, vucansim::kForever),
         {kChangeIncomplete},
         true,
         true},
        {"wrong reply at the read-back",
         CommandInjection::wrongCode(kGetFilter, 0x4A, 5, vucansim::kForever),
         {kChangeIncomplete},
         true,
         true},
        {"error reply at the default fuses",
         CommandInjection::errorReply(kResetFuses, kLinkError, 1, vucansim::kForever),
         {kFuseWarning, kChangeIncomplete},
         true,
         true},
    };
    // One connection serves all cases; a case that dropped it reconnects at the top of the next
    // round.
    Connect();
    const unsigned factory = Model()->GetFlashingIntensity(0);
    // Same choice as the single restore tests: position 5 if the factory intensity is 30,
    // otherwise 3.
    const int moved = factory == 30 ? 5 : 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with no injections left from the case before.
        Controller::instance().clearInjections();
        if (!frame->IsConnected())
            Connect();
        ExtraSettings();
        MoveSlider("ID_SLIDER1", moved);
        HandleSettingsPosts();
        ClearRecords();
        Controller::instance().inject(c.injection);
        PressRestore();
        // Only the messages are kept, in order, so both the count and the order of boxes are
        // compared.
        std::vector<std::string> shown;
        for (const auto& box : Boxes())
            shown.push_back(box.message);
        EXPECT_EQ(shown, c.boxes);
        for (const auto& box : Boxes())
            EXPECT_FALSE(box.timerRunning);
        ExpectPollingBack();
        // The connection stays up exactly in the cases whose settings cannot have changed.
        EXPECT_EQ(frame->IsConnected(), !c.readAgain);
        // Confirmed cases show the factory position at once; the others keep the moved one.
        EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(),
                  c.confirmed ? static_cast<int>(factory / 10) : moved);
    }
}

TEST_F(DialogFaultsTest, ARestoreCarriedOutWithoutItsAcknowledgementIsReadBackAtOnce)
{
    struct Case {
        const char* name;
        vucansim::ReplyFault fault;
    };
    // A fault on the restore's reply alone: the controller carries out the restore, but the tool
    // gets no reply, or a reply whose code is replaced.
    vucansim::ReplyFault silent;
    silent.silent = true;
    vucansim::ReplyFault wrongCode;
    wrongCode.code = kRestoreDefaults;
    const Case cases[] = {{"no reply", silent}, {"a reply of the wrong kind", wrongCode}};
    Connect();
    const unsigned factory = Model()->GetFlashingIntensity(0);
    const int moved = factory == 30 ? 5 : 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtraSettings();
        MoveSlider("ID_SLIDER1", moved);
        HandleSettingsPosts();
        ClearRecords();
        vucansim::Match match;
        match.code = kRestoreDefaults;
        vucansim::Simulator::instance().injectReply(match, c.fault);
        PressRestore();

        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].message, kRestoreFailed);
        ExpectPollingBack();
        // The controller's filters equal product 0's factory ones, so the restore did happen
        // despite the failed reply.
        ASSERT_EQ(Controller::instance().state().filters, vucansim::ControllerState::forProduct(0).filters)
            << "the controller did restore its defaults";
        // The box reports a failure, yet the connection is dropped, because the controller's
        // settings did change.
        EXPECT_FALSE(frame->IsConnected()) << "the settings shown are no longer the controller's";

        // The next tick reads the factory values back, and the slider follows them.
        Tick();
        ASSERT_TRUE(frame->IsConnected());
        EXPECT_EQ(Model()->GetFlashingIntensity(0), factory);
        EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), static_cast<int>(factory / 10));
    }
}

/// A way to cut a change short, as a test case.
struct Cut {
    const char* name;
    // Run just before the action under test, to arm an injection or a cable pull.
    std::function<void()> cut;
};

// Once the controller confirmed the restore, its ratings are the factory's: the greyed panels show the ratings a
// completed restore shows (each panel's default), not those read before it, until the next connection reads them.
TEST_F(DialogFaultsTest, AfterAnAcknowledgedRestoreCutShortThePanelsCarryTheirDefaultRatings)
{
    using qorcode::cmd::kResetFuses;
    // The first and third cuts fail a command after the restore was acknowledged. The second
    // counts reports: four switch-offs plus the restore is 5, and the third read-back request is
    // report 8.
    const Cut cuts[] = {
        {"an error reply at the read-back",
         [] { Controller::instance().inject(CommandInjection::errorReply(kGetFilter, kLinkError, 3, vucansim::kForever)); }},
        {"the cable pulled at the read-back",
         [] {
             // Four outputs off and the restore, then the read-back's third request.
             vucansim::Simulator::instance().unplugAtWrite(8);
         }},
        {"the second default refused after the first went out",
         [] { Controller::instance().inject(CommandInjection::errorReply(kResetFuses, kLinkError, 3, vucansim::kForever)); }},
    };
    struct Product {
        uint32_t id;
        std::vector<std::string> (*labels)(VandorFrameProbe&); // the panels' labels, top to bottom
        std::vector<std::string> defaults;
    };
    // Product 0 carries three panels; product 4 carries four reseller panels.
    const Product products[] = {
        {0,
         [](VandorFrameProbe& p) {
             return std::vector<std::string>{p.GetAuxLightsPanel()->GetFuseLabel().utf8_string(),
                                             p.GetBrakePanel()->GetFuseLabel().utf8_string(),
                                             p.GetAccessoryPanel()->GetFuseLabel().utf8_string()};
         },
         {"Fuse: 5 Amps", "Fuse: 4 Amps", "Fuse: 4 Amps"}},
        {4,
         [](VandorFrameProbe& p) {
             std::vector<std::string> labels;
             // Channels are listed in this order so that the labels come top to bottom.
             for (int channel : {0, 3, 1, 2})
                 labels.push_back(p.GetResellerPanel(channel)->GetFuseLabel().utf8_string());
             return labels;
         },
         {"Fuse: 10 Amps", "Fuse: 4 Amps", "Fuse: 25 Amps", "Fuse: 2 Amps"}},
    };
    // Every product with every cut, 2 × 3 = 6 rounds, each from a freshly plugged-in controller
    // with no injections.
    for (const Product& product : products)
        for (const Cut& c : cuts) {
            SCOPED_TRACE(std::string(c.name) + ", product " + std::to_string(product.id));
            Controller::instance().clearInjections();
            vucansim::Simulator::instance().plugIn();
            UseProduct(product.id);
            // Ratings of the rider's own, none of them a default.
            Device([](vucansim::ControllerState& s) {
                // Ratings in mA. The first, 15000, is the "Fuse: 15 Amps" asserted on the first
                // panel before the restore.
                const uint32_t ratings[4] = {15000, 3000, 3000, 7000};
                for (unsigned channel = 0; channel < 4; ++channel)
                    s.fuses[channel].ratingMa = ratings[channel];
            });
            // Dropping first makes Connect read the ratings just set.
            if (frame->IsConnected())
                frame->DropConnection();
            Connect();
            VandorFrameProbe probe(frame);
            ASSERT_EQ(product.labels(probe).front(), "Fuse: 15 Amps");
            ExtraSettings();
            ClearRecords();
            c.cut();
            PressRestore();

            ASSERT_FALSE(Boxes().empty());
            EXPECT_EQ(Boxes().back().message, kChangeIncomplete);
            ASSERT_FALSE(frame->IsConnected());
            // After the cut the labels equal each panel's default, not the 15, 3, 3 and 7 A read
            // at connection.
            EXPECT_EQ(product.labels(probe), product.defaults);
        }
}

/// Throws out of the first message box whose text starts with a given one, as an unforeseen failure would leave
/// the code that showed it.
class ThrowingBox : public wxModalDialogHook {
public:
    // Registered on construction and unregistered on destruction, so the hook acts only within the
    // scope of the object.
    explicit ThrowingBox(std::string start) : start(std::move(start))
    {
        Register(); // the last registered is asked first, before the answerer
    }
    ~ThrowingBox() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        // A non-message dialog, a text that does not match, or any box after the first throw gets
        // wxID_NONE, which lets it be shown as usual.
        if (thrown || !box || box->GetMessage().utf8_string().rfind(start, 0) != 0)
            return wxID_NONE;
        // Set before throwing, so at most one box ever throws.
        thrown = true;
        throw std::runtime_error("unforeseen");
    }
    // Nothing was changed on entry, so there is nothing to undo.
    void Exit(wxDialog*) override {}

private:
    std::string start;
    // Stays true for the rest of the hook's life.
    bool thrown = false;
};

/// Runs what is queued while a message box is up, as the box's own event loop does in the program.
class BoxesRunQueuedEvents : public wxModalDialogHook {
public:
    BoxesRunQueuedEvents() { Register(); } // the last registered is asked first, before the answerer
    ~BoxesRunQueuedEvents() override { Unregister(); }

protected:
    int Enter(wxDialog*) override
    {
        // Runs the queued events each time a box opens; wxID_NONE then lets the box show as usual.
        if (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(DialogFaultsTest, AMappingCutAtItsFusesRunsNoSettingsWriteInsideTheFuseWarning)
{
    Connect();
    // With queued events run inside each box, a settings write queued by the mapping would run
    // inside the fuse warning. The exact box list checked below admits no box from such a write.
    const BoxesRunQueuedEvents loops;
    ChannelConfiguration([](OutputMapping& dialog) {
        // Four outputs off, four fuse ratings read for the new panels, then the horn's fuse commands.
        vucansim::Simulator::instance().unplugAtWrite(10);
        ClickRow(dialog, 3);
        PressButton(dialog, "OK");
    });
    // Posts queued during the dialog are handled once it has closed.
    HandleSettingsPosts();
    std::vector<std::string> shown;
    for (const auto& box : Boxes())
        shown.push_back(box.message);
    EXPECT_EQ(shown, (std::vector<std::string>{kFuseWarning, kChangeIncomplete}));
    ExpectPollingBack();
    EXPECT_FALSE(frame->IsConnected());
}

// The default ratings go out panel by panel: a panel whose writes all went out before one failed is labelled with
// its new rating, the others keep what was read, which is what the controller holds.
TEST_F(DialogFaultsTest, AMappingCutAtItsFusesLabelsThePanelsWhoseRatingWentOut)
{
    using qorcode::cmd::kResetFuses;
    // The cable cut counts twelve reports before the lights' fuse (four switch-offs, four reads,
    // four horn commands), so report 14 is the lights' second fuse command.
    const Cut cuts[] = {
        {"the lights' fuse refused",
         [] { Controller::instance().inject(CommandInjection::errorReply(kResetFuses, kLinkError, 2, vucansim::kForever)); }},
        {"the cable pulled at the lights' fuse",
         [] {
             // Four outputs off, four fuse ratings read for the new panels, the horn's four fuse commands.
             vucansim::Simulator::instance().unplugAtWrite(14);
         }},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        Controller::instance().clearInjections();
        vucansim::Simulator::instance().plugIn();
        UseProduct(0);
        // Neither is a default of the new layout: outputs 1 and 2 serve the lights (10 A) and the horn (20 A).
        Device([](vucansim::ControllerState& s) {
            // Output 1 at 15 A and output 2 at 5 A. The new layout's defaults for them are 10 A
            // and 20 A, so a label at 15 A can only be the value that was read.
            s.fuses[0].ratingMa = 15000;
            s.fuses[1].ratingMa = 5000;
        });
        if (frame->IsConnected())
            frame->DropConnection();
        Connect();
        ClearRecords();
        ChannelConfiguration([&c](OutputMapping& dialog) {
            c.cut();
            ClickRow(dialog, 3);
            PressButton(dialog, "OK");
        });
        // Handles the settings posts left queued by the mapping before the boxes are checked.
        HandleSettingsPosts();

        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().message, kChangeIncomplete);
        ASSERT_FALSE(frame->IsConnected());
        VandorFrameProbe probe(frame);
        ASSERT_NE(probe.GetHornPanel(), nullptr) << "the new layout";
        // The horn's writes all went out before the cut, so its label shows the new 20 A default;
        // the lights' write did not complete, so they keep the 15 A read at connection.
        EXPECT_EQ(probe.GetHornPanel()->GetFuseLabel().utf8_string(), "Fuse: 20 Amps");
        EXPECT_EQ(probe.GetAuxLightsPanel()->GetFuseLabel().utf8_string(), "Fuse: 15 Amps");
    }
}

TEST_F(DialogFaultsTest, AnUnforeseenFailureAfterAnAcknowledgedRestoreStillShowsTheFactorySettingsAndResumesPolling)
{
    using qorcode::cmd::kResetFuses;
    Connect();
    ExtraSettings();
    const unsigned factory = Model()->GetFlashingIntensity(0);
    MoveSlider("ID_SLIDER1", factory == 30 ? 5 : 3);
    HandleSettingsPosts();
    // Every default fuse reset is refused, so the fuse warning is shown after the controller
    // acknowledged the restore.
    Controller::instance().inject(CommandInjection::errorReply(kResetFuses, kLinkError, 1, vucansim::kForever));
    {
        // Limited to this block, so later boxes show normally.
        const ThrowingBox unforeseen(kFuseWarning);
        // The toolkit keeps what its event handling cannot take, to throw it again outside the event loop.
        EXPECT_THROW(
            {
                PressRestore();
                wxTheApp->RethrowStoredException();
            },
            std::runtime_error)
            << "the failure goes on to the main loop's handling";
    }
    // Even though the exception left the restore, polling is back, the connection is dropped and
    // the slider shows the factory position.
    ExpectPollingBack();
    EXPECT_FALSE(frame->IsConnected()) << "the settings are read again";
    EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), static_cast<int>(factory / 10));
}

TEST_F(DialogFaultsTest, RestoreRefusedAfterTheWiringWentThroughReadsTheWiringBack)
{
    UseProduct(3);
    // Output 1 wired three-wire, so the restore must also change the wiring.
    WireThreeWire(0);
    Connect();
    ASSERT_TRUE(Model()->GetThreeWireMode(0));
    ExtraSettings();
    ClearRecords();
    // The first switch-off already fails; the controller's wiring has changed anyway, as asserted
    // below.
    Controller::instance().inject(
        CommandInjection::errorReply(qorcode::cmd::kDisableOutput, kLinkError, 1, vucansim::kForever));
    PressRestore();

    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].message, kRestoreFailed) << "the restore itself was refused";
    ExpectPollingBack();
    EXPECT_FALSE(frame->IsConnected()) << "the panels must not go on showing output 1 as three-wire";
    // The controller's own wiring for output 1 is asserted here as the precondition for the
    // read-back check.
    ASSERT_EQ(Controller::instance().state().wiring[0].wiring, 2);

    Controller::instance().clearInjections();
    // The reconnect after clearing the injection reads the new wiring, and the model no longer
    // reports three-wire mode for output 1.
    Tick();
    ASSERT_TRUE(frame->IsConnected());
    EXPECT_FALSE(Model()->GetThreeWireMode(0)) << "the wiring is read back";
}

} // namespace
} // namespace dialogtest
