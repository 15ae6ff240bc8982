// The screen's work area as the windows see it.
#include "app/ScreenArea.h"

#include <algorithm>
#include <wx/display.h>
#include <wx/window.h>

namespace {

// What a window manager adds above and below a dialog (caption bar, border).
constexpr int kDecoration = 60;

} // namespace

wxRect WorkArea(const wxWindow& window)
{
    return wxDisplay(&window).GetClientArea();
}

int HeightOverScreen(const wxWindow& dialog, int contentHeight)
{
    return contentHeight + kDecoration - WorkArea(dialog).GetHeight();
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
