// The mouse wheel over a panel's slider scrolls the list of panels and leaves the slider alone.
#include "tests/panels/PanelFixture.h"

#include <wx/scrolwin.h>

namespace paneltest {
namespace {

TEST_F(PanelTest, TheWheelOverASliderScrollsTheListInstead)
{
    ConnectWithAssignment(2);
    // A window lower than its panels, so the list has somewhere to scroll.
    frame->SetSize(wxSize(965, 420));
    frame->Layout();
    wxScrolledWindow* list = frame->GetPanelList();
    std::vector<wxSlider*> sliders = {frame->GetAuxLightsPanel()->GetLevel(AuxLightsPanel::HIGH_DAY).slider,
                                      frame->GetBrakePanel()->GetTailRow().slider,
                                      frame->GetAccessoryPanel()->GetTimeoutRow().slider};
    for (wxSlider* slider : sliders) {
        list->Scroll(0, 0);
        const int value = slider->GetValue();
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(slider);
        wheel.m_wheelRotation = -120; // one notch towards the user: the list moves down
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        slider->HandleWindowEvent(wheel);
        int x = 0, y = 0;
        list->GetViewStart(&x, &y);
        EXPECT_EQ(y, 3);
        EXPECT_EQ(slider->GetValue(), value);
    }
    EXPECT_EQ(Posts(), 0);
}

TEST_F(PanelTest, TheWheelOverTheHeaderOrBannerScrollsTheList)
{
    ConnectWithAssignment(2);
    frame->SetSize(wxSize(965, 420));
    frame->Layout();
    wxScrolledWindow* list = frame->GetPanelList();
    for (wxWindow* under : std::vector<wxWindow*>{frame->GetStandardHeader(), frame->GetStatusBanner()}) {
        list->Scroll(0, 0);
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(under);
        wheel.m_wheelRotation = -120;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        under->HandleWindowEvent(wheel);
        int x = 0, y = 0;
        list->GetViewStart(&x, &y);
        EXPECT_EQ(y, 3) << under->GetName();
    }
}

} // namespace
} // namespace paneltest
