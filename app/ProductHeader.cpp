// The two product headers of the main window.
#include "app/ProductHeader.h"

#include "app/FitPanel.h"
#include "platform/ImageLoader.h"

#include <wx/button.h>
#include <wx/cursor.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

namespace {

// Background of the reseller header, also given to its menu button so the button's face matches
// the panel behind it.
const wxColour kResellerBlack(20, 14, 12);

/// A 55 x 55 image button without label or border, with a hand cursor and a hover image.
wxButton* MakeMenuButton(wxWindow* parent, long id, const wxColour& background, const wxString& normal,
                         const wxString& hover, const wxString& name)
{
    // The label is empty, so the button shows only its bitmaps, at the 55 x 55 size asked for.
    auto* button = new wxButton(parent, id, wxEmptyString, wxDefaultPosition, wxSize(55, 55), wxBORDER_NONE,
                                wxDefaultValidator, name);
    button->SetBitmap(platform::LoadImage(normal), wxLEFT);
    // The hover image replaces the normal one while the pointer is over the button.
    button->SetBitmapCurrent(platform::LoadImage(hover));
    button->SetBackgroundColour(background);
    button->SetCursor(wxCursor(wxCURSOR_HAND));
    return button;
}

} // namespace

// Both panels are built as children of parent. Until ShowProductLook is called both are shown, as
// new windows are by default.
ProductHeader::ProductHeader(wxWindow* parent, const Ids& ids)
{
    BuildStandard(parent, ids);
    BuildReseller(parent, ids);
}

// Three columns share the row's spare width 2 : 3 : 2, so with 700 pixels to spare the logo column
// gets 300 and each side 200. The equal side shares keep the logo column in the middle.
void ProductHeader::BuildStandard(wxWindow* parent, const Ids& ids)
{
    standard =
        new wxPanel(parent, ids.standardPanel, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL2"));
    standard->SetBackgroundColour(*wxWHITE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    // An empty stretching spacer: the left column holds nothing and only balances the menu column
    // on the right.
    left->Add(0, 0, 1, wxALL | wxALIGN_CENTER, 5);
    row->Add(left, 2, wxALL | wxEXPAND, 5);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    auto* productLogo = new wxStaticBitmap(standard, ids.productLogo, platform::LoadImage(wxT("vucan_logo")),
                                           wxDefaultPosition, wxSize(306, 100), 0, wxT("ID_STATICBITMAP17"));
    middle->Add(productLogo, 0, wxALL | wxALIGN_CENTER, 5);
    row->Add(middle, 3, wxALL | wxEXPAND, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    wxButton* menuButton = MakeMenuButton(standard, ids.standardMenuButton, *wxWHITE, wxT("menubutton"),
                                          wxT("menubutton_hover"), wxT("ID_BUTTON1"));
    buttonRow->Add(menuButton, 1, wxALL | wxALIGN_CENTER, 5);
    // Right alignment puts the menu button at the panel's right edge inside its column.
    right->Add(buttonRow, 1, wxALL | wxALIGN_RIGHT, 5);
    row->Add(right, 2, wxALL | wxEXPAND, 5);

    FitPanel(standard, row);
}

// Laid out like the standard header, but the left column holds the maker's logo instead of a
// spacer. The left and middle columns are centred rather than expanded, so they keep their own
// height.
void ProductHeader::BuildReseller(wxWindow* parent, const Ids& ids)
{
    reseller =
        new wxPanel(parent, ids.resellerPanel, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL14"));
    reseller->SetBackgroundColour(kResellerBlack);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* makerLogo = new wxStaticBitmap(reseller, ids.makerLogo, platform::LoadImage(wxT("powered_by_qor_ventora")),
                                         wxDefaultPosition, wxSize(255, 80), wxBORDER_NONE, wxT("ID_STATICBITMAP25"));
    left->Add(makerLogo, 0, wxALL | wxALIGN_CENTER, 5);
    row->Add(left, 2, wxALL | wxALIGN_CENTER, 5);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    auto* resellerLogo = new wxStaticBitmap(reseller, ids.resellerLogo, platform::LoadImage(wxT("torvik_logo")),
                                            wxDefaultPosition, wxSize(328, 80), wxBORDER_NONE, wxT("ID_STATICBITMAP26"));
    // A 20-pixel border on every side, against 5 elsewhere, keeps space around the reseller's
    // logo.
    middle->Add(resellerLogo, 1, wxALL | wxALIGN_CENTER, 20);
    row->Add(middle, 3, wxALL | wxALIGN_CENTER, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    wxButton* menuButton = MakeMenuButton(reseller, ids.resellerMenuButton, kResellerBlack, wxT("menubutton_blackbg"),
                                          wxT("menubutton_hover_blackbg"), wxT("ID_BUTTON7"));
    buttonRow->Add(menuButton, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    right->Add(buttonRow, 1, wxALL | wxALIGN_RIGHT, 5);
    row->Add(right, 2, wxALL | wxEXPAND, 5);

    FitPanel(reseller, row);
}

// The two calls always leave exactly one panel shown; the parent's layout is not redone here.
void ProductHeader::ShowProductLook(bool showReseller)
{
    standard->Show(!showReseller);
    reseller->Show(showReseller);
}
