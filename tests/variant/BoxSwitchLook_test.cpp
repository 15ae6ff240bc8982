// The switches in the reseller panels' grey boxes as the screen shows them: on the box's grey, on and off, bare and
// under a window manager (each screen of the suite's CMakeLists.txt).
#include "tests/variant/ResellerFixture.h"
// After the fixture: X11's macros would break the toolkit's headers.
#include "tests/support/KeyPress.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>
#include <wx/scrolwin.h>

namespace varianttest {
namespace {

// The grey of the boxes' middles.
const wxColour kBoxGrey(164, 164, 164);
// How far around the switch the box is read: within the box's border above, below and right of the switch (its
// left edge touches the box's rounded end).
constexpr int kBand = 3;

bool Near(const wxImage& image, const wxPoint& at, const wxColour& colour, int tolerance)
{
    return std::abs(image.GetRed(at.x, at.y) - colour.Red()) <= tolerance &&
        std::abs(image.GetGreen(at.x, at.y) - colour.Green()) <= tolerance &&
        std::abs(image.GetBlue(at.x, at.y) - colour.Blue()) <= tolerance;
}

// Where the screen shows the box around the switch, in a picture of the switch's window grown by kBand: where the
// switch's picture is clear, and the band beside the window above, below and right.
std::vector<wxPoint> Around(const wxImage& picture)
{
    std::vector<wxPoint> points;
    const int width = picture.GetWidth(), height = picture.GetHeight();
    for (int y = -kBand; y < height + kBand; ++y)
        for (int x = 0; x < width + kBand; ++x) {
            const bool inside = y >= 0 && y < height && x < width;
            if (!inside || picture.GetAlpha(x, y) == 0)
                points.emplace_back(x + kBand, y + kBand);
        }
    return points;
}

// Whether the screen shows the picture where it is opaque: the switch is drawn in that state.
bool ShowsPicture(const wxImage& shown, const wxImage& picture)
{
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (picture.GetAlpha(x, y) == 255 &&
                !Near(shown, wxPoint(x + kBand, y + kBand),
                      wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)), 48))
                return false;
    return true;
}

class BoxSwitchTest : public ResellerTest, public ::testing::WithParamInterface<std::tuple<ResellerSwitch, bool>> {
protected:
    // Whether window is wholly in view in the main window's list; if not, scrolls it there. Asked again while the
    // toolkit runs: a window manager's activation may scroll the list to the focused control meanwhile.
    bool InView(wxWindow* window)
    {
        wxScrolledWindow* list = VandorFrameProbe(frame).GetPanelList();
        if (list->GetScreenRect().Contains(window->GetScreenRect().Inflate(kBand)))
            return true;
        int unitX = 0, unitY = 0;
        list->GetScrollPixelsPerUnit(&unitX, &unitY);
        const wxPoint inList = list->CalcUnscrolledPosition(list->ScreenToClient(window->GetScreenPosition()));
        list->Scroll(-1, std::max(0, inList.y - 20) / std::max(1, unitY));
        return false;
    }

    testsupport::XInput screen;
};

const ResellerSwitch kBoxSwitches[] = {
    {"LightOneTwoWireDimming", [](ResellerTest& t) { return t.Lights(0).GetTwoWireToggle(); }},
    {"LightOneOverride", [](ResellerTest& t) { return t.Lights(0).GetOverrideToggle(); }},
    {"LightTwoTwoWireDimming", [](ResellerTest& t) { return t.Lights(1).GetTwoWireToggle(); }},
    {"LightTwoOverride", [](ResellerTest& t) { return t.Lights(1).GetOverrideToggle(); }},
    {"BrakeOverride", [](ResellerTest& t) { return t.Brake().GetOverrideToggle(); }},
    {"HornOverride", [](ResellerTest& t) { return t.Horn().GetOverrideToggle(); }},
};

TEST_P(BoxSwitchTest, TheSwitchShowsOnItsBoxsGrey)
{
    ASSERT_TRUE(screen.Ok());
    ConnectReseller(4);
    wxBitmapToggleButton* toggle = std::get<0>(GetParam()).find(*this);
    const bool on = std::get<1>(GetParam());
    toggle->SetValue(on);
    frame->Show();
    frame->Raise();
    screen.MoveTo(0, 0); // no pointer over the switch
    const wxImage picture = (on ? toggle->GetBitmapPressed() : toggle->GetBitmapLabel()).ConvertToImage();
    ASSERT_TRUE(picture.HasAlpha());
    ASSERT_EQ(picture.GetSize(), toggle->GetSize());
    wxImage shown;
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        if (!toggle->IsShownOnScreen() || !InView(toggle))
            return false;
        shown = screen.Pixels(toggle->GetScreenRect().Inflate(kBand));
        return shown.IsOk() && ShowsPicture(shown, picture);
    })) << "the switch never showed its picture";
    ASSERT_FALSE(toggle->HasFocus()) << "a focus ring would be drawn around it";

    const std::vector<wxPoint> around = Around(picture);
    ASSERT_GT(around.size(), 100u);
    int other = 0;
    wxColour seen;
    for (const wxPoint& at : around)
        if (!Near(shown, at, kBoxGrey, 8)) { // 8: far from a white square, clear of the screen's rounding
            seen = wxColour(shown.GetRed(at.x, at.y), shown.GetGreen(at.x, at.y), shown.GetBlue(at.x, at.y));
            ++other;
        }
    EXPECT_EQ(other, 0) << other << " of " << around.size() << " pixels around the switch are not the box's grey, "
                        << "such as " << seen.GetAsString().utf8_str();
}

INSTANTIATE_TEST_SUITE_P(Switches, BoxSwitchTest,
                         ::testing::Combine(::testing::ValuesIn(kBoxSwitches), ::testing::Values(true, false)),
                         [](const ::testing::TestParamInfo<std::tuple<ResellerSwitch, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                 (std::get<1>(info.param) ? "On" : "Off");
                         });

} // namespace
} // namespace varianttest
