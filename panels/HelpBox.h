// The channel panels' help box.
#pragma once
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

/// A message box with a help text, its caption and an OK button that keeps within the screen's work area: a text
/// too tall for it scrolls.
class HelpBox : public wxGenericMessageDialog {
public:
    /// A box of this text and caption, over the program's top window.
    HelpBox(const wxString& text, const wxString& caption);
    /// Builds the box when first shown, then shows it modally.
    int ShowModal() override;

private:
    void Build();

    bool built = false;
};
