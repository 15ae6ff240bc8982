// The Diagnostics dialog against the simulated controller behind the real HID port.
#include "app/Diagnostics.h"
#include "app/VandorFrame.h"
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "platform/Catalogs.h"
#include "tests/sim/controller/CommandInjection.h"
#include "tests/support/Failures.h"
#include "tests/windows/WindowTestSupport.h"
#include "util/IOException.h"

#include <ostream>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/icon.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "tests/support/KeyPress.h"
#include <wx/utils.h>

using namespace windowtest;
using vucansim::CommandInjection;

namespace {

using qorcode::cmd::kReadVoltage;
using qorcode::cmd::kTemperature;
using qorcode::cmd::kFuseAverage;
using qorcode::cmd::kFuseState;
using qorcode::cmd::kFusePeak;

// Designer names of the texts that a refresh writes.
const char* const kAverageNames[4] = {"ID_STATICTEXT13", "ID_STATICTEXT5", "ID_STATICTEXT15", "ID_STATICTEXT17"};
// Entry ch of this array and of kAverageNames belong to the same channel, so channel 1's average
// is ID_STATICTEXT5 and its peak is ID_STATICTEXT10; the tests index both by channel.
const char* const kPeakNames[4] = {"ID_STATICTEXT14", "ID_STATICTEXT10", "ID_STATICTEXT11", "ID_STATICTEXT12"};
const char* const kTemperatureValue = "ID_STATICTEXT7";
const char* const kBatteryValue = "ID_STATICTEXT3";
const char* const kCanbusValue = "ID_STATICTEXT4";
// The horn input's value text forms one row with its label ID_STATICTEXT18 and its unit
// ID_STATICTEXT20, and the three are hidden together for a product without a horn input.
const char* const kHornValue = "ID_STATICTEXT19";

// The dialog over the test's own link and record instead of a main window's.
class TestDiagnostics : public Diagnostics {
public:
    // It hands the dialog no parent and the addresses of the fixture's link and device record, so
    // the dialog reads through them and not through a main window.
    TestDiagnostics(qorcode::vuCANInterface& link, const ConnectedDevice& device)
        : Diagnostics(nullptr, &link, &device)
    {
    }

    // It looks a window up by its designer name through Named, scoped to this dialog. Where a name
    // could be absent, callers assert that the result is not null.
    wxWindow* Control(const char* name) { return Named(name, this); }
    // The label comes back as UTF-8 so it compares directly with the char literals in the
    // expectations.
    std::string Text(const char* name) { return Control(name)->GetLabel().utf8_string(); }
};

// Each test gets a fresh, hidden TestDiagnostics over the base fixture's link, device record and
// simulated controller. The base fixture's sequence() records the commands the controller
// received.
class DiagnosticsTest : public WindowControllerTest {
protected:
    void SetUp() override
    {
        WindowControllerTest::SetUp();
        dialog = new TestDiagnostics(link, device);
        // Without this call the texts start greyed, as
        // GreyedBeforeAnyConnectionAndWhileNoneIsThere shows, and the colour checks on live texts
        // would not hold.
        dialog->ShowConnectionState(true); // the test's link is open, as after a connection
    }
    void TearDown() override
    {
        // The dialog is deleted before the base fixture tears down the link and device it was
        // given.
        delete dialog;
        WindowControllerTest::TearDown();
    }

    // Values that differ in every field, so a text shows where it came from.
    void setTypicalReadings()
    {
        // The arguments are battery, CAN bus and horn voltage in millivolts, then the temperature
        // in hundredths of a degree. Traced through ShownRefreshFillsEveryText: 12600 shows as
        // "12.60", 5000 as "5.00", 3300 as "3.30" and 2345 as "23.45".
        setMeasurements(12600, 5000, 3300, 2345);
        // The arguments are channel, fuse state, average and peak current in milliamps. Here 1250
        // shows as "Average:  1.25 A" and 4000 as "Peak:       4.00 A"; channel 3's peak of 4001
        // also rounds to "4.00 A".
        setFuse(0, 0, 1250, 4000);
        setFuse(1, 0, 500, 2010);
        setFuse(2, 0, 20, 30);
        setFuse(3, 0, 3999, 4001);
    }

    // The dialog with the typical readings and channel 3 overloaded, live or greyed, saved for a person to look at.
    void shootWithAnOverload(bool live, const char* name, wxBitmap& shot)
    {
        // Product 3 reports a horn input once ReadProductId has run, so the horn row stays in the
        // shot.
        useProduct(3);
        device.ReadProductId();
        setTypicalReadings();
        // A fuse state of 1 marks channel 3 as tripped, so its average text shows "Overload!" in
        // red, and its average of 0 is never read.
        setFuse(3, 1, 0, 5230);
        dialog->SetPosition(wxPoint(20, 20));
        dialog->Show();
        // The refresh runs while the link is live, and only then is the connection state applied.
        // A greyed shot therefore still holds the readings and the overload text.
        dialog->RefreshMeasurements();
        dialog->ShowConnectionState(live);
        // Events are pumped for about 200 ms so that pending layout and paint events are handled
        // before the window is grabbed.
        for (int i = 0; i < 10; ++i) {
            wxYield();
            wxMilliSleep(20);
        }
        // This forces any remaining invalid area to paint now, so the grab sees the final drawing.
        dialog->Update();
        ASSERT_NO_FATAL_FAILURE(grabWindow(*dialog, shot));
        ASSERT_NO_FATAL_FAILURE(saveArtifact(shot, name));
    }

    // The recorded commands are reduced to their codes, dropping the arguments, for tests that
    // only check the order of reads.
    std::vector<uint8_t> codes() const
    {
        std::vector<uint8_t> out;
        for (const auto& c : sequence())
            out.push_back(c.first);
        return out;
    }

    TestDiagnostics* dialog = nullptr;
};

// A new dialog stores zeroes and is hidden. Every text sits on the white panel at 12 point, normal
// weight, with the designer's label and its own window id.
TEST_F(DiagnosticsTest, StartsWithZeroesAndTheDesignerLayout)
{
    EXPECT_EQ(0u, dialog->GetBatteryVoltage());
    EXPECT_EQ(0u, dialog->GetCanbusVoltage());
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(0u, dialog->GetFuseState(ch));
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ("Diagnostics", dialog->GetTitle().utf8_string());
    EXPECT_TRUE(dialog->HasFlag(wxCAPTION) && dialog->HasFlag(wxSYSTEM_MENU) && dialog->HasFlag(wxCLOSE_BOX));

    struct Expected {
        const char* name;
        const char* text;
    };
    // The labels are compared character for character, including the run of spaces after "Peak:"
    // that lines the value up with "Average:"; ID_STATICTEXT16 is empty.
    const Expected texts[] = {
        {"ID_STATICTEXT13", "Average:  0.00 A"}, {"ID_STATICTEXT14", "Peak:       0.00 A"},
        {"ID_STATICTEXT5", "Average:  0.00 A"},  {"ID_STATICTEXT10", "Peak:       0.00 A"},
        {"ID_STATICTEXT15", "Average:  0.00 A"}, {"ID_STATICTEXT11", "Peak:       0.00 A"},
        {"ID_STATICTEXT17", "Average:  0.00 A"}, {"ID_STATICTEXT12", "Peak:       0.00 A"},
        {"ID_STATICTEXT6", "Temperature:"},      {"ID_STATICTEXT7", "0"},
        {"ID_STATICTEXT16", ""},                 {"ID_STATICTEXT1", "Battery Voltage:"},
        {"ID_STATICTEXT3", "0"},                 {"ID_STATICTEXT8", "V"},
        {"ID_STATICTEXT2", "CANBUS Voltage:"},   {"ID_STATICTEXT4", "0"},
        {"ID_STATICTEXT9", "V"},                 {"ID_STATICTEXT18", "Horn Input Voltage:"},
        {"ID_STATICTEXT19", "0"},                {"ID_STATICTEXT20", "V"},
    };
    wxWindow* panel = dialog->Control("ID_PANEL1");
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(*wxWHITE, panel->GetBackgroundColour());
    std::vector<wxWindowID> ids;
    for (const Expected& e : texts) {
        SCOPED_TRACE(e.name);
        wxWindow* text = dialog->Control(e.name);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(panel, text->GetParent());
        EXPECT_EQ(e.text, text->GetLabel().utf8_string());
        EXPECT_EQ(12, text->GetFont().GetPointSize());
        EXPECT_EQ(wxFONTWEIGHT_NORMAL, text->GetFont().GetWeight());
        ids.push_back(text->GetId());
    }
    // After sorting, any duplicate ids are neighbours, so adjacent_find returns end only when all
    // ids differ.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end())) << "window ids must be unique";

    // The red, yellow and white texts are at least as wide as the layout asks.
    EXPECT_GE(dialog->Control("ID_STATICTEXT13")->GetSize().x, 85);
    EXPECT_GE(dialog->Control("ID_STATICTEXT15")->GetSize().x, 100);
    EXPECT_GE(dialog->Control("ID_STATICTEXT12")->GetSize().x, 100);
    // Fitted: the content needs all of the dialog and no more.
    EXPECT_EQ(dialog->GetMinSize(), dialog->GetSize());
}

// The tests' fonts hold neither "Lucida Grande" nor "Arial" but Liberation Sans, Arial's metrics: every text is set
// in it. The window icon is the 256 x 256 program image.
TEST_F(DiagnosticsTest, TextsTakeArialsMetricsWithoutArialAndTheIconIsBuiltIn)
{
    // The three names cover an average value, a row label and the horn value, so every kind of
    // text is checked.
    for (const char* name : {"ID_STATICTEXT13", "ID_STATICTEXT6", "ID_STATICTEXT19"})
        EXPECT_EQ("Liberation Sans", dialog->Control(name)->GetFont().GetFaceName().utf8_string()) << name;

    // There is exactly one icon in the bundle, so index 0 is the program image.
    ASSERT_EQ(1u, dialog->GetIcons().GetIconCount());
    const wxIcon icon = dialog->GetIcons().GetIconByIndex(0);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(256, icon.GetWidth());
    EXPECT_EQ(256, icon.GetHeight());
}

// The close box only hides the dialog: it stays for the run and keeps its stored values.
TEST_F(DiagnosticsTest, CloseBoxOnlyHides)
{
    setTypicalReadings();
    dialog->Show();
    dialog->RefreshMeasurements();
    ASSERT_TRUE(dialog->IsShown());

    // Close returning true means the close was not vetoed. The dialog is only hidden and is never
    // queued for deletion through wxPendingDelete.
    EXPECT_TRUE(dialog->Close());
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(wxPendingDelete.Member(dialog)) << "closing must not destroy the dialog";
    // Yielding gives a queued deletion the chance to run; the getters below then prove the object
    // and its stored values survived.
    for (int i = 0; i < 5; ++i)
        wxYield();
    EXPECT_EQ(12600u, dialog->GetBatteryVoltage());
    EXPECT_EQ("12.60", dialog->Text(kBatteryValue));

    dialog->Show();
    EXPECT_TRUE(dialog->IsShown());
}

// Escape does what the close box does, with a real key press.
TEST_F(DiagnosticsTest, EscapeOnlyHidesAsTheCloseBoxDoes)
{
    setTypicalReadings();
    dialog->Show();
    dialog->RefreshMeasurements();
    // XInput sends a real Escape key press, and the dialog must hold the keyboard focus on screen
    // to receive it.
    testsupport::XInput x;
    ASSERT_TRUE(x.Ok());
    ASSERT_TRUE(testsupport::FocusOnScreen(x, *dialog));
    x.Key(XK_Escape);
    // The hide goes through the event loop, so events are pumped until the dialog is hidden; the
    // call returns whether that happened.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !dialog->IsShown(); }));
    EXPECT_FALSE(wxPendingDelete.Member(dialog)) << "closing must not destroy the dialog";
    EXPECT_EQ(12600u, dialog->GetBatteryVoltage());
    EXPECT_EQ("12.60", dialog->Text(kBatteryValue));
}

// While the dialog is hidden, a refresh sends seven commands: three voltage reads and the four
// fuse states. The voltage arguments 4, 0 and 7 are CAN bus, battery and horn input, in the order
// the failure cases below confirm.
TEST_F(DiagnosticsTest, HiddenRefreshReadsOnlyVoltagesAndFuseStates)
{
    setTypicalReadings();
    // Channel 2 trips, and the tripped state is stored even though nothing is drawn.
    setFuse(2, 1, 20, 30);
    dialog->RefreshMeasurements();

    EXPECT_EQ(12600u, dialog->GetBatteryVoltage());
    EXPECT_EQ(5000u, dialog->GetCanbusVoltage());
    const uint32_t states[4] = {0, 0, 1, 0};
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(states[ch], dialog->GetFuseState(ch)) << "channel " << ch;

    const std::vector<std::pair<uint8_t, Bytes>> expected = {
        {kReadVoltage, {4}}, {kReadVoltage, {0}}, {kReadVoltage, {7}}, {kFuseState, {0}},
        {kFuseState, {1}},   {kFuseState, {2}},   {kFuseState, {3}},
    };
    EXPECT_EQ(expected, sequence());
    // Hidden, the texts are not touched.
    EXPECT_EQ("0", dialog->Text(kBatteryValue));
    // Channel 2 is tripped, yet its text keeps the designer label, which shows that no "Overload!"
    // was written while the dialog was hidden.
    EXPECT_EQ("Average:  0.00 A", dialog->Text(kAverageNames[2]));
}

// Once shown, a refresh also reads the averages, the peaks and the temperature, and writes every
// value text in black.
TEST_F(DiagnosticsTest, ShownRefreshFillsEveryText)
{
    setTypicalReadings();
    dialog->Show();
    dialog->RefreshMeasurements();

    const char* averages[4] = {"Average:  1.25 A", "Average:  0.50 A", "Average:  0.02 A", "Average:  4.00 A"};
    const char* peaks[4] = {"Peak:       4.00 A", "Peak:       2.01 A", "Peak:       0.03 A", "Peak:       4.00 A"};
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(averages[ch], dialog->Text(kAverageNames[ch]));
        EXPECT_EQ(*wxBLACK, dialog->Control(kAverageNames[ch])->GetForegroundColour());
        EXPECT_EQ(peaks[ch], dialog->Text(kPeakNames[ch]));
    }
    EXPECT_EQ("23.45", dialog->Text(kTemperatureValue));
    EXPECT_EQ("12.60", dialog->Text(kBatteryValue));
    EXPECT_EQ("5.00", dialog->Text(kCanbusValue));
    EXPECT_EQ("3.30", dialog->Text(kHornValue));

    // 3 voltages, 4 fuse states, 4 averages, 4 peaks and the temperature, in that order.
    const std::vector<uint8_t> expected = {kReadVoltage, kReadVoltage, kReadVoltage, kFuseState,   kFuseState,
                                           kFuseState,   kFuseState,   kFuseAverage, kFuseAverage, kFuseAverage,
                                           kFuseAverage, kFusePeak,    kFusePeak,    kFusePeak,    kFusePeak,
                                           kTemperature};
    // Only the codes are compared; the arguments of the added reads are not pinned here.
    EXPECT_EQ(expected, codes());
}

// Fuse state 3 shows "Overload!" in red, as states 1 and 2 do in other tests. A later refresh that
// reads the fuse as intact restores the average text and its black colour.
TEST_F(DiagnosticsTest, OverloadedChannelShowsRedUntilItsFuseRecovers)
{
    setTypicalReadings();
    setFuse(1, 3, 500, 7000);
    dialog->Show();
    dialog->RefreshMeasurements();

    EXPECT_EQ("Overload!", dialog->Text(kAverageNames[1]));
    EXPECT_EQ(wxColour(255, 64, 64), dialog->Control(kAverageNames[1])->GetForegroundColour());
    // The peak is still shown, in its usual colour.
    EXPECT_EQ("Peak:       7.00 A", dialog->Text(kPeakNames[1]));
    // 15 is the shown refresh's 16 commands minus channel 1's skipped average read.
    EXPECT_EQ(15u, sequence().size()) << "the overloaded channel's average is not read";

    // State 0 with an average of 640 mA is read again and shows as "0.64 A".
    setFuse(1, 0, 640, 7000);
    dialog->RefreshMeasurements();
    EXPECT_EQ("Average:  0.64 A", dialog->Text(kAverageNames[1]));
    EXPECT_EQ(*wxBLACK, dialog->Control(kAverageNames[1])->GetForegroundColour());
}

// The temperature is a signed 16-bit count of hundredths. -32768, the type's minimum, shows as
// "-327.68", and -200 keeps its trailing zeroes as "-2.00".
TEST_F(DiagnosticsTest, TemperatureIsSignedHundredths)
{
    dialog->Show();
    const struct {
        int16_t hundredths;
        const char* shown;
    } cases[] = {{-550, "-5.50"}, {2345, "23.45"}, {-200, "-2.00"}, {0, "0.00"}, {-32768, "-327.68"}};
    for (const auto& c : cases) {
        setMeasurements(12000, 2500, 0, c.hundredths);
        dialog->RefreshMeasurements();
        EXPECT_EQ(c.shown, dialog->Text(kTemperatureValue)) << c.hundredths;
    }
}

// Voltages and currents go through single precision before they are formatted with two decimals.
// The texts then widen, and so does the dialog.
TEST_F(DiagnosticsTest, LargeReadingsKeepTwoDecimalsAndGrowTheDialog)
{
    dialog->Show();
    const wxSize before = dialog->GetSize();
    // 4294967295 is the largest uint32_t CAN bus reading, and 16777216 mA becomes 16777.216 A,
    // shown as "16777.22".
    setMeasurements(65535, 4294967295u, 100000, 12000);
    setFuse(0, 0, 16777216, 25000);
    dialog->RefreshMeasurements();
    EXPECT_EQ("65.54", dialog->Text(kBatteryValue)); // 65.535 in single precision rounds up
    EXPECT_EQ("4294967.50", dialog->Text(kCanbusValue)); // single precision, as the controller tool always did
    EXPECT_EQ("100.00", dialog->Text(kHornValue));
    EXPECT_EQ("Average:  16777.22 A", dialog->Text(kAverageNames[0]));
    EXPECT_EQ("Peak:       25.00 A", dialog->Text(kPeakNames[0]));
    // Every text still fits.
    for (const char* name : {kCanbusValue, kAverageNames[0]}) {
        wxWindow* text = dialog->Control(name);
        // A width at least the best width means the longer text is not clipped.
        EXPECT_GE(text->GetSize().x, text->GetBestSize().x) << name;
    }
    EXPECT_GE(dialog->GetSize().x, before.x);
}

// The fixture's device record, with no product chosen, has no horn input. After the first shown
// refresh the horn row is hidden, but its voltage is still read and its text still written.
TEST_F(DiagnosticsTest, ProductWithoutHornInputLosesTheRowForGood)
{
    dialog->Show();
    setMeasurements(12000, 2500, 1800, 2000);
    dialog->RefreshMeasurements();
    EXPECT_FALSE(dialog->Control(kHornValue)->IsShown());
    EXPECT_FALSE(dialog->Control("ID_STATICTEXT18")->IsShown());
    EXPECT_FALSE(dialog->Control("ID_STATICTEXT20")->IsShown());
    EXPECT_TRUE(dialog->Control(kBatteryValue)->IsShown());
    // Its input is read all the same.
    EXPECT_EQ(Bytes{7}, sequence()[2].second);
    EXPECT_EQ("1.80", dialog->Text(kHornValue));

    // A product with a horn input connected later does not bring it back.
    useProduct(3);
    // The record now reports a horn input, yet the row stays hidden: hiding happens once and is
    // never undone.
    device.ReadProductId();
    ASSERT_TRUE(device.HasHornInput());
    dialog->RefreshMeasurements();
    EXPECT_FALSE(dialog->Control(kHornValue)->IsShown());
}

TEST_F(DiagnosticsTest, ProductWithHornInputKeepsTheRow)
{
    // Product 5 has a horn input, so the refresh hides nothing, and the unchanged dialog height
    // shows no relayout removed a row.
    useProduct(5);
    device.ReadProductId();
    dialog->Show();
    const int heightBefore = dialog->GetSize().y;
    dialog->RefreshMeasurements();
    EXPECT_TRUE(dialog->Control(kHornValue)->IsShown());
    EXPECT_EQ(heightBefore, dialog->GetSize().y);
}

// The voltage group box is found by its label among the panel's children. With the fixture's
// product lacking a horn input, the refresh hides the row and the box gets shorter.
TEST_F(DiagnosticsTest, HiddenHornRowShrinksTheVoltageGroup)
{
    dialog->Show();
    wxWindow* group = nullptr;
    for (wxWindow* child : dialog->Control("ID_PANEL1")->GetChildren()) {
        if (child->GetLabel() == "Voltage measurement")
            group = child;
    }
    ASSERT_NE(nullptr, group);
    const int heightBefore = group->GetSize().y;
    dialog->RefreshMeasurements();
    EXPECT_LT(group->GetSize().y, heightBefore);
}

// Even before any refresh fills them, the peak texts already have at least their best height.
TEST_F(DiagnosticsTest, ShownBeforeAnyRefreshEveryTextHasItsFullHeight)
{
    dialog->Show();
    for (const char* name : kPeakNames) {
        wxWindow* text = dialog->Control(name);
        EXPECT_GE(text->GetSize().y, text->GetBestSize().y) << name;
    }
}

// Fuse states are stored as read, so 255 comes back as 255. ClearFuseStates sets all four to 0,
// and an index outside 0..3 reads as 0.
TEST_F(DiagnosticsTest, ClearFuseStatesForgetsTrippedFuses)
{
    setFuse(0, 1, 0, 0);
    setFuse(3, 255, 0, 0);
    dialog->RefreshMeasurements();
    EXPECT_EQ(1u, dialog->GetFuseState(0));
    EXPECT_EQ(255u, dialog->GetFuseState(3));
    dialog->ClearFuseStates();
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(0u, dialog->GetFuseState(ch));
    EXPECT_EQ(0u, dialog->GetFuseState(4)) << "out of range reads as intact";
    EXPECT_EQ(0u, dialog->GetFuseState(-1));
}

TEST_F(DiagnosticsTest, ChannelGroupCaptionsCanBeReplaced)
{
    const char* captions[4] = {"Light Circuit One", "Horn Circuit", "Brake Light Circuit", "Light Circuit Two"};
    for (int ch = 0; ch < 4; ++ch)
        dialog->SetChannelGroupCaption(ch, captions[ch]);
    // Channel 4 does not exist, and the call is expected to do nothing.
    dialog->SetChannelGroupCaption(4, "ignored");
    // Each group box holds its channel's texts.
    for (int ch = 0; ch < 4; ++ch) {
        wxWindow* average = dialog->Control(kAverageNames[ch]);
        const wxRect area = average->GetRect();
        bool found = false;
        // The group boxes and the average texts are both children of ID_PANEL1, so their rects
        // share coordinates and Contains compares like with like.
        for (wxWindow* child : dialog->Control("ID_PANEL1")->GetChildren()) {
            if (child->GetLabel() == captions[ch]) {
                found = true;
                EXPECT_TRUE(child->GetRect().Contains(area)) << captions[ch];
            }
        }
        EXPECT_TRUE(found) << captions[ch];
    }
}

// Every text the dialog shows, labels and units included.
const char* const kAllTexts[] = {
    "ID_STATICTEXT13", "ID_STATICTEXT14", "ID_STATICTEXT5", "ID_STATICTEXT10", "ID_STATICTEXT15",
    "ID_STATICTEXT11", "ID_STATICTEXT17", "ID_STATICTEXT12", "ID_STATICTEXT6", "ID_STATICTEXT7",
    "ID_STATICTEXT16", "ID_STATICTEXT1", "ID_STATICTEXT3", "ID_STATICTEXT8", "ID_STATICTEXT2",
    "ID_STATICTEXT4", "ID_STATICTEXT9", "ID_STATICTEXT18", "ID_STATICTEXT19", "ID_STATICTEXT20",
};

// Whether every text is greyed (true) or every one is live (false); a mix fails. A greyed text has no colour of
// its own, which would keep it from being drawn greyed.
void ExpectGreyed(TestDiagnostics& dialog, bool greyed)
{
    // Each text must be disabled when greyed and enabled when live.
    for (const char* name : kAllTexts) {
        EXPECT_EQ(!greyed, dialog.Control(name)->IsEnabled()) << name;
        if (greyed) {
            // UseForegroundColour being false means no colour of the text's own is set.
            EXPECT_FALSE(dialog.Control(name)->UseForegroundColour()) << name;
        }
    }
    EXPECT_TRUE(dialog.IsEnabled()) << "the dialog itself still closes";
}

// Whether the shot holds a pixel of the overload red.
bool HasOverloadRed(const wxImage& image, const wxRect& area)
{
    // The overload red (255, 64, 64) passes these thresholds. Greys, black and white fail them,
    // because their channels are nearly equal.
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x)
            if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 120 && image.GetBlue(x, y) < 120)
                return true;
    return false;
}

TEST_F(DiagnosticsTest, GreyedBeforeAnyConnectionAndWhileNoneIsThere)
{
    // This dialog never had ShowConnectionState(true), so it starts greyed, and showing it does
    // not change that.
    TestDiagnostics fresh(link, device);
    ExpectGreyed(fresh, true);
    fresh.Show();
    ExpectGreyed(fresh, true);

    fresh.ShowConnectionState(true);
    ExpectGreyed(fresh, false);
    setTypicalReadings();
    // Fuse state 2 on channel 1 also gives "Overload!".
    setFuse(1, 2, 0, 7000);
    fresh.RefreshMeasurements();
    ASSERT_EQ("Overload!", fresh.Text(kAverageNames[1]));

    // Greying changes no text and no stored value; the overload is greyed like the rest.
    fresh.ShowConnectionState(false);
    ExpectGreyed(fresh, true);
    EXPECT_TRUE(fresh.IsShown());
    EXPECT_EQ("Overload!", fresh.Text(kAverageNames[1]));
    EXPECT_EQ("Average:  1.25 A", fresh.Text(kAverageNames[0]));
    EXPECT_EQ("12.60", fresh.Text(kBatteryValue));
    EXPECT_EQ("23.45", fresh.Text(kTemperatureValue));
    EXPECT_EQ(12600u, fresh.GetBatteryVoltage());
    EXPECT_EQ(5000u, fresh.GetCanbusVoltage());
    EXPECT_EQ(2u, fresh.GetFuseState(1));

    // Live again, each text has the colour of its reading back before the next refresh comes.
    fresh.ShowConnectionState(true);
    ExpectGreyed(fresh, false);
    EXPECT_EQ(wxColour(255, 64, 64), fresh.Control(kAverageNames[1])->GetForegroundColour());
    EXPECT_EQ(*wxBLACK, fresh.Control(kAverageNames[0])->GetForegroundColour());
}

// Greyed, the dialog still closes with Escape and its close box, and comes back greyed.
TEST_F(DiagnosticsTest, GreyedDialogStillClosesWithEscapeAndItsCloseBox)
{
    // Greying happens before the dialog is shown, so the dialog is greyed when the Escape key
    // arrives.
    dialog->ShowConnectionState(false);
    dialog->Show();
    testsupport::XInput x;
    ASSERT_TRUE(x.Ok());
    ASSERT_TRUE(testsupport::FocusOnScreen(x, *dialog));
    x.Key(XK_Escape);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !dialog->IsShown(); })) << "Escape closes it";
    EXPECT_FALSE(wxPendingDelete.Member(dialog));

    dialog->Show();
    // Shown again, the dialog is still greyed, because hiding it did not change its connection
    // state.
    ExpectGreyed(*dialog, true);
    EXPECT_TRUE(dialog->Close());
    EXPECT_FALSE(dialog->IsShown());
}

// A refresh in which one command fails: what is logged and which stored values change.
struct FailureCase {
    const char* name;
    uint8_t code;
    // The count starts at 1: in CanbusVoltage, occurrence 1 is the first voltage read of the
    // refresh.
    unsigned occurrence; // among this refresh's commands of that code
    const char* logged;  // empty: nothing is logged
    // These flags say whether the CAN bus and battery stored values, the voltage texts and the
    // temperature text took the second refresh's values. The hornTextNew flag governs the battery
    // text too.
    bool canbusNew, batteryNew, hornTextNew, temperatureNew;
    uint32_t fuseStates[4]; // after the refresh; the old states are 1, the new ones 0
};

// The case's name stands for it in test names and messages (the default would print its bytes, pointers included).
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiagnosticsFailureTest : public DiagnosticsTest, public ::testing::WithParamInterface<FailureCase> {};

// The first refresh stores old values with every fuse tripped. The second sees new values with
// every fuse intact, and the controller rejects exactly one chosen command.
TEST_P(DiagnosticsFailureTest, FailingReadEndsTheRefreshWhereTheDialogSays)
{
    const FailureCase& c = GetParam();
    useProduct(3); // keeps the horn row
    device.ReadProductId();
    dialog->Show();
    // A first refresh with "old" values everywhere.
    setMeasurements(11000, 1000, 1100, 1111);
    for (int ch = 0; ch < 4; ++ch)
        setFuse(ch, 1, 100, 200);
    dialog->RefreshMeasurements();
    ASSERT_EQ("11.00", dialog->Text(kBatteryValue));

    // The second refresh sees new values and one failure.
    setMeasurements(12500, 2500, 2200, 2222);
    for (int ch = 0; ch < 4; ++ch)
        setFuse(ch, 0, 300, 400);
    // The controller rejects the occurrence-th command with this code in the coming refresh.
    controller().inject(CommandInjection::errorReply(c.code, 1, c.occurrence));
    // Only the log records made during the second refresh are captured.
    CapturingLog log;
    dialog->RefreshMeasurements();

    // The link logs the rejected reply itself; what the dialog adds comes after it.
    std::vector<testsupport::LoggedRecord> own;
    // The link logs the rejected reply itself as "Response received", and those records are
    // dropped, so only the dialog's own messages are left.
    for (const auto& r : log.records) {
        if (r.text.find("Response received") == std::string::npos)
            own.push_back(r);
    }
    if (*c.logged) {
        // The message after the assertion is only built when it fails; own.front() is only called
        // when the list is not empty.
        ASSERT_EQ(1u, own.size()) << (own.empty() ? "" : own.front().text);
        EXPECT_EQ(c.logged, own.front().text);
        EXPECT_EQ(wxLOG_Error, own.front().level);
    } else {
        // The streamed message is only evaluated when the expectation fails, which means own is
        // not empty.
        EXPECT_TRUE(own.empty()) << own.front().text;
    }
    EXPECT_EQ(c.canbusNew ? 2500u : 1000u, dialog->GetCanbusVoltage());
    EXPECT_EQ(c.batteryNew ? 12500u : 11000u, dialog->GetBatteryVoltage());
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(c.fuseStates[ch], dialog->GetFuseState(ch)) << "channel " << ch;
    EXPECT_EQ(c.hornTextNew ? "2.20" : "1.10", dialog->Text(kHornValue));
    EXPECT_EQ(c.hornTextNew ? "12.50" : "11.00", dialog->Text(kBatteryValue));
    EXPECT_EQ(c.temperatureNew ? "22.22" : "11.11", dialog->Text(kTemperatureValue));
}

// Stored voltages and fuse states change as each one is read, while the value texts change only
// when the refresh reaches its end. In ThirdFuseState, channels 0 and 1 read 0 before the failure,
// and channels 2 and 3 keep the old 1. An average failure logs nothing and lets the refresh
// finish. Only the CAN bus and fuse-state messages carry "Error: ".
const FailureCase kFailures[] = {
    {"CanbusVoltage", kReadVoltage, 1, "Error: Reading CANBUS voltage failed", false, false, false, false,
     {1, 1, 1, 1}},
    {"BatteryVoltage", kReadVoltage, 2, "Reading VBAT voltage failed", true, false, false, false, {1, 1, 1, 1}},
    {"HornVoltage", kReadVoltage, 3, "Reading Horn Input voltage failed", true, true, false, false, {1, 1, 1, 1}},
    {"ThirdFuseState", kFuseState, 3, "Error: Reading fuse states failed", true, true, false, false, {0, 0, 1, 1}},
    {"AverageCurrent", kFuseAverage, 2, "", true, true, true, true, {0, 0, 0, 0}},
    {"PeakChannel0", kFusePeak, 1, "Reading channel 0 peak current failed", true, true, false, false, {0, 0, 0, 0}},
    {"PeakChannel1", kFusePeak, 2, "Reading channel 1 peak current failed", true, true, false, false, {0, 0, 0, 0}},
    {"PeakChannel3", kFusePeak, 4, "Reading channel 3 peak current failed", true, true, false, false, {0, 0, 0, 0}},
    {"Temperature", kTemperature, 1, "Reading temperature failed", true, true, false, false, {0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Reads, DiagnosticsFailureTest, ::testing::ValuesIn(kFailures));

// With all fuses intact, the averages are read in channel order, so the second read is channel 1.
// Its text shows "N/A" in black, and the other reads and texts go on.
TEST_F(DiagnosticsTest, UnreadableAverageShowsNotAvailableAndTheRestGoesOn)
{
    setTypicalReadings();
    dialog->Show();
    controller().inject(CommandInjection::errorReply(kFuseAverage, 1, 2));
    dialog->RefreshMeasurements();
    EXPECT_EQ("Average:  1.25 A", dialog->Text(kAverageNames[0]));
    EXPECT_EQ("N/A", dialog->Text(kAverageNames[1]));
    EXPECT_EQ(*wxBLACK, dialog->Control(kAverageNames[1])->GetForegroundColour());
    EXPECT_EQ("Average:  0.02 A", dialog->Text(kAverageNames[2]));
    EXPECT_EQ("Peak:       2.01 A", dialog->Text(kPeakNames[1]));
    EXPECT_EQ("23.45", dialog->Text(kTemperatureValue));
}

TEST_F(DiagnosticsTest, PortFailureReachesTheCaller)
{
    // The first refresh succeeds before the port is unplugged.
    dialog->RefreshMeasurements();
    sim().unplug();
    CapturingLog log;
    // The port's IOException leaves RefreshMeasurements, and none of the dialog's "voltage failed"
    // messages is logged for it.
    ASSERT_TRUE(testsupport::plainFailure<zelutil::IOException>([&] { dialog->RefreshMeasurements(); }));
    for (const auto& r : log.records)
        EXPECT_EQ(std::string::npos, r.text.find("voltage failed")) << r.text;
    // Plugging the port back in returns the simulated port to its connected state after the test.
    sim().plugIn();
}

TEST_F(DiagnosticsTest, WithoutAMainWindowARefreshDoesNothing)
{
    // A dialog made with only a null parent has no link to read through. Its refresh sends no
    // commands and its stored values stay 0.
    Diagnostics orphan(nullptr);
    orphan.Show();
    orphan.RefreshMeasurements();
    EXPECT_TRUE(sequence().empty());
    EXPECT_EQ(0u, orphan.GetBatteryVoltage());
}

TEST_F(DiagnosticsTest, TheMainWindowsDialogReadsThroughTheMainWindowsLink)
{
    setTypicalReadings();
    setFuse(2, 1, 0, 0);
    // No event loop runs here, so the frame's own timer never ticks.
    VandorFrame* frame = new VandorFrame(nullptr);
    ASSERT_NE(nullptr, diagnosticsDialog);
    EXPECT_EQ(frame, diagnosticsDialog->GetParent());
    // The frame's link is pointed at the test's port, so the simulated controller answers the
    // dialog's reads.
    frame->deviceInterface.setPort(port.get());

    diagnosticsDialog->RefreshMeasurements();
    EXPECT_EQ(12600u, diagnosticsDialog->GetBatteryVoltage());
    EXPECT_EQ(5000u, diagnosticsDialog->GetCanbusVoltage());
    EXPECT_EQ(1u, diagnosticsDialog->GetFuseState(2));
    // Seven commands is the hidden refresh: three voltages and four fuse states.
    EXPECT_EQ(7u, sequence().size());
    // The frame's record holds no product yet (id 0), which has no horn input.
    EXPECT_FALSE(Named("ID_STATICTEXT19", diagnosticsDialog)->IsShown());

    delete frame;
    // Deleting the frame is expected to clear the diagnosticsDialog pointer.
    EXPECT_EQ(nullptr, diagnosticsDialog);
}

TEST_F(DiagnosticsTest, LabelsAreLookedUpAndReadingsAreNot)
{
    // wxTranslations::Set takes ownership of the object, and Set(nullptr) below deletes it again,
    // so German is active only while this dialog is built.
    auto* translations = new wxTranslations;
    translations->SetLanguage("de");
    wxTranslations::Set(translations);
    // The assertion requires Load's result to be empty.
    ASSERT_TRUE(platform::Catalogs::Load(*translations).empty());
    TestDiagnostics german(link, device);
    wxTranslations::Set(nullptr);

    // Labels, the title and group captions are translated when the dialog is built. Texts written
    // by a refresh, such as "Average:" and "Overload!", stay in English.
    EXPECT_EQ("Diagnose", german.GetTitle().utf8_string());
    EXPECT_EQ("Mittel:  0.00 A", german.Text(kAverageNames[0]));
    EXPECT_EQ("Batteriespannung:", german.Text("ID_STATICTEXT1"));
    bool found = false;
    for (wxWindow* child : german.Control("ID_PANEL1")->GetChildren())
        found = found || child->GetLabel() == wxString::FromUTF8("Roter Kanal");
    EXPECT_TRUE(found);

    setTypicalReadings();
    setFuse(1, 1, 0, 0);
    german.Show();
    german.RefreshMeasurements();
    EXPECT_EQ("Average:  1.25 A", german.Text(kAverageNames[0]));
    EXPECT_EQ("Overload!", german.Text(kAverageNames[1]));
}

TEST_F(DiagnosticsTest, ScreenshotWithLiveValues)
{
    wxBitmap shot;
    ASSERT_NO_FATAL_FAILURE(shootWithAnOverload(true, "diagnostics.png", shot));
    // The panel is white where nothing is drawn.
    const wxImage image = shot.ConvertToImage();
    // The pixel two in from the bottom-right corner is bare panel, so its red channel is 255.
    EXPECT_EQ(255, image.GetRed(shot.GetWidth() - 2, shot.GetHeight() - 2));
}

TEST_F(DiagnosticsTest, ScreenshotGreyed)
{
    wxBitmap shot;
    ASSERT_NO_FATAL_FAILURE(shootWithAnOverload(false, "diagnostics-greyed.png", shot));
    // "Overload!" is drawn greyed too, not in its alarm red.
    wxWindow* overload = dialog->Control(kAverageNames[3]);
    ASSERT_EQ("Overload!", dialog->Text(kAverageNames[3]));
    // The overload text's screen position is turned into dialog client coordinates, on the
    // assumption that the shot starts at the client origin.
    const wxRect area(dialog->ScreenToClient(overload->GetScreenPosition()), overload->GetSize());
    EXPECT_FALSE(HasOverloadRed(shot.ConvertToImage(), area));
}

} // namespace
