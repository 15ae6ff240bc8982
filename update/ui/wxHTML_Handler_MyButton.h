#pragma once
// The MYBUTTON page tag: a push button whose click acts like a followed link.
#include <wx/html/winpars.h>

class wxCommandEvent;

/// Puts a wxButton into the page; an enabled button's click reaches the HTML window as a link event carrying the
/// tag's URL, or "mybutton://<id>" when it has none.
class wxHTML_Handler_MyButton : public wxHtmlWinTagHandler {
public:
    wxHTML_Handler_MyButton() = default;
    /// Buttons stay with the HTML window.
    ~wxHTML_Handler_MyButton() override;

    /// "MYBUTTON".
    wxString GetSupportedTags() override;
    /// Creates the button and places it in the page; the tag's content follows it as page text.
    bool HandleTag(const wxHtmlTag& tag) override;
    /// Click of an enabled button: processes the link event at once through the HTML window.
    void OnButtonEvent(wxCommandEvent& event);
};
