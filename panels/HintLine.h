#pragma once
// A header band's hint line: in the band's font while its words fit beside the title and the fuse button, else in
// a smaller one, so a hint is never cut mid-sentence at the window's fixed width.
#include <wx/font.h>
#include <wx/string.h>

class wxSizeEvent;
class wxStaticText;

/// Shows and hides one hint line and keeps its words inside the band.
class HintLine {
public:
    /// Takes over text, a static text in a header band's row sizer; follows the band's width from now on.
    explicit HintLine(wxStaticText* text);
    ~HintLine();
    HintLine(const HintLine&) = delete;
    HintLine& operator=(const HintLine&) = delete;

    /// Shows the line with label, or hides it (label unused), and lays the band out again.
    void Show(bool shown, const wxString& label = wxString());

private:
    void Fit();
    void OnBandSize(wxSizeEvent& event);
    int Room() const;

    wxStaticText* text;
    // The band's font: the largest the line is ever given.
    wxFont font;
};
