// Escape in the extra-settings dialog, with real key presses: it closes as the close box does and changes nothing.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"

#include "panels/Advanced.h"

#include "tests/support/KeyPress.h"

namespace paneltest {
namespace {

using testsupport::FocusOnScreen;
using testsupport::PumpUntil;
using testsupport::XInput;

TEST_F(PanelTest, EscapeClosesExtraSettingsAsItsCloseBoxDoes)
{
    ConnectWithAssignment(0);
    frame->Show();
    wxCommandEvent open(wxEVT_MENU, VandorFrame::ID_MENU_EXTRASETTINGS);
    frame->OnExtraSettings(open);
    ASSERT_TRUE(advancedDialog->IsShown());
    const unsigned intensity = Config().GetFlashingIntensity(0);
    posts_ = 0;

    XInput x;
    ASSERT_TRUE(x.Ok());
    ASSERT_TRUE(FocusOnScreen(x, *advancedDialog));
    x.Key(XK_Escape);
    EXPECT_TRUE(PumpUntil([] { return !advancedDialog->IsShown(); }));
    EXPECT_FALSE(wxPendingDelete.Member(advancedDialog)) << "kept for the next showing";
    EXPECT_EQ(Config().GetFlashingIntensity(0), intensity);
    EXPECT_EQ(ApplyPosted(), 0u);
    EXPECT_EQ(Posts(), 0);
    EXPECT_TRUE(frame->IsConnected());
}

} // namespace
} // namespace paneltest
