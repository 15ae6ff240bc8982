#pragma once
// A text in a header band (a hint line, a circuit caption): in the band's font while its words fit beside the title
// and the fuse button, else in a smaller one, so it is never cut mid-sentence at the window's fixed width.
#include <wx/font.h>
#include <wx/string.h>

class wxSizeEvent;
class wxStaticText;

/// Keeps the words of one header-band text inside the band, and shows or hides it.
class BandText {
public:
    /// Takes over text, a static text in a header band's row sizer; follows the band's width from now on.
    explicit BandText(wxStaticText* text);
    ~BandText();
    BandText(const BandText&) = delete;
    BandText& operator=(const BandText&) = delete;

    /// Shows the text with label, or hides it (label unused), and lays the band out again.
    void Show(bool shown, const wxString& label = wxString());

private:
    // Font and minimum width for the band's width of the moment, without a layout.
    void SizeToRoom();
    void OnBandSize(wxSizeEvent& event);
    int Room() const;
    // The size the words take as the toolkit draws them in font in.
    wxSize Drawn(const wxString& words, const wxFont& in) const;

    wxStaticText* text;
    // Its font at the start: the largest it is ever given.
    wxFont font;
    // The room and words the font and minimum width were last fitted to.
    int fittedRoom = -1;
    wxString fittedWords;
};
