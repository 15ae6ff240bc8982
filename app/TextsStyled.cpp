// Whether the texts of a window tree measure in their own fonts yet.
#include "app/TextsStyled.h"

#include <wx/stattext.h>
#include <wx/window.h>

namespace {

// The toolkit measures a text in its own font only once the window is styled; the program's own measure of the
// words holds from the start. The two differ by a few pixels at most, while a first line still measured in the
// default font falls well short of its words.
bool MeasuredInItsFont(const wxStaticText& text)
{
    const wxString words = text.GetLabelText().BeforeFirst('\n');
    return text.GetBestSize().x * 10 >= text.GetTextExtent(words).x * 9;
}

} // namespace

bool TextsStyled(wxWindow* window)
{
    bool styled = true;
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            styled = TextsStyled(child) && styled;
    // Not the toolkit's wxDynamicCast: it casts the window to a text before it checks the type, which the
    // undefined-behaviour sanitizer reports as a bad downcast for every window that is not one.
    if (auto* text = dynamic_cast<wxStaticText*>(window))
        styled = (!text->IsShownOnScreen() || MeasuredInItsFont(*text)) && styled;
    return styled;
}
