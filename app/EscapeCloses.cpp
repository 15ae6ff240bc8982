// Escape closes a dialog as its close box does.
#include "app/EscapeCloses.h"

#include <wx/dialog.h>

void CloseOnEscape(wxDialog& dialog)
{
    // The toolkit turns Escape into a Cancel or OK button's click, and does nothing when there is neither.
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
            dialog.Close(false);
            return;
        }
        event.Skip();
    });
}
