// The HTML dialog: its controls, sizing to the page, its buttons modal and modeless, and its links.
#include "tests/support/ScopedEnvironment.h"
#include "update/ui/CHtmlDialog.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/display.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>

namespace {

// Fixture that gives each test a fresh dialog and notes when that dialog itself is destroyed, so
// that TearDown never destroys it a second time.
class HtmlDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no parent the dialog is a top-level window, and the fixture alone is responsible
        // for disposing of it.
        dialog = new CHtmlDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, 300),
                                 wxCAPTION | wxRESIZE_BORDER);
        // Comparing the event object with the dialog keeps destroy events from other windows from
        // counting. Skip lets the toolkit's own destroy handling continue.
        dialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == dialog)
                destroyed = true;
            event.Skip();
        });
    }
    // A dialog that a test already destroyed, such as a modeless one closed by OK, is left alone.
    // Destroy only schedules deletion, so processing idle time here lets the deletion finish
    // before the next test builds its own dialog.
    void TearDown() override
    {
        if (!destroyed)
            dialog->Destroy();
        wxTheApp->ProcessIdle();
    }

    // Delivers a link-clicked event for `address`, with no target, straight to the HTML window's
    // handler, as a click on such a link would. No rendered link needs to exist on the page.
    void FollowLink(const wxString& address)
    {
        wxHtmlWindow* html = dialog->GetHtmlWindow();
        wxHtmlLinkEvent event(html->GetId(), wxHtmlLinkInfo(address, wxEmptyString));
        event.SetEventObject(html);
        html->GetEventHandler()->ProcessEvent(event);
    }

    // Imitates a button press by processing a button event with that id synchronously on the
    // dialog. The event object is the dialog's child with that id, or null if there is none.
    void Click(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog->FindWindow(id));
        dialog->GetEventHandler()->ProcessEvent(click);
    }

    // Freed through Destroy and idle processing, never by delete.
    CHtmlDialog* dialog = nullptr;
    bool destroyed = false;
};

// Checks the fixed ids, names and styles of the controls. Then it checks that SetYesNo shows
// Cancel and relabels both buttons.
TEST_F(HtmlDialogTest, StartsWithAPageAndOnlyItsOkButton)
{
    wxHtmlWindow* html = dialog->GetHtmlWindow();
    EXPECT_EQ(html->GetId(), 10136);
    EXPECT_EQ(html->GetName(), "htmlWindow");
    EXPECT_TRUE(html->HasFlag(wxHW_SCROLLBAR_NEVER));
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetOkButton()->GetId(), wxID_OK);
    EXPECT_EQ(dialog->GetOkButton()->GetLabel(), "OK");
    EXPECT_TRUE(dialog->GetOkButton()->IsShown());
    EXPECT_EQ(dialog->GetCancelButton()->GetId(), wxID_CANCEL);
    EXPECT_FALSE(dialog->GetCancelButton()->IsShown());
    EXPECT_EQ(dialog->GetBackgroundColour(), *wxWHITE);
    EXPECT_TRUE(dialog->HasExtraStyle(wxWS_EX_BLOCK_EVENTS));

    dialog->SetYesNo();
    EXPECT_TRUE(dialog->GetCancelButton()->IsShown());
    EXPECT_EQ(dialog->GetCancelButton()->GetLabel(), "No");
    EXPECT_EQ(dialog->GetOkButton()->GetLabel(), "Yes");
}

// The page keeps a fixed minimum width. A tall page is limited to the display's client area, and
// the rest is reached by scrolling. A later short page brings the dialog back to its earlier size.
TEST_F(HtmlDialogTest, FitsItselfToThePageAtItsWidthUpToTheScreen)
{
    dialog->SetPage("<html><body>One line.</body></html>");
    const wxSize shortPage = dialog->GetSize();
    EXPECT_EQ(dialog->GetHtmlWindow()->GetMinSize().x, CHtmlDialog::PageWidth);
    // Page, the borders of 20 around it and the button row.
    EXPECT_GE(shortPage.x, CHtmlDialog::PageWidth + 40);

    wxString tall = "<html><body>";
    // Two hundred paragraphs give a page over 2000 pixels high, which the check after SetPage
    // asserts.
    for (int i = 0; i < 200; ++i)
        tall += wxString::Format("<p>Line %d of a long server page.</p>", i);
    dialog->SetPage(tall + "</body></html>");
    const int pageHeight = dialog->GetHtmlWindow()->GetInternalRepresentation()->GetHeight();
    EXPECT_GT(pageHeight, 2000);
    // Taller than the screen: the dialog stays on it and the page scrolls.
    const wxRect area = wxDisplay(dialog).GetClientArea();
    EXPECT_LE(dialog->GetSize().y, area.height);
    EXPECT_GE(dialog->GetHtmlWindow()->GetMinSize().x, CHtmlDialog::PageWidth);
    EXPECT_LT(dialog->GetHtmlWindow()->GetMinSize().y, pageHeight);
    EXPECT_GE(dialog->GetHtmlWindow()->GetVirtualSize().y, pageHeight) << "the rest of the page scrolls into view";

    // Going back to the one-line page must undo the growth, so the size has to be worked out
    // afresh from each page rather than only ever growing.
    dialog->SetPage("<html><body>One line.</body></html>");
    EXPECT_EQ(dialog->GetSize(), shortPage) << "a short page after a tall one";
}

// Each click is queued before ShowModal so that it is handled inside the modal loop. ShowModal
// must return the button's id, and neither button destroys a modal dialog.
TEST_F(HtmlDialogTest, OkAndCancelEndAModalLoopWithTheirIds)
{
    for (int id : {wxID_OK, wxID_CANCEL}) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        dialog->GetEventHandler()->AddPendingEvent(click);
        EXPECT_EQ(dialog->ShowModal(), id);
    }
    EXPECT_FALSE(destroyed);
}

// On a modeless dialog OK destroys it. Destruction happens at idle time, hence ProcessIdle before
// the flag is checked; TearDown then skips Destroy.
TEST_F(HtmlDialogTest, OkOnAModelessDialogDestroysIt)
{
    dialog->Show();
    Click(wxID_OK);
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(destroyed);
}

TEST_F(HtmlDialogTest, CancelLinksActAsCancelAMomentLater)
{
    struct Case {
        const char* link;
        bool cancels;
    };
    const Case cases[] = {
        {"mybutton://0", true},  {"mybutton://07", true},    {"mybutton://2000", false},
        {"mybutton://1", false}, {"mailto:a@b.test", false}, {"appevt:fwupdate", false},
    };
    int cancels = 0;
    dialog->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++cancels; }, wxID_CANCEL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        cancels = 0;
        FollowLink(c.link);
        EXPECT_EQ(cancels, 0) << "queued, not at once";
        wxTheApp->ProcessPendingEvents();
        EXPECT_EQ(cancels, c.cancels ? 1 : 0);
    }
}

// A stand-in for the desktop's launcher on the PATH, which the toolkit runs for web links.
class BrowserLinkTest : public HtmlDialogTest {
protected:
    // CreateTempFileName makes a file, so it is removed and a folder of the same name is made. An
    // executable xdg-open script there appends its first argument as a line to the record file.
    // The folder goes first on PATH and BROWSER is unset, so a launch by that name finds this
    // script.
    void SetUp() override
    {
        HtmlDialogTest::SetUp();
        folder = wxFileName::CreateTempFileName("browser");
        wxRemoveFile(folder);
        wxFileName::Mkdir(folder);
        record = (folder + "/opened").utf8_string();
        const std::string script = (folder + "/xdg-open").utf8_string();
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
        chmod(script.c_str(), 0755);
        environment.set("PATH", folder.utf8_string() + ":" + std::getenv("PATH"));
        environment.unset("BROWSER");
    }
    void TearDown() override
    {
        // Removes the folder before the base TearDown disposes of the dialog.
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        HtmlDialogTest::TearDown();
    }

    // The addresses the launcher was given, once it has written n of them.
    std::string Opened(size_t n)
    {
        // Polls the record file every 5 ms until it holds n lines or 30 seconds pass. On timeout
        // it returns whatever was written, and the caller's comparison then fails.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string lines;
        while (std::chrono::steady_clock::now() < giveUp) {
            std::ifstream in(record);
            std::stringstream text;
            text << in.rdbuf();
            lines = text.str();
            if (static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')) >= n)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return lines;
    }

    testsupport::ScopedEnvironment environment;
    wxString folder;
    std::string record;
};

// Of the four links, only the http and https ones must reach the launcher, and the query with '&'
// must arrive intact. Waiting for two lines and comparing the sorted list checks exactly that.
TEST_F(BrowserLinkTest, WebLinksOpenTheBrowserAndNothingElseDoes)
{
    FollowLink("mailto:support@example.test");
    FollowLink("ftp://example.test/file");
    FollowLink("https://example.test/notes?a=1&b=2");
    FollowLink("http://example.test/");
    // The launcher runs in the background: two launches may finish in either order.
    std::vector<std::string> opened;
    std::istringstream lines(Opened(2));
    for (std::string line; std::getline(lines, line);)
        opened.push_back(line);
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.test/", "https://example.test/notes?a=1&b=2"}));
}

} // namespace
