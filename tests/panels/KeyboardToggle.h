#pragma once
// Space pressed on an option switch with real keys, and what the screen shows of the switch afterwards.
#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/scrolwin.h>
#include <wx/tglbtn.h>

#include "tests/support/KeyPress.h"

namespace paneltest {

using testsupport::FocusOnScreen;
using testsupport::PumpUntil;
using testsupport::XInput;

/// Focuses a switch, presses Space on it and checks that the screen then shows the picture of the state the
/// switch holds (its pressed picture when on, its normal one when off).
class KeyboardToggle {
public:
    /// Presses Space on toggle; the result tells what went wrong.
    ::testing::AssertionResult SpaceShowsNewState(wxBitmapToggleButton* toggle)
    {
        if (!x.Ok())
            return ::testing::AssertionFailure() << "no XTest on this display";
        ShowAlone(toggle);
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(toggle));
        if (!FocusOnScreen(x, *top))
            return ::testing::AssertionFailure() << "the window is not on the screen or takes no focus";
        toggle->SetFocus();
        if (!PumpUntil([&] { return toggle->HasFocus() && ShowsState(toggle, toggle->GetValue()); }))
            return ::testing::AssertionFailure() << "the switch does not show its state before the key";

        const bool before = toggle->GetValue();
        bool toggled = false;
        auto seen = [&](wxCommandEvent& event) {
            event.Skip();
            toggled = true;
        };
        toggle->Bind(wxEVT_TOGGLEBUTTON, seen);
        x.Key(XK_space);
        const bool arrived = PumpUntil([&] { return toggled; });
        toggle->Unbind(wxEVT_TOGGLEBUTTON, seen);
        if (!arrived)
            return ::testing::AssertionFailure() << "Space did not toggle the switch";
        if (!PumpUntil([&] { return ShowsState(toggle, toggle->GetValue()); }))
            return ::testing::AssertionFailure()
                   << "the switch went from " << before << " to " << toggle->GetValue() << " but does not show it";
        return ::testing::AssertionSuccess();
    }

private:
    // Leaves only the panel that holds window in its scrolled list, at the top, so that neither the screen's
    // height nor the list's own scrolling to a focused panel can take the switch out of view.
    static void ShowAlone(wxWindow* window)
    {
        for (wxWindow* panel = window; panel->GetParent(); panel = panel->GetParent()) {
            auto* list = dynamic_cast<wxScrolledWindow*>(panel->GetParent());
            if (!list)
                continue;
            for (wxWindow* other : list->GetChildren())
                other->Show(other == panel);
            list->Layout();
            list->FitInside();
            list->Scroll(0, 0);
            return;
        }
    }
    // The picture of a state on the switch's background, as the switch is to show it.
    static wxImage Look(wxBitmapToggleButton* toggle, bool on)
    {
        const wxImage picture = (on ? toggle->GetBitmapPressed() : toggle->GetBitmapLabel()).ConvertToImage();
        const wxSize size = toggle->GetSize();
        const wxColour background = toggle->GetBackgroundColour();
        wxImage look(size.x, size.y);
        look.SetRGB(wxRect(size), background.Red(), background.Green(), background.Blue());
        const int left = (size.x - picture.GetWidth()) / 2, top = (size.y - picture.GetHeight()) / 2;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) {
                if (!wxRect(size).Contains(left + x, top + y))
                    continue;
                const int alpha = picture.HasAlpha() ? picture.GetAlpha(x, y) : 255;
                auto blend = [&](unsigned char over, unsigned char under) {
                    return static_cast<unsigned char>((over * alpha + under * (255 - alpha)) / 255);
                };
                look.SetRGB(left + x, top + y, blend(picture.GetRed(x, y), background.Red()),
                            blend(picture.GetGreen(x, y), background.Green()),
                            blend(picture.GetBlue(x, y), background.Blue()));
            }
        return look;
    }
    // Pixels of the inside (without the focus ring GTK may draw) that differ clearly.
    static int Differing(const wxImage& a, const wxImage& b)
    {
        int differing = 0;
        for (int y = 3; y < a.GetHeight() - 3; ++y)
            for (int x = 3; x < a.GetWidth() - 3; ++x)
                if (std::abs(a.GetRed(x, y) - b.GetRed(x, y)) > 48 || std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) > 48 ||
                    std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) > 48)
                    ++differing;
        return differing;
    }
    // Whether the screen shows the state's picture rather than the other's.
    bool ShowsState(wxBitmapToggleButton* toggle, bool on)
    {
        const wxImage shown = x.Pixels(toggle->GetScreenRect());
        if (!shown.IsOk())
            return false;
        const int toState = Differing(shown, Look(toggle, on));
        const int toOther = Differing(shown, Look(toggle, !on));
        return toState * 4 < toOther;
    }

    XInput x;
};

} // namespace paneltest
