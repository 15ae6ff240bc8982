// The splash screen: its layout, its close button and its "Upload Logs" button.
#include "app/SplashScreen.h"
#include "app/VandorApp.h"
#include "app/VandorFrame.h"
#include "platform/Catalogs.h"
#include "tests/uiw/UiwTestSupport.h"

#include <cstdlib>
#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>
#include <wx/translation.h>

using namespace uiwtest;

namespace {

class SplashScreenTest : public ::testing::Test {
protected:
    void SetUp() override { splash = new SplashScreen(nullptr); }
    void TearDown() override { delete splash; }

    static void Click(wxButton* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    SplashScreen* splash = nullptr;
};

TEST_F(SplashScreenTest, LayoutAsDesigned)
{
    EXPECT_EQ("Dialog", splash->GetTitle().utf8_string());
    EXPECT_EQ("wxID_ANY", splash->GetName().utf8_string());
    EXPECT_FALSE(splash->HasFlag(wxCAPTION));
    EXPECT_TRUE(splash->HasFlag(wxBORDER_SIMPLE));
    EXPECT_FALSE(splash->IsShown()) << "the application shows it";

    struct Named_ {
        wxWindow* window;
        const char* name;
    };
    for (const Named_& n : {Named_{splash->closeButton, "ID_BUTTON1"}, Named_{splash->splashBitmap, "ID_STATICBITMAP1"},
                            Named_{splash->panel, "ID_PANEL1"}, Named_{splash->versionText, "ID_STATICTEXT1"},
                            Named_{splash->uploadLogsButton, "ID_BUTTON2"}, Named_{splash->statusText, "ID_STATUSTEXT"}}) {
        ASSERT_NE(nullptr, n.window) << n.name;
        EXPECT_EQ(n.name, n.window->GetName().utf8_string());
        EXPECT_EQ(n.window, Named(n.name, splash));
    }
    EXPECT_EQ(*wxWHITE, splash->panel->GetBackgroundColour());

    EXPECT_EQ(wxSize(15, 15), splash->closeButton->GetSize());
    EXPECT_TRUE(splash->closeButton->GetLabel().empty());
    EXPECT_EQ(wxSize(15, 15), splash->closeButton->GetBitmap().GetSize());
    EXPECT_TRUE(splash->closeButton->GetBitmapCurrent().IsOk());
    EXPECT_EQ(wxSize(614, 461), splash->splashBitmap->GetSize());
    EXPECT_EQ(wxSize(614, 461), splash->splashBitmap->GetBitmap().GetSize());

    EXPECT_EQ("1903.1", splash->versionText->GetLabel().utf8_string());
    EXPECT_TRUE(splash->statusText->GetLabel().empty());
    EXPECT_EQ("Upload Logs", splash->uploadLogsButton->GetLabel().utf8_string());
    for (wxWindow* w : {static_cast<wxWindow*>(splash->versionText), static_cast<wxWindow*>(splash->statusText),
                        static_cast<wxWindow*>(splash->uploadLogsButton)}) {
        EXPECT_EQ(10, w->GetFont().GetPointSize());
        EXPECT_EQ("Arial", w->GetFont().GetFaceName().utf8_string());
    }

    // The close button sits in the top right corner, the picture below it, the status row at the bottom.
    const wxRect panel = splash->panel->GetClientRect();
    EXPECT_GE(splash->closeButton->GetPosition().x, panel.GetRight() - 15 - 5 - 1);
    EXPECT_LT(splash->closeButton->GetPosition().y, splash->splashBitmap->GetPosition().y);
    EXPECT_GT(splash->uploadLogsButton->GetPosition().y, splash->splashBitmap->GetRect().GetBottom());

    // Centred on the screen.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(splash) == wxNOT_FOUND
                                        ? 0u
                                        : static_cast<unsigned>(wxDisplay::GetFromWindow(splash)))
                              .GetClientArea();
    const wxRect rect = splash->GetRect();
    EXPECT_NEAR(screen.x + (screen.width - rect.width) / 2, rect.x, 1);
    EXPECT_NEAR(screen.y + (screen.height - rect.height) / 2, rect.y, 1);
}

// The caption and the button go through the catalog; the version stays as it is.
TEST_F(SplashScreenTest, LabelsAreLookedUp)
{
    auto* translations = new wxTranslations;
    translations->SetLanguage("de");
    wxTranslations::Set(translations);
    ASSERT_TRUE(platform::Catalogs::Load(*translations).empty());
    SplashScreen german(nullptr);
    wxTranslations::Set(nullptr);

    EXPECT_EQ("Protokolle senden", german.uploadLogsButton->GetLabel().utf8_string());
    EXPECT_EQ("1903.1", german.versionText->GetLabel().utf8_string());
    EXPECT_TRUE(german.statusText->GetLabel().empty());
}

// Pixels of the status line, as the X server shows them, that differ from the panel's background.
int InkedPixels(SplashScreen& splash)
{
    wxBitmap shot;
    grabWindow(*splash.panel, shot);
    const wxImage image = shot.ConvertToImage();
    const wxRect line = splash.statusText->GetRect().Intersect(wxRect(image.GetSize()));
    const wxColour paper = splash.panel->GetBackgroundColour();
    int inked = 0;
    for (int y = line.GetTop(); y <= line.GetBottom(); ++y)
        for (int x = line.GetLeft(); x <= line.GetRight(); ++x)
            inked += wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != paper ? 1 : 0;
    return inked;
}

// Lets the toolkit draw until the line shows ink or shows none, as wanted; gives the count it ended with. A slow
// server only takes more rounds: the bound is a safety net, not a timing check.
int SettledInk(SplashScreen& splash, bool wanted)
{
    int inked = 0;
    for (int round = 0; round < 500; ++round) {
        wxYield();
        inked = InkedPixels(splash);
        if ((inked > 20) == wanted && (wanted || inked == 0))
            break;
        wxMilliSleep(10);
    }
    return inked;
}

// The line starts empty; what a tick writes into it while the splash screen is up must show on the screen, and
// go again when the line is emptied.
TEST_F(SplashScreenTest, StatusLineTakesTheConnectionState)
{
    EXPECT_EQ("", splash->statusText->GetLabel().utf8_string()) << "empty until a tick writes it";
    splash->Show();
    EXPECT_EQ(0, SettledInk(*splash, false));
    splash->statusText->SetLabel("Connecting...");
    EXPECT_GT(SettledInk(*splash, true), 20) << "the text shows";
    splash->statusText->SetLabel("");
    EXPECT_EQ(0, SettledInk(*splash, false)) << "an emptied line shows nothing";
}

// Saves what the splash screen looks like while a controller is being identified, for a person to look at.
TEST_F(SplashScreenTest, Screenshot)
{
    splash->statusText->SetLabel("Connecting...");
    splash->Show();
    for (int i = 0; i < 10; ++i) {
        wxYield();
        wxMilliSleep(20);
    }
    wxBitmap shot;
    ASSERT_NO_FATAL_FAILURE(grabWindow(*splash, shot));
    ASSERT_NO_FATAL_FAILURE(saveArtifact(shot, "splash.png"));
}

TEST_F(SplashScreenTest, CloseButtonEndsTheMainLoop)
{
    splash->Show();
    bool clicked = false;
    bool gaveUp = false;
    // Only a safety net: when the click does not end the loop, the test fails instead of hanging.
    wxTimer safety;
    safety.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        gaveUp = true;
        wxTheApp->ExitMainLoop();
    });
    safety.StartOnce(20000);
    wxTheApp->CallAfter([&] {
        clicked = true;
        Click(splash->closeButton);
    });
    wxTheApp->MainLoop();
    safety.Stop();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(gaveUp) << "the close button did not end the main loop";
}

// The application's windows as the program makes them; no event loop runs, so the frame's timer never ticks.
class SplashUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A home of our own, so the log folder is certainly missing and nothing is launched.
        oldHome = wxGetenv("HOME") ? wxString(wxGetenv("HOME")) : wxString();
        home = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + "/uiw-home");
        wxRemoveFile(home);
        ASSERT_TRUE(wxMkdir(home));
        wxSetEnv("HOME", home);
        app().CreateWindows();
    }
    void TearDown() override
    {
        delete app().GetSplashScreen();
        delete app().GetMainFrame();
        wxSetEnv("HOME", oldHome);
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    }

    static VandorApp& app() { return *static_cast<VandorApp*>(wxTheApp); }

    wxString oldHome;
    wxString home;
};

TEST_F(SplashUploadTest, UploadLogsShowsTheInstructionsWithoutAController)
{
    SplashScreen* splash = app().GetSplashScreen();
    ASSERT_NE(nullptr, splash);
    EXPECT_TRUE(splash->IsShown());
    ASSERT_FALSE(wxDirExists(wxStandardPaths::Get().GetUserDataDir()));

    BoxCatcher boxes;
    CapturingLog log;
    wxCommandEvent click(wxEVT_BUTTON, splash->uploadLogsButton->GetId());
    click.SetEventObject(splash->uploadLogsButton);
    splash->uploadLogsButton->ProcessWindowEvent(click);

    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(0u, boxes.boxes[0].message.rfind("Upload logs:\n\nUpon closing this dialog", 0));
    EXPECT_EQ("Contact support", boxes.boxes[0].caption);
    EXPECT_EQ("Failed to open log folder!", boxes.boxes[1].message);
    EXPECT_EQ("Error", boxes.boxes[1].caption);
    ASSERT_FALSE(log.records.empty());
    EXPECT_EQ("Failed to open data directory!", log.records.back().text);
    EXPECT_FALSE(app().GetMainFrame()->IsConnected());
}

} // namespace
