// The custom-drawn menu button: its two looks, its mouse-over flag and the events it swallows.
#include "app/wxCustomMenuButton.h"

#include <gtest/gtest.h>
#include <memory>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "tests/support/XInput.h"

namespace {

const wxColour kIdle(164, 164, 164);
const wxColour kHover(204, 204, 204);

// Exposes the two looks so they can be drawn into a bitmap.
class TestButton : public wxCustomMenuButton {
public:
    using wxCustomMenuButton::wxCustomMenuButton;

    /// The look drawn into a width x 30 bitmap that starts out black.
    wxImage Draw(bool hover, int width = 150)
    {
        wxBitmap bitmap(width, 30, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetFont(GetFont());
            if (hover)
                DrawHover(dc);
            else
                DrawNormal(dc);
        }
        return bitmap.ConvertToImage();
    }
};

wxColour Pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool IsLabelPixel(const wxImage& image, int x, int y)
{
    // Anti-aliased white text: anything clearly lighter than both fills.
    return image.GetRed(x, y) > 225 && image.GetGreen(x, y) > 225 && image.GetBlue(x, y) > 225;
}

// Leftmost and rightmost column that holds label pixels, or (-1, -1).
std::pair<int, int> LabelColumns(const wxImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.GetWidth(); ++x) {
        for (int y = 0; y < image.GetHeight(); ++y) {
            if (IsLabelPixel(image, x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

class CustomMenuButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(40, 40), wxSize(400, 200));
        button = new TestButton(frame, wxID_ANY, "Fuse: 4 Amps", wxPoint(20, 20), wxSize(150, 30));
        frame->Show();
        settle();
    }
    void TearDown() override { delete frame; }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
    }

    // The colour the X server shows at (x, y) of the button right now.
    wxColour OnScreen(int x, int y)
    {
        wxBitmap bitmap(1, 1, 24);
        {
            wxClientDC window(button);
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, 1, 1, &window, x, y);
        }
        return Pixel(bitmap.ConvertToImage(), 0, 0);
    }

    bool Send(wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetEventObject(button);
        event.SetId(button->GetId());
        return button->ProcessWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    TestButton* button = nullptr;
};

TEST_F(CustomMenuButtonTest, ConstructionSetsSizeCursorAndFocus)
{
    EXPECT_EQ(wxSize(150, 30), button->GetMinSize());
    EXPECT_FALSE(button->IsMouseOver());
    EXPECT_EQ("Fuse: 4 Amps", button->GetLabel().utf8_string());
    EXPECT_FALSE(button->AcceptsFocus());
    EXPECT_FALSE(button->AcceptsFocusFromKeyboard());
    EXPECT_TRUE(button->GetCursor().IsOk());

    // Created without a size, the sizer still gets 150 x 30.
    TestButton plain(frame, wxID_ANY, "OK", wxDefaultPosition, wxDefaultSize);
    EXPECT_EQ(wxSize(150, 30), plain.GetEffectiveMinSize());
}

TEST_F(CustomMenuButtonTest, TheTwoLooksFillTheAreaAndCentreTheLabel)
{
    struct Look {
        bool hover;
        wxColour fill;
    };
    for (const Look& look : {Look{false, kIdle}, Look{true, kHover}}) {
        SCOPED_TRACE(look.hover ? "hover" : "normal");
        const wxImage image = button->Draw(look.hover, 200);
        EXPECT_EQ(look.fill, Pixel(image, 0, 0));
        EXPECT_EQ(look.fill, Pixel(image, 149, 29));
        EXPECT_EQ(*wxBLACK, Pixel(image, 150, 0)) << "nothing is drawn right of 150";
        const auto columns = LabelColumns(image);
        ASSERT_GE(columns.first, 0) << "white label drawn";
        const int labelWidth = button->GetTextExtent(button->GetLabel()).x;
        const int left = (150 - labelWidth) / 2;
        EXPECT_NEAR(left, columns.first, 2);
        EXPECT_NEAR(left + labelWidth, columns.second, 3);
    }
}

TEST_F(CustomMenuButtonTest, ADisabledButtonShowsAFaintLabel)
{
    button->Disable();
    wxImage image = button->Draw(false);
    EXPECT_EQ(kIdle, Pixel(image, 0, 0));
    EXPECT_EQ(LabelColumns(image).first, -1) << "no white label";
    int faint = 0;
    for (int x = 0; x < 150; ++x)
        for (int y = 0; y < 30; ++y)
            faint += Pixel(image, x, y) != kIdle ? 1 : 0;
    EXPECT_GT(faint, 20) << "the label is still drawn";

    button->Enable();
    image = button->Draw(false);
    EXPECT_GE(LabelColumns(image).first, 0) << "white label again";
}

TEST(CustomMenuButtonPainting, AButtonOfAHiddenWindowPaintsNothingOnTheScreen)
{
    testsupport::XInput x;
    ASSERT_TRUE(x.Ok());
    // The screen's top-left corner, where a drawing without a window of its own would land.
    const wxRect corner(0, 0, 150, 30);
    const wxImage before = x.Pixels(corner);
    auto* hidden = new wxFrame(nullptr, wxID_ANY, "hidden", wxPoint(300, 300), wxSize(400, 200));
    auto* button = new wxCustomMenuButton(hidden, wxID_ANY, "Fuse: 2 Amps");
    button->RedrawNormal();
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    button->ProcessWindowEvent(enter);
    for (int i = 0; i < 5; ++i)
        wxYield();
    const wxImage after = x.Pixels(corner);
    delete hidden;
    ASSERT_TRUE(before.IsOk() && after.IsOk());
    EXPECT_TRUE(std::equal(before.GetData(), before.GetData() + 150 * 30 * 3, after.GetData()))
        << "the button painted outside any shown window";
}

TEST_F(CustomMenuButtonTest, AWideLabelOverflowsOnBothSides)
{
    button->SetLabel("Channel Configuration and everything else that does not fit");
    const int labelWidth = button->GetTextExtent(button->GetLabel()).x;
    ASSERT_GT(labelWidth, 150);
    const wxImage image = button->Draw(false);
    const auto columns = LabelColumns(image);
    // The text starts left of the button and ends right of it: label pixels at both edges.
    EXPECT_LE(columns.first, 3);
    EXPECT_GE(columns.second, 146);
}

TEST_F(CustomMenuButtonTest, MouseOverFlagFollowsEnterAndLeave)
{
    EXPECT_TRUE(Send(wxEVT_ENTER_WINDOW));
    EXPECT_TRUE(button->IsMouseOver());
    EXPECT_EQ(kHover, OnScreen(2, 2));

    EXPECT_TRUE(Send(wxEVT_LEFT_DOWN));
    EXPECT_TRUE(button->IsMouseOver()) << "a press does not change the flag";
    EXPECT_EQ(kIdle, OnScreen(2, 2)) << "a press shows the idle look";
    EXPECT_TRUE(Send(wxEVT_LEFT_UP));
    EXPECT_EQ(kIdle, OnScreen(2, 2)) << "and keeps it until the pointer moves";

    EXPECT_TRUE(Send(wxEVT_MOTION));
    EXPECT_EQ(kHover, OnScreen(2, 2));
    EXPECT_TRUE(button->IsMouseOver());

    button->RedrawNormal();
    EXPECT_EQ(kIdle, OnScreen(2, 2));
    EXPECT_TRUE(button->IsMouseOver()) << "redrawing leaves the flag";

    EXPECT_TRUE(Send(wxEVT_LEAVE_WINDOW));
    EXPECT_FALSE(button->IsMouseOver());
    EXPECT_EQ(kIdle, OnScreen(2, 2));
}

TEST_F(CustomMenuButtonTest, KeysAndRightClicksAreSwallowed)
{
    int parentSaw = 0;
    frame->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) { ++parentSaw; e.Skip(); });
    frame->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& e) { ++parentSaw; e.Skip(); });
    frame->Bind(wxEVT_RIGHT_DOWN, [&](wxMouseEvent& e) { ++parentSaw; e.Skip(); });

    // Input events stop at the window they reach; allowed to travel up, they show whether the button passed
    // them on (skipped) or consumed them.
    auto deliver = [&](wxEvent& event) {
        event.SetEventObject(button);
        event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
        return button->ProcessWindowEvent(event);
    };
    for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
        wxKeyEvent key(type);
        key.m_keyCode = WXK_RETURN;
        EXPECT_TRUE(deliver(key)) << "key event handled";
    }
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    EXPECT_TRUE(deliver(right));
    EXPECT_EQ(0, parentSaw);
    EXPECT_FALSE(button->IsMouseOver());

    // The same delivery does reach the parent when the button lets an event pass.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    frame->Bind(wxEVT_MOUSEWHEEL, [&](wxMouseEvent& e) { ++parentSaw; e.Skip(); });
    deliver(wheel);
    EXPECT_EQ(1, parentSaw);
}

TEST_F(CustomMenuButtonTest, UserHandlerRunsBeforeTheButtonsOwn)
{
    // A user who binds the release and does not pass it on replaces the button's own release handling.
    int released = 0;
    button->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent&) { ++released; });
    Send(wxEVT_ENTER_WINDOW);
    ASSERT_EQ(kHover, OnScreen(2, 2));
    EXPECT_TRUE(Send(wxEVT_LEFT_UP));
    EXPECT_EQ(1, released);
    EXPECT_EQ(kHover, OnScreen(2, 2)) << "the button's own handler did not redraw";
}

TEST_F(CustomMenuButtonTest, PaintShowsTheIdleLook)
{
    Send(wxEVT_ENTER_WINDOW);
    button->Refresh();
    button->Update();
    settle();
    EXPECT_EQ(kIdle, OnScreen(2, 2));
    EXPECT_TRUE(button->IsMouseOver());
}

} // namespace
