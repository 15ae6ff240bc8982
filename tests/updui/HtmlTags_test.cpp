// The MYBUTTON and PROGRESS page tags in an ordinary HTML window: attributes, clicks, bars, page replacement.
#include "update/ui/CTPSWidget.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/html/forcelnk.h>
#include <wx/html/htmlwin.h>

// What a user of a plain HTML window names to get the tags out of the static library.
FORCE_LINK(wxHTML_ModuleButtonTag)

namespace {

// A frame holds a plain HTML window with id 4711. The window's link handler records, in order, the
// href, target, event id and event object of each link event, so tests can see what a tag's click
// produced.
class HtmlTagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "tags", wxPoint(20, 20), wxSize(500, 400));
        html = new wxHtmlWindow(frame, 4711, wxDefaultPosition, wxSize(480, 380));
        // Without Skip, processing of each link event ends in this handler.
        html->Bind(wxEVT_HTML_LINK_CLICKED, [this](wxHtmlLinkEvent& event) {
            links.push_back(event.GetLinkInfo().GetHref().utf8_string());
            targets.push_back(event.GetLinkInfo().GetTarget().utf8_string());
            linkIds.push_back(event.GetId());
            sources.push_back(event.GetEventObject());
        });
        frame->Show();
    }
    // Deleting the frame also deletes the HTML window and the tag controls beneath it.
    void TearDown() override { delete frame; }

    // The only child window of type T on the page, or null.
    template <typename T> T* Only()
    {
        // Walks only the HTML window's direct children and fails the test if more than one
        // matches. It returns the last match.
        T* found = nullptr;
        for (wxWindow* child : html->GetChildren()) {
            if (auto* window = dynamic_cast<T*>(child)) {
                EXPECT_EQ(found, nullptr) << "more than one";
                found = window;
            }
        }
        return found;
    }
    wxButton* OnlyButton() { return Only<wxButton>(); }
    CTPSWidget* OnlyBar() { return Only<CTPSWidget>(); }

    // Sends a button event synchronously through the button's own handler, as a press would, so
    // that whatever the tag bound to the button runs.
    static void Click(wxButton* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    wxFrame* frame = nullptr;
    wxHtmlWindow* html = nullptr;
    std::vector<std::string> links;
    std::vector<std::string> targets;
    std::vector<int> linkIds;
    std::vector<wxObject*> sources;
};

TEST_F(HtmlTagsTest, ButtonWithoutUrlFollowsItsOwnNumberedLink)
{
    html->SetPage("<html><body><mybutton id='2000' name='Update now'></mybutton></body></html>");
    wxButton* button = OnlyButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), 2000);
    EXPECT_EQ(button->GetLabel(), "Update now");
    EXPECT_EQ(button->GetName(), "button");
    EXPECT_TRUE(button->IsEnabled());

    Click(button);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], "mybutton://2000");
    EXPECT_EQ(targets[0], "");
    EXPECT_EQ(linkIds[0], 4711); // the HTML window's id
    EXPECT_EQ(sources[0], button);
}

// Ids are read in C style: 010 gives 8 and 0x10 gives 16. For -3 and 40000 the toolkit supplies a
// negative id instead. "120px" gives width 120, an unreadable width keeps the natural width, and
// any disabled attribute disables the button whatever its value. Upper-case names work too.
TEST_F(HtmlTagsTest, ButtonAttributes)
{
    struct Case {
        const char* tag;
        int id;            // expected id; wxID_ANY: one the toolkit made
        const char* link;  // expected link of a click; null: a click does nothing; empty: "mybutton://" + its id
        int width;         // expected width; -1: the button's own
        int height;        // expected height; -1: the button's own
    };
    const Case cases[] = {
        {"<mybutton id='7' url='https://example.test/a' name='Go'>", 7, "https://example.test/a", -1, -1},
        {"<mybutton id=010 name='Octal'>", 8, "mybutton://8", -1, -1},
        {"<mybutton id=0x10 name='Hex'>", 16, "mybutton://16", -1, -1},
        {"<mybutton id=-3 name='Negative'>", wxID_ANY, "", -1, -1},
        {"<mybutton id=40000 name='Too large'>", wxID_ANY, "", -1, -1},
        {"<mybutton id=5 width=120px height=40 name='Sized'>", 5, "mybutton://5", 120, 40},
        {"<mybutton id=5 width=wide height=0 name='Flat'>", 5, "mybutton://5", -1, 0},
        {"<mybutton id=6 disabled name='Off'>", 6, nullptr, -1, -1},
        {"<mybutton id=6 disabled='false' url='appevt:fwupdate' name='Off'>", 6, nullptr, -1, -1},
        {"<MYBUTTON ID='9' URL='mybutton://0' NAME='Cancel'>", 9, "mybutton://0", -1, -1},
    };
    // A plain button with the same label gives the natural height to compare against when a case
    // sets none.
    wxButton reference(frame, wxID_ANY, "Go");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        links.clear();
        // Each case supplies only the opening tag, so the closing tag is added here.
        html->SetPage(wxString::Format("<html><body>%s</mybutton></body></html>", c.tag));
        wxButton* button = OnlyButton();
        ASSERT_NE(button, nullptr);
        if (c.id == wxID_ANY) {
            EXPECT_LT(button->GetId(), 0) << "not one of the toolkit's own ids";
        } else {
            EXPECT_EQ(button->GetId(), c.id);
        }
        // A button is enabled exactly when a click is expected to produce a link.
        EXPECT_EQ(button->IsEnabled(), c.link != nullptr);
        if (c.width >= 0) {
            EXPECT_EQ(button->GetSize().x, c.width);
        }
        if (c.height >= 0) {
            EXPECT_EQ(button->GetSize().y, c.height);
        } else {
            EXPECT_EQ(button->GetSize().y, reference.GetSize().y);
        }
        Click(button);
        if (c.link) {
            ASSERT_EQ(links.size(), 1u);
            // An empty expected link means the numbered link built from whatever id the button
            // ended up with.
            EXPECT_EQ(links[0], *c.link ? c.link : "mybutton://" + std::to_string(button->GetId()));
        } else {
            EXPECT_TRUE(links.empty());
        }
    }
}

// With no html or body wrapper and no ids, both tags still make their controls. Each control gets
// an id other than wxID_ANY, and the button's link uses that id.
TEST_F(HtmlTagsTest, TagsWithoutIdGetAToolkitIdAndStillWork)
{
    html->SetPage("<mybutton name='No id'></mybutton><progress max=4 pos=2/>");
    wxButton* button = OnlyButton();
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetId(), wxID_ANY);
    Click(button);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], "mybutton://" + std::to_string(button->GetId()));

    CTPSWidget* bar = OnlyBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->GetId(), wxID_ANY);
}

// Text inside the button tag is rendered as ordinary page text; it does not become the label.
TEST_F(HtmlTagsTest, ContentOfAButtonTagIsPageText)
{
    html->SetPage("<mybutton id=1 name='Label'>after the button</mybutton>");
    EXPECT_NE(html->ToText().Find("after the button"), wxNOT_FOUND);
}

// The id, max and pos attributes are read like the button id, so 0x20 gives 32 and 010 gives 8.
// Max falls back to 10 when missing or unreadable, pos falls back to 0 when missing, and -2 is
// kept. The bar spans the HTML window's client width with a height of 20 and is found by its id
// beneath that window.
TEST_F(HtmlTagsTest, ProgressBarTakesItsRangeAndPositionAndThePageWidth)
{
    struct Case {
        const char* tag;
        int id;
        int max;
        int pos;
    };
    const Case cases[] = {
        {"<progress id='20000' max='1234' pos='56'/>", 20000, 1234, 56},
        {"<progress id=20000/>", 20000, 10, 0},
        {"<progress id=21 max=big pos=3/>", 21, 10, 3},
        {"<PROGRESS ID=0x20 MAX=010 POS=-2/>", 32, 8, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        html->SetPage(wxString::Format("<html><body>Writing<br>%s</body></html>", c.tag));
        CTPSWidget* bar = OnlyBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetId(), c.id);
        EXPECT_EQ(bar->m_rangeMin, 0);
        EXPECT_EQ(bar->m_rangeMax, c.max);
        EXPECT_EQ(bar->GetValue(), c.pos);
        EXPECT_FLOAT_EQ(bar->m_scale, 1.0f);
        EXPECT_FALSE(bar->m_showMarkers);
        EXPECT_EQ(bar->GetSize(), wxSize(html->GetClientSize().x, 20));
        EXPECT_EQ(wxWindow::FindWindowById(c.id, html), bar);
    }
}

// Controls from an earlier page must not survive SetPage with a page that has none.
TEST_F(HtmlTagsTest, NewPageReplacesTheWindowsOfTheOldOne)
{
    html->SetPage("<mybutton id=2000 name=A></mybutton><progress id=20000 max=5 pos=1/>");
    ASSERT_NE(wxWindow::FindWindowById(2000, html), nullptr);
    ASSERT_NE(wxWindow::FindWindowById(20000, html), nullptr);
    html->SetPage("<p>plain text</p>");
    wxTheApp->ProcessIdle(); // destruction of windows is delayed to idle time
    EXPECT_EQ(OnlyButton(), nullptr);
    EXPECT_EQ(OnlyBar(), nullptr);
}

// Clicking the button on the second window reports only to that window's handler, with its id
// 4712. The first window's handler sees only its own button's link.
TEST_F(HtmlTagsTest, EachHtmlWindowHasItsOwnHandlers)
{
    auto* other = new wxHtmlWindow(frame, 4712, wxPoint(0, 200), wxSize(480, 150));
    std::vector<int> otherIds;
    other->Bind(wxEVT_HTML_LINK_CLICKED, [&](wxHtmlLinkEvent& event) { otherIds.push_back(event.GetId()); });
    html->SetPage("<mybutton id=11 name=One></mybutton>");
    other->SetPage("<mybutton id=12 name=Two></mybutton>");

    auto* second = wxDynamicCast(wxWindow::FindWindowById(12, other), wxButton);
    ASSERT_NE(second, nullptr);
    Click(second);
    Click(OnlyButton());
    ASSERT_EQ(otherIds.size(), 1u);
    EXPECT_EQ(otherIds[0], 4712);
    ASSERT_EQ(linkIds.size(), 1u);
    EXPECT_EQ(linkIds[0], 4711);
    EXPECT_EQ(links[0], "mybutton://11");
}

} // namespace
