// What the connected tool keeps while it idles: the icon decoded once, no splash picture once the splash screen is
// closed, no idle work for the dialogs that stay hidden for the whole run, and update-UI and idle events only for
// the windows that ask for them.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"

#include "panels/Advanced.h"
#include "panels/OutputMapping.h"

#include <wx/statbmp.h>

namespace frametest {
namespace {

/// Counts the idle events that reach one window, which asks for them as every idle handler must.
class IdleCounter {
public:
    explicit IdleCounter(wxWindow* window) : window_(window)
    {
        window_->SetExtraStyle(window_->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
        window_->Bind(wxEVT_IDLE, &IdleCounter::OnIdle, this);
    }
    ~IdleCounter() { window_->Unbind(wxEVT_IDLE, &IdleCounter::OnIdle, this); }
    int count = 0;

private:
    void OnIdle(wxIdleEvent& event)
    {
        ++count;
        event.Skip();
    }
    wxWindow* window_;
};

class IdleCostTest : public FrameTest {
protected:
    /// After one idle pass of the connected window, the banner, which asks with askStyle, got the event and the
    /// header, which does not ask, got none.
    template <class Event>
    void ExpectOnlyTheAskingWindowGets(const wxEventTypeTag<Event>& type, long askStyle)
    {
        // A low battery keeps the banner on the screen.
        Device([](vucansim::ControllerState& s) { s.adcMv[0] = 10500; });
        Connect();
        wxWindow* asking = VandorFrameProbe(frame).GetStatusBanner();
        wxWindow* silent = VandorFrameProbe(frame).GetStandardHeader();
        ASSERT_TRUE(asking->IsShownOnScreen());
        ASSERT_TRUE(silent->IsShownOnScreen());
        asking->SetExtraStyle(asking->GetExtraStyle() | askStyle);
        int askingCount = 0;
        int silentCount = 0;
        auto countAsking = [&askingCount](Event& event) {
            ++askingCount;
            event.Skip();
        };
        auto countSilent = [&silentCount](Event& event) {
            ++silentCount;
            event.Skip();
        };
        asking->Bind(type, countAsking);
        silent->Bind(type, countSilent);

        app().ProcessIdle();

        asking->Unbind(type, countAsking);
        silent->Unbind(type, countSilent);
        EXPECT_GT(askingCount, 0) << "a window that asks gets the event";
        EXPECT_EQ(silentCount, 0) << "a window that does not ask is left alone";
    }
};

TEST_F(IdleCostTest, OnlyWindowsThatAskGetUpdateUIEvents)
{
    ExpectOnlyTheAskingWindowGets(wxEVT_UPDATE_UI, wxWS_EX_PROCESS_UI_UPDATES);
}

TEST_F(IdleCostTest, OnlyWindowsThatAskGetIdleEvents)
{
    ExpectOnlyTheAskingWindowGets(wxEVT_IDLE, wxWS_EX_PROCESS_IDLE);
}

TEST_F(IdleCostTest, DialogsShareTheMainWindowIcon)
{
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    const wxIcon shared = frame->GetIcons().GetIconByIndex(0);
    EXPECT_EQ(shared.GetSize(), wxSize(256, 256));
    OutputMapping mapping(frame);
    for (const wxTopLevelWindow* dialog : {static_cast<wxTopLevelWindow*>(diagnosticsDialog),
                                           static_cast<wxTopLevelWindow*>(advancedDialog),
                                           static_cast<wxTopLevelWindow*>(&mapping)}) {
        ASSERT_EQ(dialog->GetIcons().GetIconCount(), 1u) << dialog->GetTitle();
        EXPECT_TRUE(dialog->GetIcons().GetIconByIndex(0).IsSameAs(shared)) << dialog->GetTitle() << ": decoded again";
    }
}

TEST_F(IdleCostTest, SplashPictureIsLetGoWhenTheMainWindowIsShown)
{
    ASSERT_TRUE(splash->IsShown());
    EXPECT_EQ(splash->splashBitmap->GetBitmap().GetSize(), wxSize(614, 461));
    Connect();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(splash->IsShown());
    EXPECT_FALSE(splash->splashBitmap->GetBitmap().IsOk());
}

TEST_F(IdleCostTest, HiddenDialogsGetNoIdleEvents)
{
    Connect();
    IdleCounter diagnostics(diagnosticsDialog->GetChildren().GetFirst()->GetData());
    IdleCounter splashPanel(splash->panel);
    IdleCounter shownPanel(frame->GetChildren().GetFirst()->GetData());

    app().ProcessIdle();
    EXPECT_GT(shownPanel.count, 0) << "the shown main window still gets its idle events";
    EXPECT_EQ(diagnostics.count, 0);
    EXPECT_EQ(splashPanel.count, 0);

    diagnosticsDialog->Show();
    app().ProcessIdle();
    EXPECT_GT(diagnostics.count, 0) << "a shown dialog gets them again";
    diagnosticsDialog->Hide();
}

} // namespace
} // namespace frametest
