#pragma once
// The PROGRESS page tag: a bar gauge the width of the page.
#include <wx/html/winpars.h>

/// Puts a CTPSWidget, range 0 to MAX at POS, without markers, into the page.
class wxHTML_Handler_Progress : public wxHtmlWinTagHandler {
public:
    wxHTML_Handler_Progress() = default;
    /// Bars stay with the HTML window.
    ~wxHTML_Handler_Progress() override;

    /// "PROGRESS".
    wxString GetSupportedTags() override;
    /// Creates the bar and places it in the page.
    bool HandleTag(const wxHtmlTag& tag) override;
};
