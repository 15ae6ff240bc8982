/*
 * Builds the borderless start-up dialog: a white panel with a small close button at the top right,
 * the splash picture, and a row with the version, a status line and an "Upload Logs" button. The
 * close button always ends the program. A close request from the window manager ends it only for
 * the application's own splash screen while no controller is connected. Show loads the picture
 * when the dialog appears and drops it when it hides.
 */
#include "app/SplashScreen.h"

#include "app/VandorApp.h"
#include "app/VandorFrame.h"
#include "platform/ImageLoader.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

// Each id comes from wxNewId during static initialisation, so the six differ from one another.
const long SplashScreen::ID_BUTTON1 = wxNewId();
const long SplashScreen::ID_STATICBITMAP1 = wxNewId();
const long SplashScreen::ID_STATICTEXT1 = wxNewId();
const long SplashScreen::ID_STATUSTEXT = wxNewId();
const long SplashScreen::ID_BUTTON2 = wxNewId();
const long SplashScreen::ID_PANEL1 = wxNewId();

// The table is empty: every handler is bound with Bind in the constructor.
wxBEGIN_EVENT_TABLE(SplashScreen, wxDialog)
wxEND_EVENT_TABLE()

SplashScreen::SplashScreen(wxWindow* parent, wxWindowID /*id*/, const wxPoint& /*pos*/, const wxSize& /*size*/)
{
    // The id, position and size arguments are ignored; with only a simple border and no caption
    // style, the dialog has no title bar.
    Create(parent, wxID_ANY, _("Dialog"), wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER, wxT("wxID_ANY"));
    wxBoxSizer* topSizer = new wxBoxSizer(wxHORIZONTAL);
    panel = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL1"));
    panel->SetBackgroundColour(wxColour(255, 255, 255));
    wxBoxSizer* panelSizer = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* closeRow = new wxBoxSizer(wxVERTICAL);
    closeButton = new wxButton(panel, ID_BUTTON1, wxEmptyString, wxDefaultPosition, wxSize(15, 15),
                               wxBORDER_NONE | wxTRANSPARENT_WINDOW, wxDefaultValidator, wxT("ID_BUTTON1"));
    closeButton->SetBackgroundColour(wxColour(255, 255, 255));
    const wxBitmap closeBitmap = platform::LoadImage(wxT("close_button"));
    closeButton->SetBitmap(closeBitmap);
    // The hover image is the same bitmap, so the button does not change under the pointer.
    closeButton->SetBitmapCurrent(closeBitmap);
    closeButton->SetCursor(wxCursor(wxCURSOR_HAND));
    closeRow->Add(closeButton, 0, wxALL | wxALIGN_RIGHT, 5);
    panelSizer->Add(closeRow, 0, wxEXPAND, 0);

    splashBitmap = new wxStaticBitmap(panel, ID_STATICBITMAP1, platform::LoadImage(wxT("splashscreen")),
                                      wxDefaultPosition, wxSize(614, 461), 0, wxT("ID_STATICBITMAP1"));
    panelSizer->Add(splashBitmap, 1, wxALIGN_CENTER, 0);

    wxBoxSizer* statusRow = new wxBoxSizer(wxHORIZONTAL);
    // One 10-point font is shared by the version, the status line and the upload button.
    const wxFont font(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial"));
    versionText = new wxStaticText(panel, ID_STATICTEXT1, appVersion, wxDefaultPosition, wxDefaultSize, 0,
                                   wxT("ID_STATICTEXT1"));
    versionText->SetFont(font);
    // The version and status texts share the row's spare width 1 : 3, so 400 spare pixels give 100
    // and 300; the upload button, at proportion 0, keeps its own width.
    statusRow->Add(versionText, 1, wxALL | wxALIGN_CENTER, 5);
    statusText = new wxStaticText(panel, ID_STATUSTEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                  wxT("ID_STATUSTEXT"));
    statusText->SetFont(font);
    statusRow->Add(statusText, 3, wxALL | wxALIGN_CENTER, 5);
    uploadLogsButton = new wxButton(panel, ID_BUTTON2, _("Upload Logs"), wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_NONE | wxTRANSPARENT_WINDOW, wxDefaultValidator, wxT("ID_BUTTON2"));
    uploadLogsButton->SetBackgroundColour(wxColour(255, 255, 255));
    uploadLogsButton->SetCursor(wxCursor(wxCURSOR_HAND));
    uploadLogsButton->SetFont(font);
    statusRow->Add(uploadLogsButton, 0, wxALIGN_CENTER, 0);
    panelSizer->Add(statusRow, 0, wxEXPAND, 0);

    // The panel is sized to its contents first, then the dialog to the panel; SetSizeHints makes
    // each fitted size its minimum.
    panel->SetSizer(panelSizer);
    panelSizer->Fit(panel);
    panelSizer->SetSizeHints(panel);
    topSizer->Add(panel, 1, wxALIGN_CENTER, 0);
    SetSizer(topSizer);
    topSizer->Fit(this);
    topSizer->SetSizeHints(this);
    Centre(wxBOTH);

    Bind(wxEVT_BUTTON, &SplashScreen::OnCloseButton, this, ID_BUTTON1);
    Bind(wxEVT_BUTTON, &SplashScreen::OnUploadLogs, this, ID_BUTTON2);
    Bind(wxEVT_CLOSE_WINDOW, &SplashScreen::OnClose, this);
}

bool SplashScreen::Show(bool show)
{
    // The picture is the program's largest image, and a closed splash screen stays alive until the exit.
    if (show && splashBitmap && !splashBitmap->GetBitmap().IsOk())
        splashBitmap->SetBitmap(platform::LoadImage(wxT("splashscreen")));
    const bool changed = IdleWhileShown<wxDialog>::Show(show);
    // A hidden dialog drops its bitmap; the next Show(true) finds it not Ok and loads it again.
    if (!show && splashBitmap)
        splashBitmap->SetBitmap(wxNullBitmap);
    return changed;
}

void SplashScreen::OnCloseButton(wxCommandEvent& /*event*/)
{
    wxTheApp->Exit();
}

void SplashScreen::OnClose(wxCloseEvent& event)
{
    // The program's own splash screen is its only window until a controller is connected: closing it from the
    // window manager ends the program like its close button, where the dialog's own handling would only hide it.
    VandorApp* app = dynamic_cast<VandorApp*>(wxTheApp);
    // Only the application's own splash screen reaches for the main window. Any other instance, or
    // an application that is not VandorApp, leaves frame null and falls to the default handling.
    VandorFrame* frame = app && app->GetSplashScreen() == this ? app->GetMainFrame() : nullptr;
    if (frame && !frame->IsConnected()) {
        wxTheApp->Exit();
        return;
    }
    event.Skip(); // the main window takes over
}

void SplashScreen::OnUploadLogs(wxCommandEvent& /*event*/)
{
    // The main window does the work, as for its own "Upload logs" menu item.
    VandorApp* app = dynamic_cast<VandorApp*>(wxTheApp);
    // Without a main window the click does nothing.
    VandorFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (frame)
        frame->ShowLogUploadInstructions();
}
