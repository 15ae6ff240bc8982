// The channel-mapping dialog: rows per product and stored assignment, the row states, and the whole road of a
// new mapping from the dialog's OK to the controller.
#include "tests/dialogs/DialogFixture.h"

#include "app/config/DeviceConfiguration.h"
#include "panels/OutputMapping.h"

#include <algorithm>
#include <iterator>
#include <wx/panel.h>

namespace dialogtest {
namespace {

using testsupport::Bytes;

const wxColour kNormal(237, 237, 237);
const wxColour kPointed(219, 219, 219);
const wxColour kSelected(164, 164, 164);

// The function pictures of each alternative, output 1 to 4.
const char* const kStems[4][4] = {
    {"front_left", "front_right", "brake", "accessory"},
    {"horn", "accessory", "front_left", "front_right"},
    {"horn", "front_left_and_right", "brake", "accessory"},
    {"front_left_and_right", "horn", "brake", "accessory"},
};

// disableOutput of channels 0 to 3: 'S', length 6, code 0x13, [channel + 3, 0], XOR of the bytes before.
const Bytes kDisableFrames[4] = {
    {0x53, 0x06, 0x13, 0x03, 0x00, 0x45},
    {0x53, 0x06, 0x13, 0x04, 0x00, 0x42},
    {0x53, 0x06, 0x13, 0x05, 0x00, 0x43},
    {0x53, 0x06, 0x13, 0x06, 0x00, 0x40},
};

// The default fuse rating of each channel after a new mapping, in milliamperes, by assignment.
const uint32_t kDefaultRatings[4][4] = {
    {5000, 5000, 4000, 4000},
    {20000, 4000, 4000, 4000},
    {20000, 10000, 4000, 4000},
    {10000, 20000, 4000, 4000},
};

class OutputMappingTest : public DialogTest {
protected:
    std::shared_ptr<DevConfig::DeviceConfiguration> Model() { return frame->connectedDevice.GetCurrentConfiguration(); }

    /// Stores an assignment in the controller and reads the model afresh.
    void StoreAssignment(int value)
    {
        Model()->SetOutputAssignment(static_cast<OutputAssignment>(value));
        frame->PostSettingsChanged();
        ProcessPending();
        Reconnect();
        ASSERT_EQ(Model()->GetOutputAssignment(), value);
    }

    /// The look of a row: shade, indicator and output pictures.
    void ExpectLook(const OutputMapping& dialog, int value, bool selected, const wxColour& shade)
    {
        SCOPED_TRACE("alternative " + std::to_string(value));
        EXPECT_EQ(dialog.IsSelected(value), selected);
        EXPECT_EQ(dialog.GetRow(value)->GetBackgroundColour(), shade);
        EXPECT_EQ(dialog.GetPictureName(value, 0), selected ? "selected" : "unselected");
        for (int output = 0; output < 4; ++output)
            EXPECT_EQ(dialog.GetPictureName(value, 1 + output),
                      wxString(kStems[value][output]) + (selected ? "_white" : "_grey"));
    }

    /// Runs the dialog: clicks the rows in order, then presses the button.
    void Choose(std::vector<int> clicks, const wxString& button)
    {
        ChannelConfiguration([clicks, button](OutputMapping& dialog) {
            for (int value : clicks)
                ClickRow(dialog, value);
            PressButton(dialog, button);
        });
    }

    void ExpectDialogGoneAndPollingBack()
    {
        EXPECT_EQ(outputMappingDialog, nullptr);
        EXPECT_FALSE(frame->IsPollingPaused());
        EXPECT_TRUE(frame->IsTimerRunning());
        EXPECT_FALSE(driver.timerRanInside) << "a tick could run inside the dialog's loop";
    }
};

TEST_F(OutputMappingTest, LoadSettingsShowsTheRowsOfTheProductAndSelectsTheStoredAlternative)
{
    struct Product {
        uint32_t id;
        bool threeWire;
    };
    for (const Product product : {Product{0, false}, Product{3, true}}) {
        UseProduct(product.id);
        Reconnect();
        for (int stored = 0; stored < 4; ++stored) {
            SCOPED_TRACE("product " + std::to_string(product.id) + ", stored " + std::to_string(stored));
            Model()->SetOutputAssignment(static_cast<OutputAssignment>(stored));
            auto* dialog = new OutputMapping(frame);
            dialog->LoadSettings();
            for (int value = 0; value < 4; ++value)
                ExpectLook(*dialog, value, value == stored, value == stored ? kSelected : kNormal);
            // Row "3" gives way to the three-wire row on three-wire models; it stays selected when stored.
            EXPECT_EQ(wxWindow::FindWindowByName("ID_PANEL10", dialog)->IsShown(), !product.threeWire);
            EXPECT_EQ(wxWindow::FindWindowByName("ID_PANEL3", dialog)->IsShown(), product.threeWire);
            delete dialog;
        }
    }
}

TEST_F(OutputMappingTest, WindowCarriesItsTitleNamesAndTexts)
{
    Connect();
    auto* dialog = new OutputMapping(frame);
    EXPECT_EQ(dialog->GetTitle(), "Channel Configuration - choose the function of each output");
    EXPECT_EQ(dialog->GetName(), "wxID_ANY");
    const std::pair<const char*, const char*> texts[] = {
        {"ID_STATICTEXT1", "1"}, {"ID_STATICTEXT2", "2"}, {"ID_STATICTEXT3", "3"}, {"ID_STATICTEXT4", "4"},
        {"ID_STATICTEXT5", "3"}, {"ID_STATICTEXT6", "This option is not available for 3-wire devices"},
        {"ID_STATICTEXT14", "10A Continuous\n25A peak (20s)"}, {"ID_STATICTEXT15", "10A Continuous\n25A peak (20s)"},
        {"ID_STATICTEXT16", "4A Continuous"}, {"ID_STATICTEXT17", "4A Continuous"},
    };
    for (const auto& [name, text] : texts) {
        wxWindow* window = wxWindow::FindWindowByName(name, dialog);
        ASSERT_NE(window, nullptr) << name;
        EXPECT_EQ(window->GetLabel(), text) << name;
    }
    // Right after construction row "1" looks selected, but no flag is set.
    for (int value = 0; value < 4; ++value)
        EXPECT_FALSE(dialog->IsSelected(value));
    EXPECT_EQ(dialog->GetPictureName(0, 0), "selected");
    EXPECT_EQ(dialog->GetPictureName(1, 0), "unselected");
    delete dialog;
}

TEST_F(OutputMappingTest, RowsFollowThePointerAndClicks)
{
    Connect();
    auto* dialog = new OutputMapping(frame);
    dialog->LoadSettings(); // stored 0
    PointAtRow(*dialog, 1, true);
    ExpectLook(*dialog, 1, false, kPointed);
    PointAtRow(*dialog, 1, false);
    ExpectLook(*dialog, 1, false, kNormal);

    // The selected row ignores all three events.
    PointAtRow(*dialog, 0, true);
    ClickRow(*dialog, 0);
    PointAtRow(*dialog, 0, false);
    ExpectLook(*dialog, 0, true, kSelected);

    // A click selects; the row stays selected when the pointer leaves it.
    PointAtRow(*dialog, 3, true);
    ClickRow(*dialog, 3);
    PointAtRow(*dialog, 3, false);
    ExpectLook(*dialog, 3, true, kSelected);
    ExpectLook(*dialog, 0, false, kNormal);
    EXPECT_EQ(Model()->GetOutputAssignment(), 0) << "a click stores nothing";

    // A click on one of a row's pictures counts for the row.
    wxWindow* picture = wxWindow::FindWindowByName("ID_STATICBITMAP8", dialog); // row "2", output 2
    ASSERT_NE(picture, nullptr);
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetEventObject(picture);
    picture->HandleWindowEvent(release);
    ExpectLook(*dialog, 1, true, kSelected);
    ExpectLook(*dialog, 3, false, kNormal);
    dialog->SelectAlternative(3);

    // Values outside the four alternatives do nothing.
    dialog->SelectAlternative(4);
    dialog->UnselectAlternative(-1);
    ExpectLook(*dialog, 3, true, kSelected);
    delete dialog;
}

TEST_F(OutputMappingTest, RowThreeIgnoresPointerAndClicksOnThreeWireModels)
{
    UseProduct(3);
    Connect();
    auto* dialog = new OutputMapping(frame);
    dialog->LoadSettings();
    PointAtRow(*dialog, 2, true);
    ClickRow(*dialog, 2);
    ExpectLook(*dialog, 2, false, kNormal);
    ExpectLook(*dialog, 0, true, kSelected);
    delete dialog;
}

TEST_F(OutputMappingTest, NewMappingReachesTheControllerWithOutputsOffFirst)
{
    // Stored 0; OK without another row still runs the whole follow-up.
    for (int chosen = 0; chosen < 4; ++chosen) {
        SCOPED_TRACE("chosen " + std::to_string(chosen));
        UseProduct(0);
        Reconnect();
        ASSERT_EQ(Model()->GetOutputAssignment(), 0);
        const size_t mark = FrameMark();
        Choose({chosen}, "OK");
        EXPECT_EQ(driver.shown, chosen + 1);
        ExpectDialogGoneAndPollingBack();

        // The four outputs are switched off, in channel order, before anything else is sent.
        const auto frames = FramesSince(mark);
        ASSERT_GE(frames.size(), 4u);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(frames[channel], kDisableFrames[channel]) << "channel " << channel;
        EXPECT_EQ(Model()->GetOutputAssignment(), chosen);

        // Panels of the new mapping, then every channel's default fuse, all before the posted change is handled.
        EXPECT_EQ(frame->GetBrakePanel() != nullptr, chosen != 1);
        EXPECT_EQ(frame->GetHornPanel() != nullptr, chosen != 0);
        const auto codes = CodesSince(mark);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xA3), 4) << "one fuse write per channel";
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x4C), 0) << "the settings go out when the event is handled";
        const auto fuses = vucansim::Controller::instance().state().fuses;
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(fuses[channel].ratingMa, kDefaultRatings[chosen][channel]) << "channel " << channel;

        // The posted change writes the assignment; the controller keeps it across a reconnect.
        EXPECT_EQ(HandleSettingsPosts(), 1);
        EXPECT_EQ(Model()->FirstDirtyFlag(), -1);
        Reconnect();
        EXPECT_EQ(Model()->GetOutputAssignment(), chosen);
        EXPECT_EQ(Model()->GetHornEnabled(), chosen != 0);
    }
}

TEST_F(OutputMappingTest, ThreeWireSetUpIsSwitchedOffBeforeTheOutputsAndOnAgainAfter)
{
    // setThreeWireConfiguration frames: 'S', length 7, 0xAD, [channel, wiring, code], XOR of the bytes before.
    const Bytes offChannel0 = {0x53, 0x07, 0xAD, 0x00, 0x02, 0x01, 0xFA};
    const Bytes offChannel1 = {0x53, 0x07, 0xAD, 0x01, 0x02, 0x05, 0xFF};
    struct Case {
        std::vector<int> clicks;
        int chosen;
        std::vector<Bytes> onAgain; // the set-up of the new mapping, written with the posted change
        unsigned threeWireChannel;  // where the new mapping's lights are read back from
    };
    const Case cases[] = {
        // Row "3" is not offered here; row "4" is taken.
        {{2, 3}, 3, {{0x53, 0x07, 0xAD, 0x00, 0x03, 0x01, 0xFB}}, 0},
        {{1}, 1, {{0x53, 0x07, 0xAD, 0x02, 0x03, 0x02, 0xFA}, {0x53, 0x07, 0xAD, 0x03, 0x04, 0x02, 0xFC}}, 2},
        {{}, 0, {{0x53, 0x07, 0xAD, 0x00, 0x03, 0x01, 0xFB}, {0x53, 0x07, 0xAD, 0x01, 0x04, 0x01, 0xFD}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chosen " + std::to_string(c.chosen));
        UseProduct(3);
        WireThreeWire(0);
        Reconnect();
        ASSERT_TRUE(Model()->GetThreeWireMode(0));
        const size_t mark = FrameMark();
        Choose(c.clicks, "OK");
        ExpectDialogGoneAndPollingBack();

        // OK switches the old mapping's three-wire set-up off at once, before the outputs go off.
        const auto frames = FramesSince(mark);
        const auto off0 = std::find(frames.begin(), frames.end(), offChannel0);
        const auto firstDisable = std::find(frames.begin(), frames.end(), kDisableFrames[0]);
        ASSERT_NE(off0, frames.end());
        ASSERT_NE(firstDisable, frames.end());
        EXPECT_LT(off0, firstDisable);
        ASSERT_NE(off0 + 1, frames.end());
        EXPECT_EQ(*(off0 + 1), offChannel1);

        // The posted change switches it on again for the new mapping: with the three-wire step, and once more
        // after the assignment table.
        const size_t posted = FrameMark();
        EXPECT_EQ(HandleSettingsPosts(), 1);
        const auto after = FramesSince(posted);
        std::vector<Bytes> threeWire;
        std::copy_if(after.begin(), after.end(), std::back_inserter(threeWire),
                     [](const Bytes& f) { return f.size() > 2 && f[2] == 0xAD; });
        std::vector<Bytes> expected = c.onAgain;
        expected.insert(expected.end(), c.onAgain.begin(), c.onAgain.end());
        EXPECT_EQ(threeWire, expected);

        Reconnect();
        EXPECT_EQ(Model()->GetOutputAssignment(), c.chosen);
        EXPECT_TRUE(Model()->GetThreeWireMode(0));
        EXPECT_EQ(vucansim::Controller::instance().state().wiring[c.threeWireChannel].wiring, 3);
    }
}

TEST_F(OutputMappingTest, CancelAndCloseBoxChangeNothing)
{
    Connect();
    for (const bool viaCancel : {true, false}) {
        SCOPED_TRACE(viaCancel ? "CANCEL" : "close box");
        const size_t mark = FrameMark();
        int result = 0;
        ChannelConfiguration([&](OutputMapping& dialog) {
            ClickRow(dialog, 1);
            if (viaCancel)
                PressButton(dialog, "CANCEL");
            else
                dialog.Close(); // the title bar's close box
            result = dialog.IsModal() ? 0 : dialog.GetReturnCode();
        });
        EXPECT_EQ(result, viaCancel ? wxID_ABORT : wxID_CANCEL);
        EXPECT_EQ(Model()->GetOutputAssignment(), 0);
        EXPECT_TRUE(CodesSince(mark).empty()) << "nothing is sent";
        ExpectDialogGoneAndPollingBack();
    }
}

} // namespace
} // namespace dialogtest
