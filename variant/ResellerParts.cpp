/*
 * Builds the widgets that the reseller channel panels share. CreateCircuitBox makes a white holder
 * panel. Inside it, two stretchable picture caps sit on either side of a grey inner panel, which
 * holds a bitmap switch beside a white title over a wrapped subtitle. It returns the pointers that
 * callers need later. SetCircuitBoxColour recolours the inner panel and its switch together:
 * CreateCircuitBox applies the header grey, and the panels call it again after construction. The
 * caption helpers and IntensityLine lay out level rows, and the two help functions return fixed
 * paragraphs that panels append to their help text.
 */
#include "variant/ResellerParts.h"

#include "app/PanelHeaderGrey.h"
#include "panels/LevelRow.h"
#include "panels/OptionToggle.h"
#include "platform/ImageLoader.h"

#include <wx/generic/statbmpg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

// Wrap width in pixels for the subtitle. A longer subtitle breaks onto a second line, which makes
// the inner panel taller, and through wxEXPAND the caps grow to the same height.
const int kSubtitleWidth = 260;

// Called before the label is set, so the label's best size is computed in this 11-point face.
void SetSubtitleFont(wxStaticText* subtitle)
{
    subtitle->SetFont(wxFont(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial")));
}

// The title and subtitle sit on the grey inner panel, so both are given a white foreground here.
wxStaticText* WhiteText(wxWindow* parent, long id, const wxString& text, const char* name)
{
    auto* label = new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, name);
    label->SetForegroundColour(*wxWHITE);
    return label;
}

// A box end that stretches with the box when its subtitle takes two lines (the native one would not scale).
wxGenericStaticBitmap* Cap(wxWindow* parent, long id, const char* image, const char* name)
{
    // 10x50 is only the starting size. Scale_Fill stretches the bitmap to whatever height the
    // sizer gives it, without keeping its aspect ratio.
    auto* cap = new wxGenericStaticBitmap(parent, id, platform::LoadImage(image), wxDefaultPosition, wxSize(10, 50),
                                          wxBORDER_NONE, name);
    cap->SetScaleMode(wxStaticBitmapBase::Scale_Fill);
    return cap;
}

} // namespace

// The caps are children of holder, while the switch and texts are children of inner. Each panel's
// sizer is fitted and set as its size hints, so the panel's first and minimum sizes equal what its
// sizer needs.
CircuitBox CreateCircuitBox(wxWindow* parent, const CircuitBoxSetup& setup)
{
    // Value-initialised, so a member not assigned below is null.
    CircuitBox box{};
    box.holder =
        new wxPanel(parent, setup.holderId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, setup.holderName);
    box.holder->SetBackgroundColour(*wxWHITE);
    wxGenericStaticBitmap* left = Cap(box.holder, setup.leftId, "SCO_box_left", setup.leftName);
    box.inner =
        new wxPanel(box.holder, setup.innerId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, setup.innerName);
    box.toggle = CreateOptionToggle(box.inner, setup.toggleId, setup.toggleName, setup.pressed, wxT("sco_off_bitmap"),
                                    wxT("sco_on_bitmap"));
    // Gives the box the header grey straight away; panels that own a box later replace it with
    // their own colour.
    SetCircuitBoxColour(box, PanelHeaderGrey());
    wxStaticText* title = WhiteText(box.inner, setup.titleId, wxGetTranslation(setup.title), setup.titleName);
    // Labelled after the font is set, so that its size is measured in that font.
    box.subtitle = WhiteText(box.inner, setup.subtitleId, wxEmptyString, setup.subtitleName);
    SetSubtitleFont(box.subtitle);
    // wxGetTranslation returns the text unchanged when the catalog has no entry for it.
    box.subtitle->SetLabel(wxGetTranslation(setup.subtitle));
    // Two lines where the face is wider than Arial, rather than a window wider than the screen.
    box.subtitle->Wrap(kSubtitleWidth);
    wxGenericStaticBitmap* right = Cap(box.holder, setup.rightId, "SCO_box_right", setup.rightName);

    auto* innerRow = new wxBoxSizer(wxHORIZONTAL);
    innerRow->Add(box.toggle, 0, wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(title, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    texts->Add(box.subtitle, 0, wxLEFT | wxRIGHT, 5);
    innerRow->Add(texts, 1, wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 5);
    box.inner->SetSizer(innerRow);
    // The inner panel is fitted before the holder's row is built, so the holder's row sees the
    // inner panel's real minimum size.
    innerRow->Fit(box.inner);
    innerRow->SetSizeHints(box.inner);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // With wxEXPAND and the same 6 px top and bottom border on all three items, each cap takes the
    // inner panel's height.
    row->Add(left, 0, wxTOP | wxBOTTOM | wxEXPAND, 6);
    row->Add(box.inner, 1, wxTOP | wxBOTTOM | wxEXPAND, 6);
    row->Add(right, 0, wxTOP | wxBOTTOM | wxEXPAND, 6);
    box.holder->SetSizer(row);
    row->Fit(box.holder);
    row->SetSizeHints(box.holder);
    return box;
}

// The box is taken by const reference, yet the windows it points to are changed; only the pointers
// themselves stay fixed.
void SetCircuitBoxColour(const CircuitBox& box, const wxColour& colour)
{
    box.inner->SetBackgroundColour(colour);
    // The switch paints its whole window in its own colour, not its parent's: around its picture it would
    // otherwise show a square of another colour on the box.
    box.toggle->SetBackgroundColour(colour);
}

// Same as WhiteText, but takes a wxString name for the callers' header rows.
wxStaticText* CreateHeaderCaption(wxWindow* header, long id, const wxString& text, const wxString& name)
{
    auto* caption = new wxStaticText(header, id, text, wxDefaultPosition, wxDefaultSize, 0, name);
    caption->SetForegroundColour(*wxWHITE);
    return caption;
}

wxStaticText* CreateIntensityCaption(wxWindow* parent, long id, const wxString& text, const wxString& name)
{
    // Created empty and switched to the small variant before labelling. A label set first would
    // keep a best size measured in the normal font.
    auto* caption = new wxStaticText(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, name);
    caption->SetWindowVariant(wxWINDOW_VARIANT_SMALL);
    caption->SetLabel(text); // measured in the small variant
    return caption;
}

// The caption has proportion 1 inside the stack, so it takes any spare height above the slider.
// With valueWithoutBorder set, the value label loses its 5 px border and sits tight against the
// stack.
wxSizer* IntensityLine(LevelRow& row, wxStaticText* caption, bool valueWithoutBorder)
{
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(row.icon, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* stack = new wxBoxSizer(wxVERTICAL);
    stack->Add(caption, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    stack->Add(row.slider, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_CENTER_HORIZONTAL, 5);
    line->Add(stack, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    if (valueWithoutBorder)
        line->Add(row.value, 0, wxALIGN_CENTER_VERTICAL, 0);
    else
        line->Add(row.value, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    return line;
}

// Each help paragraph starts and ends with a newline. Appended after text that ends in a newline,
// it is therefore set off by a blank line.
wxString ResellerOverrideHelp()
{
    // Shown as written, the missing blanks after the full stops included.
    return wxT("\nSimple Circuit Over-Ride:\n\nIf enabled this setting will over-ride all circuit features and circuit "
               "on / off settings to provide a simple switched 12V circuit.Use this setting to power an alternative "
               "accessory in place of the dedicated VESTOR accessory.The electronic fuse is the only active setting "
               "so you can properly fuse your alternative accessory.\n");
}

// Panels append this after the over-ride paragraph, so it closes their help text.
wxString ResellerFuseHelp()
{
    return wxT("\nThis circuit is protected by an electronic fuse with a value determined by the fuse setting. This "
               "behaves like a normal automotive fuse but can be reset by turning ignition off and on.\n");
}
