// The panel fixture: connection with a chosen assignment, control events, frames and stored filters.
#include "tests/panels/PanelFixture.h"

#include "app/wxCustomMenuButton.h"
#include "link/CommandCodes.h"
#include "platform/ImageLoader.h"
#include "tests/sim/controller/Controller.h"

#include <wx/app.h>
#include <wx/image.h>

#include "tests/panels/KeyboardToggle.h"

using qorcode::cmd::kSetFilters;

namespace paneltest {

void PanelTest::SetUp()
{
    FrameTest::SetUp();
    // Counts every settings-changed event that reaches the frame. Skip lets the frame's own
    // handler run after this one, so counting does not stop the change from being applied.
    frame->Bind(EVT_SETTINGS_CHANGED, [this](wxCommandEvent& event) {
        ++posts_;
        event.Skip();
    });
}

void PanelTest::StoreAssignment(vucansim::ControllerState& s, int assignment)
{
    // The load reads filter 44 A (0: assignment 0), then filter 3 E (2: assignment 1), then filter 43 E (1:
    // assignment 2, else 3).
    s.filters[44].a = assignment == 0 ? 0 : 4;
    // Worked example: for assignment 1, filter 44 A is 4, which is not the value for assignment 0,
    // and filter 3 E is 2, so the load settles on 1. For assignment 3, the values are 4, 8 and 2,
    // none of the chosen values match, and the load falls through to 3.
    s.filters[3].e = assignment == 1 ? 2 : 8;
    s.filters[43].e = assignment == 2 ? 1 : 2;
}

void PanelTest::ConnectWithAssignment(int assignment)
{
    // The device state is edited before Connect, so the first load reads it. The ASSERT leaves
    // only this helper on failure, so a caller goes on unless it checks for a fatal failure.
    Device([&](vucansim::ControllerState& s) { StoreAssignment(s, assignment); });
    Connect();
    ASSERT_EQ(Config().GetOutputAssignment(), assignment);
}

DevConfig::DeviceConfiguration& PanelTest::Config()
{
    // Only meaningful once Connect has given the connected device a current configuration.
    return *frame->connectedDevice.GetCurrentConfiguration();
}

void PanelTest::Reconfigure(const std::function<void(DevConfig::DeviceConfiguration&)>& change)
{
    change(Config());
    // The order is change, then apply, then rebuild, so the new panels show the applied values.
    // Look up controls after this call, not before.
    Config().ApplyChanges();
    frame->BuildChannelPanels();
}

void PanelTest::Slide(wxSlider* slider, int position)
{
    // The value is set before the event is sent, so handlers that read the slider see the position
    // a drag would leave. The event also carries it through SetInt.
    slider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(position);
    // HandleWindowEvent runs the control's handlers at once, so their direct effects are visible
    // on return. Whatever they queue for later waits for ApplyPosted.
    slider->HandleWindowEvent(event);
}

void PanelTest::Toggle(wxBitmapToggleButton* toggle, bool pressed)
{
    // Same pattern as Slide: the look changes first, then the toggle event carries the new state
    // as 1 or 0.
    toggle->SetValue(pressed);
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, toggle->GetId());
    event.SetEventObject(toggle);
    event.SetInt(pressed ? 1 : 0);
    toggle->HandleWindowEvent(event);
}

void PanelTest::ReleaseOverFuseButton(PanelBase* panel)
{
    // The enter event comes before the release, in the order a pointer that moved over the button
    // and let go would produce.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    panel->GetFuseButton()->HandleWindowEvent(enter);
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetEventObject(panel->GetFuseButton());
    panel->GetFuseButton()->HandleWindowEvent(release);
}

void PanelTest::ChooseMenuItem(PanelBase* panel, long id)
{
    // The menu event goes to the panel itself, with the item's id narrowed to int as the event
    // takes it.
    wxCommandEvent event(wxEVT_MENU, static_cast<int>(id));
    event.SetEventObject(panel);
    panel->HandleWindowEvent(event);
}

std::vector<std::vector<uint8_t>> PanelTest::FramesSinceMark(uint8_t code) const
{
    std::vector<std::vector<uint8_t>> frames;
    // Copies every host frame the simulator recorded. The loop starts at the mark, so frames from
    // before MarkFrames are skipped, and a mark at or past the end gives an empty result.
    const auto all = vucansim::Simulator::instance().hostFrames();
    for (size_t i = frameMark_; i < all.size(); ++i)
        if (all[i].frame.code == code)
            frames.push_back(all[i].bytes);
    return frames;
}

void PanelTest::MarkFrames()
{
    // Example: with 12 frames recorded, the mark becomes 12, and FramesSinceMark then looks only
    // at frame 12 onward.
    frameMark_ = vucansim::Simulator::instance().hostFrames().size();
}

unsigned PanelTest::ApplyPosted()
{
    // Compares the filter-write request count before and after running queued events. For example,
    // 5 before and 6 after returns 1.
    const unsigned before = Requests(kSetFilters);
    if (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
    return Requests(kSetFilters) - before;
}

Filter PanelTest::Stored(unsigned filter)
{
    // at() throws std::out_of_range for an index past the controller's filter table.
    return vucansim::Controller::instance().state().filters.at(filter);
}

void PanelTest::ExpectBrakeLevels(LevelRow& tail, LevelRow& brake, int tailPercent, int brakePercent)
{
    EXPECT_EQ(Config().GetTailBrightness(), static_cast<unsigned>(tailPercent));
    EXPECT_EQ(Config().GetBrakeBrightness(), static_cast<unsigned>(brakePercent));
    // Sliders step in tens of percent: a slider at 2 stands for 20 %.
    EXPECT_EQ(tail.slider->GetValue() * 10, tailPercent);
    EXPECT_EQ(brake.slider->GetValue() * 10, brakePercent);
    // D holds the percent in both its low and high byte. For example, 20 gives 20 | 5120 = 5140.
    EXPECT_EQ(Stored(33).d, tailPercent | tailPercent << 8);
    EXPECT_EQ(Stored(35).d, brakePercent | brakePercent << 8);
    EXPECT_EQ(tail.value->GetLabel(), wxString::Format("%d %%", tailPercent));
    EXPECT_EQ(brake.value->GetLabel(), wxString::Format("%d %%", brakePercent));
}

bool PanelTest::ModesOffered(BrakeModes& modes)
{
    const bool offered = modes.ModesEnabled();
    // Mode 0 is not checked, since only modes 1 and up follow whether modes are offered.
    for (int mode = 1; mode < kBrakeModes; ++mode)
        EXPECT_EQ(modes.Button(mode)->IsEnabled(), offered) << "mode " << mode;
    return offered;
}

int PanelTest::SelectedMode(BrakeModes& modes)
{
    // -1 means none is selected. If two are selected, the failure is logged and the later mode is
    // returned.
    int selected = -1;
    for (int mode = 0; mode < kBrakeModes; ++mode)
        if (modes.Button(mode)->GetValue()) {
            EXPECT_EQ(selected, -1) << "two modes selected";
            selected = mode;
        }
    return selected;
}

void PanelTest::SetBrakeLevelsApart()
{
    Reconfigure([](DevConfig::DeviceConfiguration& c) {
        c.SetBrightness(0, BRIGHTNESS_TAIL, 20);
        c.SetBrightness(0, BRIGHTNESS_BRAKE, 80);
    });
}

void PanelTest::ExpectSpaceToggles(wxBitmapToggleButton* toggle,
                                   const std::function<bool(DevConfig::DeviceConfiguration&)>& stored)
{
    ASSERT_NE(toggle, nullptr);
    // The window is shown so that the real key presses sent by KeyboardToggle can reach the
    // toggle.
    frame->Show();
    const bool before = toggle->GetValue();
    KeyboardToggle keys;
    EXPECT_TRUE(keys.SpaceShowsNewState(toggle));
    // Runs the settings-changed events the key press queued, so the configuration is read only
    // after the change has been applied.
    ApplyPosted();
    EXPECT_NE(toggle->GetValue(), before);
    EXPECT_EQ(stored(Config()), toggle->GetValue());
}

void PanelTest::ExpectWholeValueAtTheEnd(LevelRow& row, const wxString& text)
{
    // The maximum gives the longest value text, the one most likely to be cut.
    Slide(row.slider, row.slider->GetMax());
    EXPECT_EQ(row.value->GetLabel(), text);
    // Fails when the label is narrower than the full text would need when drawn in its font.
    EXPECT_GE(row.value->GetSize().x, row.value->GetTextExtent(text).x) << text << " is cut";
}

bool PanelTest::ShowsImage(wxStaticBitmap* bitmap, const char* name)
{
    const wxImage shown = bitmap->GetBitmap().ConvertToImage();
    const wxImage expected = platform::ImageLoader::Image(name);
    // An invalid image or a size mismatch counts as not shown, so the byte compare below never
    // reads past either buffer.
    if (!shown.IsOk() || !expected.IsOk() || shown.GetSize() != expected.GetSize())
        return false;
    // RGB data is 3 bytes per pixel; alpha is not compared. For example, a 20×20 image compares
    // 1200 bytes.
    const size_t bytes = static_cast<size_t>(shown.GetWidth()) * shown.GetHeight() * 3;
    return std::equal(shown.GetData(), shown.GetData() + bytes, expected.GetData());
}

} // namespace paneltest
