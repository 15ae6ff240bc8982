// The screen's work area as the windows see it.
#include "app/ScreenArea.h"

#include <algorithm>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace {

// What a window manager adds above and below a dialog (caption bar, border).
constexpr int kDecoration = 60;
// A scrolled part shrunk to the screen still shows a few lines of its content.
constexpr int kLeastScrolledHeight = 50;

} // namespace

wxRect WorkArea(const wxWindow& window)
{
    return wxDisplay(&window).GetClientArea();
}

int HeightOverScreen(const wxWindow& dialog, int contentHeight)
{
    return contentHeight + kDecoration - WorkArea(dialog).GetHeight();
}

std::optional<wxSize> ShrunkToScreen(const wxWindow& dialog, const wxSize& whole, int contentHeight)
{
    const int over = HeightOverScreen(dialog, contentHeight);
    if (over <= 0)
        return std::nullopt;
    return wxSize(whole.GetWidth() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &dialog),
                  std::max(whole.GetHeight() - over, kLeastScrolledHeight));
}

void KeepOnScreen(wxWindow& window)
{
    const wxRect area = WorkArea(window);
    const wxRect rect = window.GetRect();
    const int x = std::max(area.GetLeft(), std::min(rect.x, area.GetRight() + 1 - rect.width));
    const int y = std::max(area.GetTop(), std::min(rect.y, area.GetBottom() + 1 - rect.height));
    if (x != rect.x || y != rect.y)
        window.Move(x, y);
}
