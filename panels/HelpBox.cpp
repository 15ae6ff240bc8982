// The channel panels' help box, built by hand so that a long text can scroll.
#include "panels/HelpBox.h"

#include "app/ScreenArea.h"

#include <wx/artprov.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// Width in pixels at which the help text wraps; the scrolled area's width follows from it.
constexpr int kTextWidth = 560;

} // namespace

HelpBox::HelpBox(const wxString& text, const wxString& caption)
    : wxGenericMessageDialog(nullptr, text, caption, wxOK | wxCENTRE | wxICON_INFORMATION)
{
}

// The dialog window is created on the first call only; built keeps a second ShowModal from
// creating it again.
int HelpBox::ShowModal()
{
    if (!built) {
        built = true;
        Build();
    }
    return wxDialog::ShowModal();
}

void HelpBox::Build()
{
    // Creates the window under the parent chosen for modal dialogs and lays it out by hand. The
    // text and caption are read back from the message-dialog base that the constructor filled.
    wxDialog::Create(GetParentForModalDialog(nullptr, GetMessageDialogStyle()), wxID_ANY, GetCaption(),
                     wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxT("helpBox"));
    auto* text = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, wxT("helpText"));
    auto* label = new wxStaticText(text, wxID_ANY, GetMessage());
    label->Wrap(kTextWidth);
    auto* textSizer = new wxBoxSizer(wxVERTICAL);
    textSizer->Add(label, 0, wxALL, 0);
    text->SetSizer(textSizer);
    // Scrolls vertically only, in steps of 10 pixels.
    text->SetScrollRate(0, 10);
    // The text's full size becomes its minimum first, so a text that fits is shown whole without a
    // scroll bar.
    const wxSize whole = textSizer->GetMinSize();
    text->SetMinSize(whole);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
             wxALL, 10);
    row->Add(text, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxEXPAND);
    if (wxSizer* buttons = CreateSeparatedButtonSizer(wxOK))
        top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizer(top);

    // Too tall for the screen: the text gets what is left of it, and a scroll bar.
    if (const auto shrunk = ShrunkToScreen(*this, whole, top->GetMinSize().GetHeight()))
        text->SetMinSize(*shrunk);
    top->SetSizeHints(this);
    // Once the sizes are fixed, FitInside gives the scrolled window its virtual size, which brings
    // up the scroll bar for a shrunk text.
    text->FitInside();
    Centre(wxBOTH);
}
