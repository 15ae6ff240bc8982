#pragma once
// The tags module that gives every HTML window of the program the MYBUTTON and PROGRESS tags.
#include <wx/html/winpars.h>

/// Created by the toolkit's module system at start-up; adds a fresh pair of tag handlers to each HTML parser.
class wxHTML_ModuleButtonTag : public wxHtmlTagsModule {
public:
    wxHTML_ModuleButtonTag() = default;
    /// Nothing of its own.
    ~wxHTML_ModuleButtonTag() override;

    /// Adds a MYBUTTON handler, then a PROGRESS handler.
    void FillHandlersTable(wxHtmlWinParser* parser) override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxHTML_ModuleButtonTag);
};
