// What a panel holds before its values are shown, and failure texts that must reach the log as they are.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"

#include "app/wxCustomMenuButton.h"

#include <wx/scrolwin.h>

namespace paneltest {
namespace {

TEST_F(PanelTest, BeforeSetValuesTheFuseButtonOpensNoMenu)
{
    ConnectWithAssignment(0);
    auto* panel = new HornPanel(VandorFrameProbe(frame).GetPanelList(), VandorFrame::ID_HORNPANEL, wxDefaultPosition, wxDefaultSize);
    // Stop before a popup that would wait for the user.
    ASSERT_NE(panel->GetFuseMenuSelector(), 0);
    ASSERT_NE(panel->GetFuseMenuSelector(), 1);
    bool opened = false;
    panel->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    });
    ReleaseOverFuseButton(panel);
    EXPECT_FALSE(opened);
    panel->Destroy();
}

TEST_F(PanelTest, ABrakePanelStartsWithItsModesOffered)
{
    ConnectWithAssignment(0);
    Config().SetBrightness(0, BRIGHTNESS_TAIL, 0);
    Config().SetBrightness(0, BRIGHTNESS_BRAKE, 100);
    Config().SetBrakeFlashingMode(BRAKE_FLASH_CALIFORNIA);
    auto* panel = new BrakePanel(VandorFrameProbe(frame).GetPanelList(), VandorFrame::ID_BRAKEPANEL, wxDefaultPosition, wxDefaultSize);
    EXPECT_TRUE(panel->GetModes().ModesEnabled());
    // The rear level raised to the brake level greys the offered modes and stores mode 0.
    Slide(panel->GetTailRow().slider, 10);
    EXPECT_FALSE(panel->GetModes().ModesEnabled());
    EXPECT_EQ(Config().GetBrakeFlashingMode(), BRAKE_FLASH_NONE);
    panel->Destroy();
}

TEST_F(PanelTest, AFuseReadFailureIsLoggedAsItsText)
{
    ConnectWithAssignment(0);
    ClearRecords();
    vucansim::Simulator::instance().unplug(L"USB 100% gone %s %d");
    frame->BuildChannelPanels();
    int quoted = 0;
    for (const std::string& line : Logged())
        quoted += line.find("USB 100% gone %s %d") != std::string::npos ? 1 : 0;
    EXPECT_EQ(quoted, 4); // one record per channel
}

} // namespace
} // namespace paneltest
