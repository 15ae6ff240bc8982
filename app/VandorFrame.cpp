#include "app/VandorFrame.h"

#include "app/AppIcon.h"
#include "app/Diagnostics.h"
#include "app/FitAfresh.h"
#include "app/FitPanel.h"
#include "app/PanelHeaderGrey.h"
#include "app/ProductHeader.h"
#include "app/ScreenArea.h"
#include "app/StatusBanner.h"
#include "app/TextsStyled.h"
#include "panels/Advanced.h"
#include "update/ui/CUpdater.h"

#include <algorithm>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Made during static initialisation in this order; the order is all that ties an id to its value.
wxDEFINE_EVENT(EVT_SETTINGS_CHANGED, wxCommandEvent);
const wxString appVersion = wxT("1903.1");
const long VandorFrame::ID_UPDATE_PROGRESS = wxNewId();
const long VandorFrame::ID_STATICBITMAP17 = wxNewId();
const long VandorFrame::ID_BUTTON1 = wxNewId();
const long VandorFrame::ID_PANEL2 = wxNewId();
const long VandorFrame::ID_STATICBITMAP25 = wxNewId();
const long VandorFrame::ID_STATICBITMAP26 = wxNewId();
const long VandorFrame::ID_BUTTON7 = wxNewId();
const long VandorFrame::ID_PANEL14 = wxNewId();
const long VandorFrame::ID_STATICTEXT65 = wxNewId();
const long VandorFrame::ID_PANEL3 = wxNewId();
const long VandorFrame::ID_SCROLLEDWINDOW1 = wxNewId();
const long VandorFrame::ID_PANEL1 = wxNewId();
const long VandorFrame::ID_CONNECTIONTIMER = wxNewId();
const long VandorFrame::ID_MENU_DIAGNOSTICS = wxNewId();
const long VandorFrame::ID_MENU_EXTRASETTINGS = wxNewId();
const long VandorFrame::ID_MENU_CHANNELCONFIGURATION = wxNewId();
const long VandorFrame::ID_MENU_UPLOADLOGS = wxNewId();
const long VandorFrame::ID_MENU_ABOUT = wxNewId();
const long VandorFrame::ID_AUXLIGHTSPANEL = wxNewId();
const long VandorFrame::ID_SPARE = wxNewId();
const long VandorFrame::ID_HORNPANEL = wxNewId();
const long VandorFrame::ID_BRAKEPANEL = wxNewId();
const long VandorFrame::ID_ACCESSORYPANEL = wxNewId();
const long VandorFrame::ID_VESTORAUXLIGHTS1PANEL = wxNewId();
const long VandorFrame::ID_VESTORAUXLIGHTS2PANEL = wxNewId();
const long VandorFrame::ID_VESTORHORNPANEL = wxNewId();
const long VandorFrame::ID_VESTORBRAKEPANEL = wxNewId();

Diagnostics* diagnosticsDialog = nullptr;
Advanced* advancedDialog = nullptr;
OutputMapping* outputMappingDialog = nullptr;

wxBEGIN_EVENT_TABLE(VandorFrame, wxFrame)
    EVT_COMMAND(wxID_ANY, EVT_SETTINGS_CHANGED, VandorFrame::OnUpdateDeviceSettings)
wxEND_EVENT_TABLE()

namespace {

const wxColour kMainGrey(215, 215, 215);

/// Screen height the main window leaves free for its own title bar and the desktop's panels.
constexpr int kScreenHeightLeftFree = 110;

} // namespace

VandorFrame::VandorFrame(wxWindow* parent)
{
    connectedDevice.SetInterface(&deviceInterface);

    Create(parent, wxID_ANY, _("QOR vuCAN Configuration Tool"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX | wxMINIMIZE_BOX | wxCLIP_CHILDREN,
           wxT("wxID_ANY"));
    SetClientSize(wxSize(GetClientSize().GetWidth(), 40));
    SetMinSize(wxSize(965, GetMinSize().GetHeight()));
    SetMaxSize(wxSize(965, 1020));

    AppIcon::Apply(*this);

    BuildWindowTree();
    connectionTimer.SetOwner(this, ID_CONNECTIONTIMER);
    connectionTimer.Start(200, wxTIMER_CONTINUOUS);
    // The first attempt need not wait a whole period: it runs as soon as the main loop does.
    CallAfter(&VandorFrame::FirstAttempt);

    popupMenu.Append(ID_MENU_DIAGNOSTICS, _("Diagnostics"), wxEmptyString, wxITEM_NORMAL);
    popupMenu.Append(ID_MENU_EXTRASETTINGS, _("Extra settings"), wxEmptyString, wxITEM_NORMAL);
    channelConfigurationItem =
        popupMenu.Append(ID_MENU_CHANNELCONFIGURATION, _("Channel Configuration"), wxEmptyString, wxITEM_NORMAL);
    popupMenu.Append(ID_MENU_UPLOADLOGS, _("Upload logs"), wxEmptyString, wxITEM_NORMAL);
    popupMenu.Append(ID_MENU_ABOUT, _("About"), wxEmptyString, wxITEM_NORMAL);

    Layout();
    BindHandlers();

    buttonColour = PanelHeaderGrey();
    SetBackgroundColour(*wxWHITE);

    screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y, this);

    hidPort.vendorId = 0x1C40;
    hidPort.productId = 0x044A;
    hidPort.setTimeouts(500, 100);

    diagnosticsDialog = new Diagnostics(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    updater = new CUpdater(this);
    advancedDialog = new Advanced(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
}

VandorFrame::~VandorFrame()
{
    connectionTimer.Stop();
    refitTimer.Stop();
    delete updater;
    updater = nullptr;
    // A reseller product took "Channel Configuration" out of the menu; the menu no longer deletes it.
    if (channelConfigurationItem && !popupMenu.FindItem(ID_MENU_CHANNELCONFIGURATION))
        delete channelConfigurationItem;
    delete advancedDialog;
    advancedDialog = nullptr;
    delete diagnosticsDialog;
    diagnosticsDialog = nullptr;
    // The port closes with hidPort's destructor; nothing more is written to the controller.
}

void VandorFrame::BuildWindowTree()
{
    auto* topSizer = new wxBoxSizer(wxHORIZONTAL);
    mainPanel = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL1"));
    mainPanel->SetBackgroundColour(kMainGrey);
    mainSizer = new wxBoxSizer(wxVERTICAL);

    header = std::make_unique<ProductHeader>(
        mainPanel, ProductHeader::Ids{ID_PANEL2, ID_STATICBITMAP17, ID_BUTTON1, ID_PANEL14, ID_STATICBITMAP25,
                                      ID_STATICBITMAP26, ID_BUTTON7});
    mainSizer->Add(header->GetStandard(), 0, wxEXPAND, 5);
    mainSizer->Add(header->GetReseller(), 0, wxEXPAND, 5);
    banner = std::make_unique<StatusBanner>(mainPanel, ID_PANEL3, ID_STATICTEXT65, [this] { RelayoutToScreen(); });
    mainSizer->Add(banner->GetPanel(), 0, wxEXPAND, 5);

    scrolledArea = new wxScrolledWindow(mainPanel, ID_SCROLLEDWINDOW1, wxDefaultPosition, wxDefaultSize,
                                        wxVSCROLL | wxBORDER_NONE, wxT("ID_SCROLLEDWINDOW1"));
    scrolledArea->SetBackgroundColour(*wxWHITE);
    // Up and down only: the panels take the list's width. Scrolling sideways as well, the list went on laying itself
    // out where the toolkit's overlaid scroll bar took a few pixels of its width and gave them back.
    scrolledArea->SetScrollbars(0, 10, 0, 400, 0, 0);
    scrolledArea->SetFocus();
    panelSizer = new wxBoxSizer(wxVERTICAL);
    scrolledArea->SetSizer(panelSizer);
    panelSizer->Fit(scrolledArea);
    panelSizer->SetSizeHints(scrolledArea);
    mainSizer->Add(scrolledArea, 0, wxEXPAND, 5);

    FitPanel(mainPanel, mainSizer);
    topSizer->Add(mainPanel, 1, wxALL | wxALIGN_CENTER, 0);
    // The frame keeps its own minimum and maximum sizes: the sizer only fits it.
    SetSizer(topSizer);
    topSizer->Fit(this);
}

void VandorFrame::BindHandlers()
{
    Bind(wxEVT_BUTTON, &VandorFrame::OnMenuButton, this, ID_BUTTON1);
    Bind(wxEVT_BUTTON, &VandorFrame::OnMenuButton, this, ID_BUTTON7);
    header->GetStandard()->Bind(wxEVT_MOUSEWHEEL, &VandorFrame::OnChildMouseWheel, this);
    banner->GetPanel()->Bind(wxEVT_MOUSEWHEEL, &VandorFrame::OnChildMouseWheel, this);
    mainPanel->Bind(wxEVT_MOUSEWHEEL, &VandorFrame::OnChildMouseWheel, this);
    Bind(wxEVT_MOUSEWHEEL, &VandorFrame::OnChildMouseWheel, this);
    Bind(wxEVT_TIMER, &VandorFrame::OnConnectionTimer, this, ID_CONNECTIONTIMER);
    Bind(wxEVT_MENU, &VandorFrame::OnDiagnostics, this, ID_MENU_DIAGNOSTICS);
    Bind(wxEVT_MENU, &VandorFrame::OnExtraSettings, this, ID_MENU_EXTRASETTINGS);
    Bind(wxEVT_MENU, &VandorFrame::OnChannelConfiguration, this, ID_MENU_CHANNELCONFIGURATION);
    Bind(wxEVT_MENU, &VandorFrame::OnUploadLogs, this, ID_MENU_UPLOADLOGS);
    Bind(wxEVT_MENU, &VandorFrame::OnAbout, this, ID_MENU_ABOUT);
    Bind(wxEVT_CLOSE_WINDOW, &VandorFrame::OnClose, this);
    Bind(wxEVT_CHILD_FOCUS, &VandorFrame::OnChildFocus, this);
    Bind(wxEVT_CREATE, &VandorFrame::OnRealized, this);
    scrolledArea->Bind(wxEVT_PAINT, &VandorFrame::OnPanelListPaint, this);
    refitTimer.Bind(wxEVT_TIMER, &VandorFrame::RefitWhenStyled, this);
}

void VandorFrame::OnRealized(wxWindowCreateEvent& event)
{
    event.Skip();
    // The first show realizes the window, before it is on the screen: its texts now measure in their real fonts,
    // and a window manager's decorations are known, so the fit taken before holds neither.
    if (event.GetWindow() != this)
        return;
    realized = true;
    RelayoutToScreen();
}

void VandorFrame::OnPanelListPaint(wxPaintEvent& event)
{
    event.Skip();
    // While the program sizes the list itself, the toolkit guesses its inner width and counts an overlaid scroll
    // bar as taking some; the width it then really gives is the one it had before, so no size event follows and the
    // panels would stay laid out short of the right edge. By the time the list is drawn that width is known.
    if (panelSizer->GetSize().GetWidth() != scrolledArea->GetVirtualSize().GetWidth())
        CallAfter([this] { scrolledArea->Layout(); });
}

void VandorFrame::RefitWhenStyled(wxTimerEvent&)
{
    RelayoutToScreen();
}

wxSize VandorFrame::FitToContent()
{
    panelSizer->Fit(scrolledArea);
    panelSizer->SetSizeHints(scrolledArea);
    mainSizer->Fit(mainPanel);
    mainSizer->SetSizeHints(mainPanel);
    SetMaxSize(wxSize(wxDefaultCoord, wxDefaultCoord));
    Layout();
    Fit();
    return GetSize();
}

void VandorFrame::NarrowPanels(int by)
{
    // Their rows have spare width between the parts; a panel laid out narrower keeps every part whole. Each
    // relayout measures the panels afresh first, so this narrows from their own width, never from an earlier
    // narrowing.
    for (wxSizerItem* item : panelSizer->GetChildren())
        if (wxWindow* panel = item->GetWindow())
            panel->SetMinSize(wxSize(panel->GetBestSize().GetWidth() - by, wxDefaultCoord));
}

void VandorFrame::RelayoutToScreen()
{
    Refresh(true);
    // Windows built or shown while the frame is on the screen are styled by the toolkit a moment later, from the
    // main loop, and measure in its default font until then: the frame keeps its size meanwhile, so that it does
    // not jump to a size that is no one's, and is fitted once they are styled. A bound keeps a text that never
    // measures as expected from holding the fit for ever.
    FitAfresh(mainPanel);
    if (!TextsStyled(mainPanel) && realized && refitsLeft > 0) {
        Layout();
        mainPanel->Layout();
        scrolledArea->Layout();
        if (!refitTimer.IsRunning()) {
            --refitsLeft;
            refitTimer.StartOnce(kRefitMillis);
        }
        return;
    }
    refitsLeft = kMostRefits;
    const wxSize before = GetSize();
    wxSize fitted = FitToContent();
    const wxRect area = WorkArea(*this);
    const int limit = std::min(screenHeight - kScreenHeightLeftFree, area.GetHeight());
    // Width added to a main window that scrolls, for its vertical scroll bar.
    const int scrollBarRoom = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int scrollBar = fitted.GetHeight() > limit ? scrollBarRoom : 0;
    const int excess = fitted.GetWidth() + scrollBar - area.GetWidth();
    if (excess > 0) {
        NarrowPanels(excess);
        fitted = FitToContent();
    }
    SetMaxSize(wxSize(wxDefaultCoord, fitted.GetHeight()));
    if (fitted.GetHeight() > limit)
        SetSize(wxSize(fitted.GetWidth() + scrollBarRoom, limit)); // room for the vertical scroll bar
    else
        SetSize(fitted);
    // The window is centred when its panels are built; a fit that changes its size afterwards, such as the first
    // show's or the one once new panels are styled, centres it again. One that keeps its size leaves it where the
    // rider put it, though no farther past the work area's edges than its size needs.
    if (GetSize() != before)
        Centre(wxBOTH);
    KeepOnScreen(*this);
}

void VandorFrame::ShowStatusBanner()
{
    banner->SetShown(true);
}

void VandorFrame::HideStatusBanner()
{
    banner->SetShown(false);
}
