#pragma once
// The small dialog in which the update client shows the server's pages, progress and results.
#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxHtmlLinkEvent;
class wxHtmlWindow;

/// An HTML page above an OK and a (hidden) Cancel button; sizes itself to the page, opens web links in the
/// browser and takes "mybutton://0" links as Cancel.
class CHtmlDialog : public wxDialog {
public:
    /// Id of the HTML window, the source of the link events.
    static constexpr int ID_HTMLWINDOW = 10136;
    /// Width at which pages are laid out.
    static constexpr int PageWidth = 450;

    /// For dynamic creation; Create makes the window.
    CHtmlDialog();
    /// Init, then Create with the same arguments.
    CHtmlDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU);
    /// The toolkit destroys the child windows.
    ~CHtmlDialog() override;

    /// Makes the dialog and its controls (hidden), centred; always true.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU);
    /// Shows the page and fits the dialog to it at the page width, however tall it is.
    void SetPage(const wxString& text);
    /// Turns the buttons into "Yes" (OK) and "No" (Cancel).
    void SetYesNo();
    /// Opens an address in the default web browser, with a wait notice meanwhile.
    void OpenURL(const wxString& address);

    /// Ends the modal loop with wxID_OK, or destroys a modeless dialog.
    virtual void OnOk(wxCommandEvent& event);
    /// Ends the modal loop with wxID_CANCEL, or destroys a modeless dialog.
    virtual void OnCancel(wxCommandEvent& event);
    /// Web links open the browser, "mybutton://0..." acts as Cancel, anything else is ignored.
    void OnLinkClicked(wxHtmlLinkEvent& event);

    /// OK, id wxID_OK.
    wxButton* GetOkButton() const { return m_okButton; }
    /// Cancel, id wxID_CANCEL; hidden until SetYesNo.
    wxButton* GetCancelButton() const { return m_cancelButton; }
    /// The page.
    wxHtmlWindow* GetHtmlWindow() const { return m_htmlWindow; }

private:
    void Init();
    void CreateControls();

    wxBoxSizer* m_mainSizer;
    wxButton* m_okButton;
    wxButton* m_cancelButton;
    wxHtmlWindow* m_htmlWindow;

    wxDECLARE_DYNAMIC_CLASS(CHtmlDialog);
    wxDECLARE_EVENT_TABLE();
};
