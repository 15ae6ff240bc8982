#include "panels/WheelForwarding.h"

#include <wx/event.h>
#include <wx/scrolwin.h>

void ScrollListByWheel(wxWindow* list, const wxMouseEvent& event)
{
    // Handing a wheel event to a scrolled window does not scroll it on GTK: scroll by the lines ourselves.
    auto* scrolled = dynamic_cast<wxScrolledWindow*>(list);
    if (!scrolled || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() == 0)
        return;
    const int lines = event.GetWheelRotation() * event.GetLinesPerAction() / event.GetWheelDelta();
    int x = 0;
    int y = 0;
    scrolled->GetViewStart(&x, &y);
    scrolled->Scroll(-1, y - lines);
}
