// Fitting a window tree again from what its texts measure now.
#include "app/MeasureAfresh.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/window.h>

namespace {

// The toolkit measures a text in its own font only once the window is styled; the program's own measure of the
// words holds from the start. The two differ by a few pixels at most, while a first line still measured in the
// default font falls well short of its words.
bool MeasuredInItsFont(wxStaticText& text)
{
    const wxString words = text.GetLabelText().BeforeFirst('\n');
    return text.GetBestSize().x * 10 >= text.GetTextExtent(words).x * 9;
}

} // namespace

bool MeasureAfresh(wxWindow* window)
{
    bool measured = true;
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            measured = MeasureAfresh(child) && measured;
    window->InvalidateBestSize();
    // The toolkit's own type check does not tell a text from other controls.
    if (auto* text = dynamic_cast<wxStaticText*>(window))
        measured = (!text->IsShownOnScreen() || MeasuredInItsFont(*text)) && measured;
    if (wxSizer* sizer = window->GetSizer())
        sizer->SetSizeHints(window);
    return measured;
}
