// A header band's text, made smaller when the band cannot hold its words.
#include "panels/BandText.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// Below this a text would be hard to read; it is left as wide as it is.
const int kSmallestPoints = 8;

} // namespace

BandText::BandText(wxStaticText* text) : text(text), font(text->GetFont())
{
    text->GetParent()->Bind(wxEVT_SIZE, &BandText::OnBandSize, this);
}

BandText::~BandText()
{
    // The band outlives the panel's members by a moment: no size event may reach a destroyed line.
    text->GetParent()->Unbind(wxEVT_SIZE, &BandText::OnBandSize, this);
}

void BandText::Show(bool shown, const wxString& label)
{
    if (shown)
        text->SetLabel(label);
    text->Show(shown);
    SizeToRoom();
    text->GetParent()->Layout();
}

void BandText::OnBandSize(wxSizeEvent& event)
{
    // The band lays itself out after this handler: only the text's size is set here.
    event.Skip();
    SizeToRoom();
}

// The width the row leaves the text: the band's less every other shown item (stretching spacers give way) and the
// text's own border.
int BandText::Room() const
{
    wxSizer* row = text->GetContainingSizer();
    int room = text->GetParent()->GetClientSize().GetWidth();
    for (const wxSizerItem* item : row->GetChildren()) {
        if (item->GetWindow() == text) {
            const int flags = item->GetFlag();
            room -= item->GetBorder() * (((flags & wxLEFT) ? 1 : 0) + ((flags & wxRIGHT) ? 1 : 0));
        } else if (item->IsShown() && !(item->IsSpacer() && item->GetProportion() > 0)) {
            room -= item->GetMinSizeWithBorder().GetWidth();
        }
    }
    return room;
}

void BandText::SizeToRoom()
{
    if (!text->IsShown())
        return;
    const int room = Room();
    // As drawn: a doubled "&&" shows as one.
    const wxString words = text->GetLabelText();
    // A band is sized many times while a window is built, mostly to the same width: measuring is what costs.
    if (room == fittedRoom && words == fittedWords)
        return;
    fittedRoom = room;
    fittedWords = words;
    wxFont fitting = font;
    wxSize drawn = Drawn(words, fitting);
    while (drawn.x > room && fitting.GetPointSize() > kSmallestPoints) {
        fitting.SetPointSize(fitting.GetPointSize() - 1);
        drawn = Drawn(words, fitting);
    }
    if (fitting != text->GetFont())
        text->SetFont(fitting);
    // The toolkit measures a text in a new font only once it has styled it again, a moment later, and keeps the
    // old measure meanwhile: the row takes the size of the words in the new font from here.
    text->SetMinSize(drawn);
}

// The toolkit sets the font in units of its own and rounds the drawn words up: they can take a pixel more each way
// than the program's measure of them in the same font.
wxSize BandText::Drawn(const wxString& words, const wxFont& in) const
{
    int width = 0;
    int height = 0;
    text->GetTextExtent(words, &width, &height, nullptr, nullptr, &in);
    return wxSize(width + 1, height + 1);
}
