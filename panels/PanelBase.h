#pragma once
// Base of every channel panel: fuse button and fuse menus, info button and Info menu, role id, main window.
#include "panels/FuseRatings.h"

#include <functional>
#include <memory>
#include <wx/menu.h>
#include <wx/panel.h>

class VandorFrame;
class wxBoxSizer;
class wxSizer;
class wxButton;
class wxCustomMenuButton;
class wxStaticBitmap;
class wxStaticText;
namespace DevConfig {
class DeviceConfiguration;
}

/// Ids, names and images of a panel's header band.
struct HeaderSetup {
    long headerId;            ///< the band ("ID_HEADERPANEL")
    long titleId;             ///< title text
    wxString title;           ///< title, already looked up in the catalog
    wxString titleName;       ///< title window name
    int titleProportion;      ///< share of the free width the title takes
    long warningId;           ///< fuse-warning picture
    wxString warningName;     ///< its window name
    long fuseButtonId;        ///< fuse button
    long infoButtonId;        ///< info button
    wxString infoImage;       ///< info button image
    wxString infoHoverImage;  ///< info button image under the pointer
    int titlePoints = 0;      ///< the title's size in points; 0: the panel font's
};

/// A channel panel of the main window's scrolled list. The subclass creates the panel window and its header band
/// (CreateHeaderPanel, FinishHeaderBand), then calls FinishConstruction; SetValues stores the fuse-menu selector.
class PanelBase : public wxPanel {
public:
    /// Id of the Info menu item.
    static const long ID_INFO;
    /// Ids of the ten fuse choices, in the order of FuseRatings(); the small menu uses the first four.
    static const long ID_FUSE[kFuseChoices];

    /// Builds the three menus and attaches the fuse choices; the window itself is the subclass's to create.
    PanelBase();
    /// The menus go with the panel.
    ~PanelBase() override;

    /// Sets the fuse button's label and redraws it.
    void SetFuseLabel(const wxString& label);
    /// The fuse button's label.
    wxString GetFuseLabel() const;
    /// Shows (and lays the panel out again) or hides the fuse-warning picture.
    void ShowFuseWarning(bool shown);
    /// Whether the fuse-warning picture is shown.
    bool IsFuseWarningShown() const;
    /// The function this panel stands for (one of the main window's panel ids).
    int GetRoleId() const { return roleId; }
    /// 0 small fuse menu, 1 large fuse menu, anything else none.
    int GetFuseMenuSelector() const { return fuseMenuSelector; }
    /// The fuse button.
    wxCustomMenuButton* GetFuseButton() const { return fuseButton; }
    /// The info button.
    wxButton* GetInfoButton() const { return infoButton; }
    /// The small (0) or large (1) fuse menu.
    wxMenu& GetFuseMenu(int selector) { return selector == 0 ? smallFuseMenu : largeFuseMenu; }
    /// The Info menu.
    wxMenu& GetInfoMenu() { return infoMenu; }

    /// A fuse choice: label first, then the main window writes it; a refused write puts the old label back.
    void OnFuseMenu(wxCommandEvent& event);
    /// Release over the fuse button: pops up the selected fuse menu, then redraws the button idle.
    void OnFuseButtonClick(wxMouseEvent& event);
    /// Pops up the Info menu at the pointer.
    void OnInfoButton(wxCommandEvent& event);

protected:
    /// What stands in the header row between the title and the fuse-warning picture.
    using HeaderMiddle = std::function<void(wxPanel* header, wxBoxSizer* row)>;
    /// Creates the panel window and returns its vertical sizer holding the header band (returned in header).
    wxBoxSizer* CreatePanelWithHeader(wxWindow* parent, wxWindowID id, const wxString& name, const HeaderSetup& setup,
                                      const HeaderMiddle& middle, wxPanel*& header);
    /// Creates the panel window in parent: tab traversal, Arial 14 font, white background.
    void CreatePanelWindow(wxWindow* parent, wxWindowID id, const wxString& name);
    /// The grey header band ("ID_HEADERPANEL") as a child of this panel.
    wxPanel* CreateHeaderPanel(long id);
    /// A white bold header title, in the panel's font or at points when given.
    wxStaticText* CreateHeaderTitle(wxWindow* header, long id, const wxString& text, const wxString& name,
                                    int points = 0);
    /// The header row begun: a 40-pixel spacer, then the title (with its proportion, border 5).
    wxBoxSizer* StartHeaderRow(wxPanel* header, long titleId, const wxString& title, const wxString& titleName,
                               int titleProportion = 0, int titlePoints = 0);
    /// A 120 x 120 picture of the panel's function.
    wxStaticBitmap* CreatePicture(long id, const wxString& image, const wxString& name);
    /// Sets the panel's sizer and fits the panel to it.
    void SetPanelSizer(wxSizer* sizer);
    /// Adds the fuse-warning picture, fuse button and info button to the right end of the header row and sets
    /// the row on the header.
    void FinishHeaderBand(wxPanel* header, wxBoxSizer* row, long warningId, const wxString& warningName,
                          long fuseButtonId, long infoButtonId, const wxString& infoImage,
                          const wxString& infoHoverImage);
    /// Attaches the fuse button and info button, stores the main window (the parent's grandparent) and the role
    /// id, and gives the header band and info button the main window's header colour.
    void FinishConstruction(wxWindow* parent, int role, wxPanel* header);
    /// Stores the fuse-menu selector (last step of every SetValues).
    void SetFuseMenuSelector(int selector) { fuseMenuSelector = selector; }

    /// Pops a menu up at the pointer with the connection timer held, so no tick rebuilds the panels meanwhile.
    void PopupHeld(wxMenu& menu);
    /// The modal help box: caption "Help", OK, centred, no parent; the timer is held while it is up.
    void ShowHelp(const wxString& text);
    /// The main window's current configuration.
    std::shared_ptr<DevConfig::DeviceConfiguration> Config() const;
    /// Queues the settings-changed event to the main window.
    void PostChange();
    /// Whether the connected product is a three-wire model.
    bool IsThreeWireModel() const;

    VandorFrame* mainFrame = nullptr;

private:
    // Destroyed in reverse: Info menu first, then the large and the small fuse menu.
    wxMenu smallFuseMenu;
    wxMenu largeFuseMenu;
    wxMenu infoMenu;
    wxCustomMenuButton* fuseButton = nullptr;
    wxButton* infoButton = nullptr;
    wxMenuItem* infoItem = nullptr;
    wxMenuItem* fuseItems[kFuseChoices] = {};
    wxStaticBitmap* fuseWarning = nullptr;
    int roleId = 0;
    // No menu until SetValues chooses one.
    int fuseMenuSelector = -1;
};
