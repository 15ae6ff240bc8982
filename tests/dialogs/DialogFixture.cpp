// The settings-dialog fixture: the mapping dialog's modal loop driven by a script, the extra settings by events.
#include "tests/dialogs/DialogFixture.h"

#include "app/wxCustomMenuButton.h"
#include "panels/Advanced.h"
#include "panels/OutputMapping.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/slider.h>

namespace dialogtest {

// Returning wxID_NONE lets any dialog run its own modal loop; only an OutputMapping is counted and
// gets the script.
int MappingDriver::Enter(wxDialog* dialog)
{
    auto* mapping = dynamic_cast<OutputMapping*>(dialog);
    if (!mapping)
        return wxID_NONE;
    ++shown;
    // CallAfter queues the lambda, so it runs from inside the dialog's modal loop once that loop
    // dispatches events, when IsModal is already true and the main window's timer state can be
    // sampled.
    mapping->CallAfter([this, mapping] {
        const VandorFrame* frame = frametest::app().GetMainFrame();
        timerRanInside = frame && frame->IsTimerRunning();
        if (script)
            script(*mapping);
        // A script that did not close the dialog would leave ShowModal blocking; cancelling here
        // makes the menu handler return.
        if (mapping->IsModal())
            mapping->EndModal(wxID_CANCEL);
    });
    return wxID_NONE;
}

void DialogTest::SetUp()
{
    FrameTest::SetUp();
    // The mapping dialog's own loop runs for real; every message box is still answered.
    frametest::boxAnswerer().setOtherDialogs(testsupport::OtherDialogs::Show);
    driver.Register();
    // Skip lets the main window's own handler still run after each settings-changed event is
    // counted.
    frame->Bind(EVT_SETTINGS_CHANGED, [this](wxCommandEvent& event) {
        ++settingsPosts;
        event.Skip();
    });
}

void DialogTest::TearDown()
{
    driver.Unregister();
    frametest::boxAnswerer().setOtherDialogs(testsupport::OtherDialogs::Fail);
    FrameTest::TearDown();
}

void DialogTest::ChannelConfiguration(const std::function<void(OutputMapping&)>& script)
{
    // The menu event is handled synchronously, so the whole modal session, script included, ends
    // before the next statement clears the script.
    driver.script = script;
    wxCommandEvent event(wxEVT_MENU, VandorFrame::ID_MENU_CHANNELCONFIGURATION);
    event.SetEventObject(frame);
    frame->HandleWindowEvent(event);
    // Cleared so a later mapping dialog opened without this call gets no stale script.
    driver.script = nullptr;
}

int DialogTest::HandleSettingsPosts()
{
    // Reset first, so the return value counts only the events handled by this one run of the
    // pending queue.
    settingsPosts = 0;
    if (wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
    return settingsPosts;
}

void DialogTest::ExtraSettings()
{
    wxCommandEvent event(wxEVT_MENU, VandorFrame::ID_MENU_EXTRASETTINGS);
    event.SetEventObject(frame);
    frame->HandleWindowEvent(event);
}

namespace {

void SendMouse(wxWindow* window, wxEventType type)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    window->HandleWindowEvent(event);
}

} // namespace

void DialogTest::ClickRow(OutputMapping& dialog, int value)
{
    SendMouse(dialog.GetRow(value), wxEVT_LEFT_UP);
}

void DialogTest::PointAtRow(OutputMapping& dialog, int value, bool enter)
{
    SendMouse(dialog.GetRow(value), enter ? wxEVT_ENTER_WINDOW : wxEVT_LEAVE_WINDOW);
}

void DialogTest::PressButton(wxWindow& dialog, const wxString& label)
{
    // Looks two levels down first, then three; the first custom button whose label matches exactly
    // gets the release, so a duplicate label deeper in the tree is never reached.
    for (wxWindow* strip : dialog.GetChildren())
        for (wxWindow* child : strip->GetChildren())
            if (dynamic_cast<wxCustomMenuButton*>(child) && child->GetLabel() == label) {
                SendMouse(child, wxEVT_LEFT_UP);
                return;
            }
    // The extra-settings dialog keeps its button strip one level deeper.
    for (wxWindow* panel : dialog.GetChildren())
        for (wxWindow* strip : panel->GetChildren())
            for (wxWindow* child : strip->GetChildren())
                if (dynamic_cast<wxCustomMenuButton*>(child) && child->GetLabel() == label) {
                    SendMouse(child, wxEVT_LEFT_UP);
                    return;
                }
    // Reached only when neither depth holds a matching button; the test goes on, marked failed.
    ADD_FAILURE() << "no button " << label.ToStdString();
}

void DialogTest::MoveSlider(const char* name, int position)
{
    // ASSERT_NE returns from this function on a missing slider, so nothing below runs with a null
    // pointer.
    auto* slider = dynamic_cast<wxSlider*>(wxWindow::FindWindowByName(name, advancedDialog));
    ASSERT_NE(slider, nullptr) << name;
    // SetValue sends no event, so the slider event is built and sent by hand, with the position
    // also carried in the event's integer.
    slider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetInt(position);
    event.SetEventObject(slider);
    slider->HandleWindowEvent(event);
}

void DialogTest::PressRestore()
{
    auto* button = dynamic_cast<wxButton*>(wxWindow::FindWindowByName(wxT("ID_BUTTON2"), advancedDialog));
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->HandleWindowEvent(event);
}

size_t DialogTest::FrameMark() const
{
    return vucansim::Simulator::instance().hostFrames().size();
}

std::vector<testsupport::Bytes> DialogTest::FramesSince(size_t mark) const
{
    std::vector<testsupport::Bytes> frames;
    // A mark at or beyond the current count yields an empty list.
    const auto all = vucansim::Simulator::instance().hostFrames();
    for (size_t i = mark; i < all.size(); ++i)
        frames.push_back(all[i].bytes);
    return frames;
}

std::vector<uint8_t> DialogTest::CodesSince(size_t mark) const
{
    std::vector<uint8_t> codes;
    const auto all = vucansim::Simulator::instance().hostFrames();
    for (size_t i = mark; i < all.size(); ++i)
        if (all[i].frame.type == 'S')
            codes.push_back(all[i].frame.code);
    return codes;
}

void DialogTest::Reconnect()
{
    // Dropping first makes Connect read the model from the controller afresh.
    frame->DropConnection();
    Connect();
}

void DialogTest::WireThreeWire(unsigned channel)
{
    // The wiring change takes effect only after syncHardwareBlock on the simulated controller.
    Device([channel](vucansim::ControllerState& s) {
        s.wiring[channel].wiring = 3;
        s.syncHardwareBlock();
    });
}

} // namespace dialogtest
