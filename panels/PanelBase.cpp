/*
 * Gives each settings panel a shared header band and its fuse and info menus, and passes fuse
 * choices to the controller through the main window. A derived panel calls CreatePanelWithHeader,
 * or CreatePanelWindow, StartHeaderRow and FinishHeaderBand itself, then adds its body, calls
 * SetPanelSizer and finally FinishConstruction. FinishConstruction binds the header buttons and
 * finds the main window, and every handler that reaches the controller goes through that window.
 * Menus and help boxes open inside a TimerHold on the main window.
 */
#include "panels/PanelBase.h"

#include "app/PanelHeaderGrey.h"
#include "app/VandorFrame.h"
#include "app/wxCustomMenuButton.h"
#include "link/DeliveryWatch.h"
#include "panels/HelpBox.h"
#include "panels/TimerHold.h"
#include "platform/ImageLoader.h"
#include "util/IOException.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

// Made at start-up: Info, then the ten fuse choices (a braced list is evaluated in order).
const long PanelBase::ID_INFO = wxNewId();
const long PanelBase::ID_FUSE[kFuseChoices] = {wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(),
                                               wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId()};

// Both fuse menus use the same IDs, the small one holding only the first kSmallFuseChoices
// ratings, so one binding per ID serves whichever menu was shown; only the large menu's items are
// kept in fuseItems.
PanelBase::PanelBase()
{
    const FuseRating(&ratings)[kFuseChoices] = FuseRatings();
    for (std::size_t i = 0; i < kSmallFuseChoices; ++i)
        smallFuseMenu.Append(ID_FUSE[i], wxGetTranslation(ratings[i].menuText), wxEmptyString, wxITEM_NORMAL);
    for (std::size_t i = 0; i < kFuseChoices; ++i) {
        fuseItems[i] =
            largeFuseMenu.Append(ID_FUSE[i], wxGetTranslation(ratings[i].menuText), wxEmptyString, wxITEM_NORMAL);
        Bind(wxEVT_MENU, &PanelBase::OnFuseMenu, this, ID_FUSE[i]);
    }
    infoItem = infoMenu.Append(ID_INFO, _("Info"), wxEmptyString, wxITEM_NORMAL);
}

PanelBase::~PanelBase() = default;

void PanelBase::SetFuseLabel(const wxString& label)
{
    fuseButton->SetLabel(label);
    fuseButton->Refresh();
}

wxString PanelBase::GetFuseLabel() const
{
    return fuseButton->GetLabel();
}

void PanelBase::ShowFuseWarning(bool shown)
{
    fuseWarning->Show(shown);
    if (shown)
        Layout();
}

bool PanelBase::IsFuseWarningShown() const
{
    return fuseWarning->IsShown();
}

void PanelBase::OnFuseMenu(wxCommandEvent& event)
{
    const FuseRating(&ratings)[kFuseChoices] = FuseRatings();
    // The rating is found by its menu ID; an ID not in ID_FUSE changes nothing.
    for (std::size_t i = 0; i < kFuseChoices; ++i) {
        if (ID_FUSE[i] != event.GetId())
            continue;
        // Kept so the label can be put back if the write fails.
        const wxString previous = GetFuseLabel();
        SetFuseLabel(wxString::FromUTF8(ratings[i].label));
        // Started before the write so that, on failure, it can tell whether any of the new rating
        // reached the controller.
        const DeliveryWatch change = mainFrame->WatchDelivery();
        try {
            mainFrame->SetChannelFuse(roleId, ratings[i].amps);
        } catch (const zelutil::IOException& e) {
            // The button must not claim a rating the controller does not hold whole.
            SetFuseLabel(previous);
            if (!change.AnythingMayHaveArrived())
                throw; // it kept the old rating; the main loop's handling has the error
            // Part of the new rating may be on the controller: it is read again.
            wxLogError("%s", wxString::FromUTF8(e.what()));
            mainFrame->ReportChangeCutShort(change);
        }
        // IDs are unique, so no later rating can match.
        return;
    }
}

void PanelBase::OnFuseButtonClick(wxMouseEvent&)
{
    // Pressed on the button and released elsewhere: no choice was made. The event is consumed either way.
    if (!fuseButton->IsMouseOver())
        return;
    // Only selectors 0 and 1 open a menu; any other value just redraws the button.
    if (fuseMenuSelector == 0 || fuseMenuSelector == 1)
        PopupHeld(GetFuseMenu(fuseMenuSelector));
    fuseButton->RedrawNormal();
}

void PanelBase::OnInfoButton(wxCommandEvent&)
{
    PopupHeld(infoMenu);
}

// The hold lasts while PopupMenu blocks, so the main window's timers stay paused until the menu
// closes, and it ends on scope exit even if a handler throws.
void PanelBase::PopupHeld(wxMenu& menu)
{
    const TimerHold hold(mainFrame);
    PopupMenu(&menu);
}

void PanelBase::ShowHelp(const wxString& text)
{
    const TimerHold hold(mainFrame);
    HelpBox(text, _("Help")).ShowModal();
}

std::shared_ptr<DevConfig::DeviceConfiguration> PanelBase::Config() const
{
    return mainFrame->connectedDevice.GetCurrentConfiguration();
}

void PanelBase::PostChange()
{
    mainFrame->PostSettingsChanged();
}

bool PanelBase::IsThreeWireModel() const
{
    return mainFrame->connectedDevice.IsThreeWireModel();
}

// The panel window is created first because the header is its child, and the title font is copied
// from the panel's font. The middle callback gets the row after the title and before the fuse
// controls, so a panel can add its own widgets there. The returned sizer holds only the header;
// the caller adds the body below it.
wxBoxSizer* PanelBase::CreatePanelWithHeader(wxWindow* parent, wxWindowID id, const wxString& name,
                                             const HeaderSetup& setup, const HeaderMiddle& middle, wxPanel*& header)
{
    CreatePanelWindow(parent, id, name);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    header = CreateHeaderPanel(setup.headerId);
    wxBoxSizer* row =
        StartHeaderRow(header, setup.titleId, setup.title, setup.titleName, setup.titleProportion, setup.titlePoints);
    middle(header, row);
    FinishHeaderBand(header, row, setup.warningId, setup.warningName, setup.fuseButtonId, setup.infoButtonId,
                     setup.infoImage, setup.infoHoverImage);
    panelSizer->Add(header, 0, wxEXPAND, 0);
    return panelSizer;
}

void PanelBase::CreatePanelWindow(wxWindow* parent, wxWindowID id, const wxString& name)
{
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
    // CreateHeaderTitle starts from this font, so it must be set before any title is made.
    SetFont(wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial")));
    SetBackgroundColour(wxColour(255, 255, 255));
}

wxPanel* PanelBase::CreateHeaderPanel(long id)
{
    auto* header =
        new wxPanel(this, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_HEADERPANEL"));
    header->SetBackgroundColour(PanelHeaderGrey());
    return header;
}

wxStaticText* PanelBase::CreateHeaderTitle(wxWindow* header, long id, const wxString& text, const wxString& name,
                                           int points)
{
    auto* title = new wxStaticText(header, id, text, wxDefaultPosition, wxDefaultSize, 0, name);
    title->SetForegroundColour(*wxWHITE);
    wxFont bold = GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    // Zero or less keeps the panel's 14-point size.
    if (points > 0)
        bold.SetPointSize(points);
    title->SetFont(bold);
    // Measured in the bold font: the size taken at creation was the normal font's.
    const wxSize extent = title->GetTextExtent(text);
    // A text extent of 100 by 17, for example, gives a minimum size of 102 by 19.
    title->SetMinSize(wxSize(extent.x + 2, extent.y + 2));
    return title;
}

wxBoxSizer* PanelBase::StartHeaderRow(wxPanel* header, long titleId, const wxString& title,
                                    const wxString& titleName, int titleProportion, int titlePoints)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // A 40-pixel gap before the title.
    row->Add(40, 0, 0);
    // With titleProportion 0 the title keeps its minimum width; a larger value lets it take the
    // spare width and push the fuse controls to the right end.
    row->Add(CreateHeaderTitle(header, titleId, title, titleName, titlePoints), titleProportion,
             wxALL | wxALIGN_CENTER_VERTICAL, 5);
    return row;
}

wxStaticBitmap* PanelBase::CreatePicture(long id, const wxString& image, const wxString& name)
{
    return new wxStaticBitmap(this, id, platform::LoadImage(image), wxDefaultPosition, wxSize(120, 120), 0, name);
}

void PanelBase::SetPanelSizer(wxSizer* sizer)
{
    SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);
}

void PanelBase::FinishHeaderBand(wxPanel* header, wxBoxSizer* row, long warningId, const wxString& warningName,
                                 long fuseButtonId, long infoButtonId, const wxString& infoImage,
                                 const wxString& infoHoverImage)
{
    fuseWarning = new wxStaticBitmap(header, warningId, platform::LoadImage(wxT("fuse_warning")),
                                     wxDefaultPosition, wxSize(20, 20), 0, warningName);
    // Hidden until ShowFuseWarning shows it; that method re-runs the layout only when showing it,
    // so the row makes room for the icon.
    fuseWarning->Hide();
    fuseWarning->SetToolTip(_("Fuse Overload!"));
    row->Add(fuseWarning, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);

    // This label holds until SetFuseLabel replaces it.
    fuseButton = new wxCustomMenuButton(header, fuseButtonId, wxT("Fuse: 2 Amps"), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, wxT("Custom Button"));
    row->Add(fuseButton, 0, wxALIGN_CENTER_VERTICAL, 0);

    infoButton = new wxButton(header, infoButtonId, wxEmptyString, wxDefaultPosition, wxSize(30, 30),
                              wxBORDER_NONE, wxDefaultValidator, wxT("ID_INFOBUTTON"));
    infoButton->SetBitmap(platform::LoadImage(infoImage), wxLEFT);
    infoButton->SetBitmapCurrent(platform::LoadImage(infoHoverImage));
    infoButton->SetCursor(wxCursor(wxCURSOR_HAND));
    row->Add(infoButton, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);

    // Set only after all the row's controls have been added, so Fit measures all of them.
    header->SetSizer(row);
    row->Fit(header);
    row->SetSizeHints(header);
}

// It must follow FinishHeaderBand, which creates infoButton and fuseButton, and it must come
// before any handler runs, since those handlers use mainFrame.
void PanelBase::FinishConstruction(wxWindow* parent, int role, wxPanel* header)
{
    Bind(wxEVT_BUTTON, &PanelBase::OnInfoButton, this, infoButton->GetId());
    // Bound on the button itself, and the handler does not skip the event, so the release goes no
    // further.
    fuseButton->Bind(wxEVT_LEFT_UP, &PanelBase::OnFuseButtonClick, this);
    // The main window is taken as the grandparent of the panel's parent.
    mainFrame = dynamic_cast<VandorFrame*>(parent->GetParent()->GetParent());
    roleId = role;
    // Replaces the grey set in CreateHeaderPanel.
    header->SetBackgroundColour(mainFrame->buttonColour);
    infoButton->SetBackgroundColour(mainFrame->buttonColour);
}
