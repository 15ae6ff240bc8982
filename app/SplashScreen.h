#pragma once
#include "app/IdleWhileShown.h"

#include <wx/dialog.h>

class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

/// Borderless start-up window shown until a controller is connected: the splash picture, the version, one status
/// line, a close button that ends the program and an "Upload Logs" button.
class SplashScreen : public IdleWhileShown<wxDialog> {
public:
    /// Builds and centres the window; only the parent is used (id any, default position and size).
    SplashScreen(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    // Window ids, made once when the program starts.
    /// Id of the close button.
    static const long ID_BUTTON1;
    /// Id of the splash picture.
    static const long ID_STATICBITMAP1;
    /// Id of the version text.
    static const long ID_STATICTEXT1;
    /// Id of the status text.
    static const long ID_STATUSTEXT;
    /// Id of the "Upload Logs" button.
    static const long ID_BUTTON2;
    /// Id of the panel.
    static const long ID_PANEL1;

    /// The small close button in the top right corner ("ID_BUTTON1"); a click ends the program.
    wxButton* closeButton;
    /// The splash picture ("ID_STATICBITMAP1").
    wxStaticBitmap* splashBitmap = nullptr;
    /// The panel that holds everything ("ID_PANEL1").
    wxPanel* panel;
    /// The program's version ("ID_STATICTEXT1").
    wxStaticText* versionText;
    /// The "Upload Logs" button ("ID_BUTTON2").
    wxButton* uploadLogsButton;
    /// The status line that the connection handler writes ("ID_STATUSTEXT").
    wxStaticText* statusText;

    /// Shows or hides the window; the splash picture is held only while it is shown.
    bool Show(bool show = true) override;

private:
    void OnCloseButton(wxCommandEvent& event);
    void OnUploadLogs(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxDECLARE_EVENT_TABLE();
};
