// The update client's HTML dialog.
#include "update/ui/CHtmlDialog.h"

#include "app/ScreenArea.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/html/forcelnk.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/utils.h>

// The pages shown here use the MYBUTTON and PROGRESS tags.
FORCE_LINK(wxHTML_ModuleButtonTag)

wxIMPLEMENT_DYNAMIC_CLASS(CHtmlDialog, wxDialog);

// Routes the OK and Cancel buttons and clicks on links in the HTML window. SetYesNo relabels these
// same two buttons.
wxBEGIN_EVENT_TABLE(CHtmlDialog, wxDialog)
    EVT_BUTTON(wxID_OK, CHtmlDialog::OnOk)
    EVT_BUTTON(wxID_CANCEL, CHtmlDialog::OnCancel)
    EVT_HTML_LINK_CLICKED(CHtmlDialog::ID_HTMLWINDOW, CHtmlDialog::OnLinkClicked)
wxEND_EVENT_TABLE()

CHtmlDialog::CHtmlDialog()
{
    Init();
}

CHtmlDialog::CHtmlDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // Init runs before Create, so every member pointer is null until CreateControls sets it.
    Init();
    Create(parent, id, caption, pos, size, style);
}

CHtmlDialog::~CHtmlDialog() = default;

void CHtmlDialog::Init()
{
    m_mainSizer = nullptr;
    m_okButton = nullptr;
    m_cancelButton = nullptr;
    m_htmlWindow = nullptr;
}

bool CHtmlDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // Command events from the buttons and the page stop at this dialog instead of reaching the
    // parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, wxT("dialog"));
    CreateControls();
    Centre(wxBOTH);
    return true;
}

void CHtmlDialog::CreateControls()
{
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_mainSizer);

    // The starting size is only a placeholder: SetPage sets the real minimum size from the page's
    // measured height.
    m_htmlWindow = new wxHtmlWindow(this, ID_HTMLWINDOW, wxDefaultPosition, wxSize(200, 50), wxHW_SCROLLBAR_NEVER,
                                    wxT("htmlWindow"));
    m_htmlWindow->SetBorders(0);
    m_htmlWindow->SetPage(wxEmptyString);
    m_mainSizer->Add(m_htmlWindow, 1, wxEXPAND | wxALL, 20);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_okButton = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              wxT("button"));
    m_okButton->SetDefault();
    buttons->Add(m_okButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, wxT("button"));
    // Cancel stays hidden until SetYesNo shows it as "No".
    m_cancelButton->Show(false);
    buttons->Add(m_cancelButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    SetBackgroundColour(*wxWHITE);
}

void CHtmlDialog::SetPage(const wxString& text)
{
    // The no-scroll-bar style is restored because an earlier, taller page may have removed it.
    m_htmlWindow->SetWindowStyleFlag(m_htmlWindow->GetWindowStyleFlag() | wxHW_SCROLLBAR_NEVER);
    m_htmlWindow->SetPage(text);
    wxHtmlContainerCell* content = m_htmlWindow->GetInternalRepresentation();
    // The page is laid out at PageWidth to find its height, which becomes the window's minimum
    // size.
    content->Layout(PageWidth);
    const int height = content->GetHeight();
    m_htmlWindow->SetMinSize(wxSize(PageWidth, height));

    // A page taller than the screen allows is shown in part, with a scroll bar for the rest.
    if (const auto shrunk = ShrunkToScreen(*this, wxSize(PageWidth, height), m_mainSizer->GetMinSize().GetHeight())) {
        m_htmlWindow->SetWindowStyleFlag(m_htmlWindow->GetWindowStyleFlag() & ~wxHW_SCROLLBAR_NEVER);
        m_htmlWindow->SetMinSize(*shrunk);
        // The page is set again after the style and size change, so it is laid out with the scroll
        // bar.
        m_htmlWindow->SetPage(text);
    }
    m_mainSizer->Layout();
    m_mainSizer->Fit(this);
    // Fitting can move the dialog's edges past the screen, so its position is checked afterwards.
    KeepOnScreen(*this);
}

void CHtmlDialog::SetYesNo()
{
    m_cancelButton->Show(true);
    m_cancelButton->SetLabel(_("No"));
    m_okButton->SetLabel(_("Yes"));
    Layout();
}

void CHtmlDialog::OnOk(wxCommandEvent&)
{
    // A modal dialog returns its answer through EndModal; a modeless one destroys itself.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Destroy();
}

void CHtmlDialog::OnCancel(wxCommandEvent&)
{
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Destroy();
}

void CHtmlDialog::OnLinkClicked(wxHtmlLinkEvent& event)
{
    const wxString address = event.GetLinkInfo().GetHref();
    if (address.StartsWith(wxT("http:")) || address.StartsWith(wxT("https:"))) {
        OpenURL(address);
    } else if (address.StartsWith(wxT("mybutton://0"))) {
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(this);
        GetEventHandler()->AddPendingEvent(cancel);
    }
}

void CHtmlDialog::OpenURL(const wxString& address)
{
    // The busy message shows until this function returns.
    wxBusyInfo wait(_("Please wait, loading browser..."));
    wxLaunchDefaultBrowser(address);
}
