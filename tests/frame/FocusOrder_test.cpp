// The main window's focus order with real key presses: Tab walks the controls down the window as the screen shows
// them, for every product class.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/support/CaseName.h"
#include "tests/support/KeyPress.h"

#include <set>
#include <wx/scrolwin.h>

namespace frametest {
namespace {

using testsupport::FocusOnScreen;
using testsupport::PumpUntil;
using testsupport::XInput;

/// A product and, for the standard ones, the output assignment its table holds.
struct ProductCase {
    const char* name;
    uint32_t product;
    int assignment;  ///< -1: the reseller's fixed circuits
    bool lowBattery; ///< the banner is shown
};

void PrintTo(const ProductCase& c, std::ostream* out)
{
    *out << c.name;
}

const ProductCase kProducts[] = {
    {"Assignment0", 0, 0, true},  {"Assignment1", 0, 1, false}, {"Assignment2", 0, 2, false},
    {"Assignment3", 0, 3, false}, {"Reseller", 4, -1, true},     {"ResellerHealthy", 4, -1, false},
};

class FocusOrderTest : public FrameTest, public ::testing::WithParamInterface<ProductCase> {
protected:
    void ConnectProduct(const ProductCase& c)
    {
        UseProduct(c.product);
        if (c.assignment >= 0)
            Device([&](vucansim::ControllerState& s) {
                // The load reads filter 44 A (0: assignment 0), then filter 3 E (2: assignment 1), then filter 43 E
                // (1: assignment 2, else 3).
                s.filters[44].a = c.assignment == 0 ? 0 : 4;
                s.filters[3].e = c.assignment == 1 ? 2 : 8;
                s.filters[43].e = c.assignment == 2 ? 1 : 2;
            });
        if (c.lowBattery)
            Device([](vucansim::ControllerState& s) { s.adcMv[0] = 10500; });
        Connect();
        ASSERT_EQ(VandorFrameProbe(frame).IsBannerHidden(), !c.lowBattery);
    }

    /// The channel panel that holds window, or null for a window outside the list.
    static wxWindow* PanelOf(wxWindow* window, wxWindow* list)
    {
        for (; window; window = window->GetParent())
            if (window->GetParent() == list)
                return window;
        return nullptr;
    }
};

// From the window's first show, the focus sits on the header's menu button at the top; each Tab then goes to a
// control of the same panel or of one further down, never back up, never to the banner or the list itself; every
// panel is visited, and after the last control Tab comes back to the menu button.
TEST_P(FocusOrderTest, TabWalksDownTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(ConnectProduct(GetParam()));
    XInput x;
    ASSERT_TRUE(x.Ok());
    ASSERT_TRUE(FocusOnScreen(x, *frame));
    VandorFrameProbe probe(frame);
    wxScrolledWindow* list = probe.GetPanelList();
    wxWindow* menuButton =
        frame->FindWindow(frame->IsVestorVariant() ? VandorFrame::ID_BUTTON7 : VandorFrame::ID_BUTTON1);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == menuButton; }))
        << "the keyboard does not start at the top of the window";

    std::set<wxWindow*> panelsVisited;
    int lastTop = -1;
    wxWindow* focus = menuButton;
    for (int press = 1;; ++press) {
        ASSERT_LT(press, 80) << "Tab never came back to the menu button";
        wxWindow* before = focus;
        x.Key(XK_Tab);
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != before; })) << "Tab " << press << " moved nothing";
        focus = wxWindow::FindFocus();
        if (focus == menuButton)
            break;
        const std::string name = focus ? focus->GetName().utf8_string() : "nothing";
        wxWindow* panel = PanelOf(focus, list);
        ASSERT_NE(panel, nullptr) << "Tab " << press << " went to " << name << ", outside the channel panels";
        ASSERT_NE(panel, focus) << "Tab " << press << " went to a panel, not a control";
        const int top = list->CalcUnscrolledPosition(panel->GetPosition()).y;
        EXPECT_GE(top, lastTop) << "Tab " << press << " went back up to " << name;
        lastTop = top;
        panelsVisited.insert(panel);
    }
    EXPECT_EQ(panelsVisited.size(), list->GetChildren().size()) << "a panel the keyboard never reaches";
}

INSTANTIATE_TEST_SUITE_P(Products, FocusOrderTest, ::testing::ValuesIn(kProducts), testsupport::CaseName());

} // namespace
} // namespace frametest
