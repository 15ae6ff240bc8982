/*
 * Builds and runs the output-assignment dialog: a header with each output's rating and colour
 * strip, four clickable alternative rows, and a row that stands in for alternative 3 on three-wire
 * models. The choice lives in selected, and SetPicture keeps each row's pictures and image names
 * in step. LoadSettings must run before the dialog is shown: it hides one of the two row-3
 * variants and selects the stored assignment. Mouse clicks and hovers, or keys caught by a char
 * hook, move the shading and the choice. Confirm writes the chosen alternative with device polling
 * paused and ends the dialog.
 */
#include "panels/OutputMapping.h"

#include "app/AppIcon.h"
#include "app/PreferredFont.h"
#include "app/VandorFrame.h"
#include "app/wxCustomMenuButton.h"
#include "app/config/DeviceConfiguration.h"
#include "platform/ImageLoader.h"
#include "util/IOException.h"

#include <algorithm>
#include <map>
#include <string>
#include <wx/arrstr.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// One id per control, drawn from the id generator at start-up; the buttons are both named "Custom Button".
const char* const kControls[] = {
    "ID_PANEL6",        "ID_PANEL7",        "ID_STATICBITMAP16", "ID_STATICTEXT14",   "ID_STATICTEXT15",
    "ID_STATICTEXT16",  "ID_STATICTEXT17",  "ID_PANEL11",        "ID_PANEL12",        "ID_PANEL13",
    "ID_PANEL14",       "ID_PANEL15",       "ID_PANEL16",        "ID_PANEL17",        "ID_PANEL18",
    "ID_PANEL8",        "ID_STATICTEXT1",   "ID_STATICBITMAP1",  "ID_STATICBITMAP2",  "ID_STATICBITMAP3",
    "ID_STATICBITMAP4", "ID_STATICBITMAP5", "ID_PANEL9",         "ID_STATICTEXT2",    "ID_STATICBITMAP6",
    "ID_STATICBITMAP7", "ID_STATICBITMAP8", "ID_STATICBITMAP9",  "ID_STATICBITMAP10", "ID_PANEL10",
    "ID_STATICTEXT3",   "ID_STATICBITMAP11", "ID_STATICBITMAP12", "ID_STATICBITMAP13", "ID_STATICBITMAP14",
    "ID_STATICBITMAP15", "ID_PANEL3",       "ID_STATICTEXT5",    "ID_STATICBITMAP22", "ID_STATICTEXT6",
    "ID_PANEL2",        "ID_STATICTEXT4",   "ID_STATICBITMAP17", "ID_STATICBITMAP18", "ID_STATICBITMAP19",
    "ID_STATICBITMAP20", "ID_STATICBITMAP21", "ID_PANEL1",       "OK",                "CANCEL",
};

// Gives each listed name a fresh wxNewId; a name listed twice would keep only its later id.
std::map<std::string, long> MakeIds()
{
    std::map<std::string, long> ids;
    for (const char* name : kControls)
        ids[name] = wxNewId();
    return ids;
}

// Built during static initialisation. IdOf uses at, so asking for a name that is not in kControls
// throws std::out_of_range.
const std::map<std::string, long> kIds = MakeIds();

long IdOf(const char* name)
{
    return kIds.at(name);
}

const wxColour kWhite(255, 255, 255);
const wxColour kRatingText(76, 76, 76);
// Row shades: normal, pointed at by the mouse or keyboard, and selected.
const wxColour kRowNormal(237, 237, 237);
const wxColour kRowPointed(219, 219, 219);
const wxColour kRowSelected(164, 164, 164);
const wxColour kButtonStrip(164, 164, 164);

/// One alternative row: its window names and the function picture of each output (image stem).
struct AlternativeRow {
    const char* panel;
    const char* number;
    const char* label;
    const char* indicator;
    // Window names and image stems are indexed by output; ImageName adds "_white" or "_grey" to a
    // stem.
    const char* outputs[OutputMapping::kOutputs];
    const char* stems[OutputMapping::kOutputs];
};

// A row's index is its alternative value, the number Confirm casts to OutputAssignment; the label
// shows value + 1.
const AlternativeRow kRows[OutputMapping::kAlternatives] = {
    {"ID_PANEL8", "ID_STATICTEXT1", "1", "ID_STATICBITMAP1",
     {"ID_STATICBITMAP2", "ID_STATICBITMAP3", "ID_STATICBITMAP4", "ID_STATICBITMAP5"},
     {"front_left", "front_right", "brake", "accessory"}},
    {"ID_PANEL9", "ID_STATICTEXT2", "2", "ID_STATICBITMAP6",
     {"ID_STATICBITMAP7", "ID_STATICBITMAP8", "ID_STATICBITMAP9", "ID_STATICBITMAP10"},
     {"horn", "accessory", "front_left", "front_right"}},
    {"ID_PANEL10", "ID_STATICTEXT3", "3", "ID_STATICBITMAP11",
     {"ID_STATICBITMAP12", "ID_STATICBITMAP13", "ID_STATICBITMAP14", "ID_STATICBITMAP15"},
     {"horn", "front_left_and_right", "brake", "accessory"}},
    {"ID_PANEL2", "ID_STATICTEXT4", "4", "ID_STATICBITMAP17",
     {"ID_STATICBITMAP18", "ID_STATICBITMAP19", "ID_STATICBITMAP20", "ID_STATICBITMAP21"},
     {"front_left_and_right", "horn", "brake", "accessory"}},
};

/// Stretch weights of a row: number 1, indicator 2 (the logo 3 in the header), 2 per output.
constexpr int kColumnWeights = 3 + 2 * OutputMapping::kOutputs;

/// The alternative offered only to two-wire models.
constexpr int kNotForThreeWire = 2;

/// One output in the header: its rating, its strip's colour and whether the strip fills its holder.
struct OutputHeader {
    const char* rating;
    const char* text;
    const char* holder;
    const char* strip;
    wxColour colour; // invalid: no colour of its own, a simple border instead
    // True for the first two outputs, whose strip fills the holder's height; the other strips sit
    // at the bottom at their 20-pixel minimum.
    bool stretches;
};

const OutputHeader kOutputHeaders[OutputMapping::kOutputs] = {
    {"10A Continuous\n25A peak (20s)", "ID_STATICTEXT14", "ID_PANEL11", "ID_PANEL15", wxColour(195, 31, 59), true},
    {"10A Continuous\n25A peak (20s)", "ID_STATICTEXT15", "ID_PANEL12", "ID_PANEL16", wxColour(246, 149, 45), true},
    {"4A Continuous", "ID_STATICTEXT16", "ID_PANEL13", "ID_PANEL17", wxColour(232, 204, 48), false},
    {"4A Continuous", "ID_STATICTEXT17", "ID_PANEL14", "ID_PANEL18", wxNullColour, false},
};

wxFont RowNumberFont()
{
    return wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial"));
}

wxFont ButtonStripFont()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (!font.IsOk())
        font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // 1.4 times the default GUI point size, truncated: 9 points become 12.
    font.SetPointSize(static_cast<int>(font.GetPointSize() * 1.4));
    font.SetFamily(wxFONTFAMILY_SWISS);
    return font;
}

wxPanel* NewPanel(wxWindow* parent, const char* name, long style = wxTAB_TRAVERSAL)
{
    // The id and the window name both come from the same name.
    return new wxPanel(parent, IdOf(name), wxDefaultPosition, wxDefaultSize, style, name);
}

wxStaticBitmap* NewPicture(wxWindow* parent, const char* name, const wxString& image)
{
    auto* picture = new wxStaticBitmap(parent, IdOf(name), platform::LoadImage(image), wxDefaultPosition,
                                       wxDefaultSize, wxBORDER_NONE, name);
    // Disabled, so that clicks and the pointer belong to the row.
    picture->Disable();
    return picture;
}

wxStaticText* NewRowNumber(wxWindow* parent, const char* name, const char* label)
{
    auto* text = new wxStaticText(parent, IdOf(name), wxGetTranslation(label), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL, name);
    text->SetForegroundColour(kWhite);
    text->SetFont(RowNumberFont());
    return text;
}

/// The width one unit of stretch weight needs so that every cell of the row gets at least its own width.
int UnitWidth(wxSizer* row)
{
    // Ceiling division per stretched cell: a 51-pixel cell of weight 2 needs (51 + 1) / 2 = 26
    // pixels per unit. Cells of weight 0 are not counted.
    int unit = 0;
    for (wxSizerItem* item : row->GetChildren())
        if (item->GetProportion() > 0)
            unit = std::max(unit, (item->CalcMin().x + item->GetProportion() - 1) / item->GetProportion());
    return unit;
}

/// Gives a panel its sizer, fits it to the content and makes that its minimum.
void FitToSizer(wxWindow* window, wxSizer* sizer)
{
    // Fit sizes the window to the sizer's minimum, and SetSizeHints then keeps it from shrinking
    // below that.
    window->SetSizer(sizer);
    sizer->Fit(window);
    sizer->SetSizeHints(window);
}

wxString ImageName(const char* stem, bool selected)
{
    // For example, "brake" becomes "brake_white" when selected and "brake_grey" otherwise.
    return wxString(stem) + (selected ? wxT("_white") : wxT("_grey"));
}

} // namespace

OutputMapping::OutputMapping(wxWindow* parent, wxWindowID /*id*/, const wxPoint& /*pos*/, const wxSize& /*size*/)
{
    // Two-step creation; the id, position and size arguments are ignored.
    Create(parent, wxID_ANY, _("Channel Configuration - choose the function of each output"), wxDefaultPosition,
           wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxT("wxID_ANY"));
    SetBackgroundColour(kWhite);
    SetFont(PreferredFont(11));

    wxBoxSizer* dialogSizer = new wxBoxSizer(wxVERTICAL);
    wxPanel* content = NewPanel(this, "ID_PANEL6");
    content->SetBackgroundColour(kWhite);
    wxBoxSizer* contentSizer = new wxBoxSizer(wxVERTICAL);
    BuildHeader(content, contentSizer);
    // The sizer order becomes header, rows "1" to "3", the three-wire row, then row "4". Both
    // row-3 variants are built, and LoadSettings hides one of them.
    for (int value = 0; value < kAlternatives; ++value) {
        // The three-wire row stands between rows "3" and "4".
        if (value == kNotForThreeWire + 1) {
            threeWireRow = BuildThreeWireRow(content);
            contentSizer->Add(threeWireRow, 1, wxBOTTOM | wxEXPAND, 5);
        }
        rows[value] = BuildAlternativeRow(content, value);
        contentSizer->Add(rows[value], 1, wxBOTTOM | wxEXPAND, 5);
    }
    // Columns line up across the rows only when every row is wide enough for the widest cell per unit of weight
    // (the texts of other faces than the designer's are wider than their share).
    int unit = 0;
    // Only window children with their own sizer count, namely the header and the row panels. With
    // four outputs every row's weights add up to 11 (1 + 2 + 2 × 4), so a unit of 40 pixels makes
    // the content at least 440 wide.
    for (wxSizerItem* item : contentSizer->GetChildren())
        if (item->GetWindow() && item->GetWindow()->GetSizer())
            unit = std::max(unit, UnitWidth(item->GetWindow()->GetSizer()));
    contentSizer->SetMinSize(wxSize(unit * kColumnWeights, -1));
    FitToSizer(content, contentSizer);
    dialogSizer->Add(content, 1, wxEXPAND, 0);

    wxPanel* buttonStrip = NewPanel(this, "ID_PANEL1");
    buttonStrip->SetBackgroundColour(kButtonStrip);
    buttonStrip->SetFont(ButtonStripFont());
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    auto* ok = new wxCustomMenuButton(buttonStrip, IdOf("OK"), wxT("OK"), wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, wxT("Custom Button"));
    auto* cancel = new wxCustomMenuButton(buttonStrip, IdOf("CANCEL"), wxT("CANCEL"), wxDefaultPosition,
                                          wxDefaultSize, 0, wxDefaultValidator, wxT("Custom Button"));
    buttons->Add(ok, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    buttons->Add(cancel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    FitToSizer(buttonStrip, buttons);
    dialogSizer->Add(buttonStrip, 0, wxEXPAND, 0);
    FitToSizer(this, dialogSizer);

    BindHandlers();
    // The custom buttons respond when the left button is released, not through a button command
    // event.
    ok->Bind(wxEVT_LEFT_UP, &OutputMapping::OnOk, this);
    cancel->Bind(wxEVT_LEFT_UP, &OutputMapping::OnCancel, this);
    // No control takes the focus: the dialog reads the keys before anything else.
    Bind(wxEVT_CHAR_HOOK, &OutputMapping::OnKey, this);

    AppIcon::Apply(*this, parent);
    // Null when parent is not the main window; IsThreeWireModel then reports false.
    mainWindow = dynamic_cast<VandorFrame*>(parent);
}

void OutputMapping::BuildHeader(wxPanel* parent, wxSizer* sizer)
{
    wxPanel* header = NewPanel(parent, "ID_PANEL7");
    header->SetBackgroundColour(kWhite);
    wxBoxSizer* columns = new wxBoxSizer(wxHORIZONTAL);
    // The logo's weight of 3 equals a row's number and indicator cells together (1 + 2), so the
    // output columns line up with the rows.
    columns->Add(NewPicture(header, "ID_STATICBITMAP16", wxT("output_mapping_logo")), 3,
                 wxALL | wxALIGN_CENTER_VERTICAL, 5);
    for (const OutputHeader& output : kOutputHeaders) {
        wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
        auto* rating = new wxStaticText(header, IdOf(output.text), wxGetTranslation(output.rating),
                                        wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, output.text);
        rating->SetForegroundColour(kRatingText);
        // GTK asks only for the widest word of a label it may wrap; the rating keeps its lines whole.
        int width = 0;
        for (const wxString& line : wxSplit(rating->GetLabel(), '\n'))
            width = std::max(width, rating->GetTextExtent(line).x);
        rating->SetMinSize(wxSize(width, -1));
        column->Add(rating, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

        wxPanel* holder = NewPanel(header, output.holder, wxBORDER_NONE);
        holder->SetBackgroundColour(kWhite);
        wxBoxSizer* holderSizer = new wxBoxSizer(wxVERTICAL);
        wxPanel* strip = NewPanel(holder, output.strip, output.colour.IsOk() ? wxBORDER_NONE : wxBORDER_SIMPLE);
        // At least 20 pixels tall; the width follows the holder.
        strip->SetMinSize(wxSize(-1, 20));
        if (output.colour.IsOk())
            strip->SetBackgroundColour(output.colour);
        if (output.stretches) {
            holderSizer->Add(strip, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 5);
        } else {
            // The spacer above pushes the strip to the bottom of its holder, at its minimum
            // height.
            holderSizer->AddStretchSpacer(1);
            holderSizer->Add(strip, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 5);
        }
        FitToSizer(holder, holderSizer);
        // 20-pixel margins on both sides narrow each strip within its column.
        column->Add(holder, 1, wxLEFT | wxRIGHT | wxEXPAND, 20);
        columns->Add(column, 2, wxEXPAND, 0);
    }
    FitToSizer(header, columns);
    // The header's weight of 2 against 1 for each row gives it twice a row's share of any extra
    // height.
    sizer->Add(header, 2, wxBOTTOM | wxEXPAND, 5);
}

wxPanel* OutputMapping::BuildAlternativeRow(wxPanel* parent, int value)
{
    const AlternativeRow& row = kRows[value];
    wxPanel* panel = NewPanel(parent, row.panel);
    panel->SetBackgroundColour(kRowNormal);
    wxBoxSizer* cells = new wxBoxSizer(wxHORIZONTAL);
    cells->Add(NewRowNumber(panel, row.number, row.label), 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    // Built with row "1" selected; LoadSettings brings the rows into line with the stored assignment.
    const bool selectedLook = value == 0;
    // Index 0 of pictures and pictureNames is the indicator, and indices 1 to kOutputs are the
    // outputs. The names are kept so GetPictureName can report which image each picture shows.
    pictureNames[value][0] = selectedLook ? wxT("selected") : wxT("unselected");
    pictures[value][0] = NewPicture(panel, row.indicator, pictureNames[value][0]);
    cells->Add(pictures[value][0], 2, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    for (int output = 0; output < kOutputs; ++output) {
        pictureNames[value][1 + output] = ImageName(row.stems[output], selectedLook);
        pictures[value][1 + output] = NewPicture(panel, row.outputs[output], pictureNames[value][1 + output]);
        cells->Add(pictures[value][1 + output], 2, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    }
    FitToSizer(panel, cells);
    return panel;
}

wxPanel* OutputMapping::BuildThreeWireRow(wxPanel* parent)
{
    // No handlers are bound to this row, so clicks and hovers on it do nothing.
    wxPanel* panel = NewPanel(parent, "ID_PANEL3");
    panel->SetBackgroundColour(kRowNormal);
    wxBoxSizer* cells = new wxBoxSizer(wxHORIZONTAL);
    cells->Add(NewRowNumber(panel, "ID_STATICTEXT5", "3"), 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    cells->Add(NewPicture(panel, "ID_STATICBITMAP22", wxT("not_available")), 2, wxALL | wxALIGN_CENTER_VERTICAL,
               5);
    auto* text = new wxStaticText(panel, IdOf("ID_STATICTEXT6"), _("This option is not available for 3-wire devices"),
                                  wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT6"));
    text->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Arial")));
    cells->Add(text, 8, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    FitToSizer(panel, cells);
    return panel;
}

void OutputMapping::BindHandlers()
{
    using Handler = void (OutputMapping::*)(wxMouseEvent&);
    // For each row: release, enter and leave, each forwarding to the shared handler with the row's
    // index.
    static const Handler kHandlers[kAlternatives][3] = {
        {&OutputMapping::OnRow1LeftUp, &OutputMapping::OnRow1MouseEnter, &OutputMapping::OnRow1MouseLeave},
        {&OutputMapping::OnRow2LeftUp, &OutputMapping::OnRow2MouseEnter, &OutputMapping::OnRow2MouseLeave},
        {&OutputMapping::OnRow3LeftUp, &OutputMapping::OnRow3MouseEnter, &OutputMapping::OnRow3MouseLeave},
        {&OutputMapping::OnRow4LeftUp, &OutputMapping::OnRow4MouseEnter, &OutputMapping::OnRow4MouseLeave},
    };
    for (int value = 0; value < kAlternatives; ++value) {
        rows[value]->Bind(wxEVT_LEFT_UP, kHandlers[value][0], this);
        rows[value]->Bind(wxEVT_ENTER_WINDOW, kHandlers[value][1], this);
        rows[value]->Bind(wxEVT_LEAVE_WINDOW, kHandlers[value][2], this);
        // GTK hands a click over a picture to the picture, not to the row around it as other systems do.
        for (wxStaticBitmap* picture : pictures[value])
            picture->Bind(wxEVT_LEFT_UP, kHandlers[value][0], this);
    }
}

bool OutputMapping::IsThreeWireModel() const
{
    return mainWindow && mainWindow->connectedDevice.IsThreeWireModel();
}

bool OutputMapping::IsOffered(int value) const
{
    // Only alternative 2 (row "3") is ever refused, and only for a three-wire model.
    return !(value == kNotForThreeWire && IsThreeWireModel());
}

void OutputMapping::LoadSettings()
{
    // Exactly one of the two row-3 variants stays visible.
    if (IsThreeWireModel())
        rows[kNotForThreeWire]->Hide();
    else
        threeWireRow->Hide();
    // Laying out the content panel closes the gap the hidden row leaves.
    rows[kNotForThreeWire]->GetParent()->Layout();
    // SelectAlternative ignores a stored value outside 0 to kAlternatives − 1.
    SelectAlternative(mainWindow->connectedDevice.GetCurrentConfiguration()->GetOutputAssignment());
}

void OutputMapping::SetPicture(int value, int picture, const wxString& name)
{
    pictureNames[value][picture] = name;
    // Name and bitmap change together, so the recorded name stays in step with the image shown.
    pictures[value][picture]->SetBitmap(platform::LoadImage(name));
}

void OutputMapping::SetRowShade(int value, const wxColour& shade)
{
    rows[value]->SetBackgroundColour(shade);
    // The whole dialog is refreshed so the new shade shows at once.
    Refresh(true);
}

void OutputMapping::SelectAlternative(int value)
{
    if (value < 0 || value >= kAlternatives)
        return;
    // Selecting one row unselects every other, so after a call in range exactly one entry of
    // selected is true. A value out of range changes nothing.
    selected[value] = true;
    SetRowShade(value, kRowSelected);
    for (int other = 0; other < kAlternatives; ++other)
        if (other != value)
            UnselectAlternative(other);
    SetPicture(value, 0, wxT("selected"));
    for (int output = 0; output < kOutputs; ++output)
        SetPicture(value, 1 + output, ImageName(kRows[value].stems[output], true));
}

void OutputMapping::UnselectAlternative(int value)
{
    if (value < 0 || value >= kAlternatives)
        return;
    SetRowShade(value, kRowNormal);
    selected[value] = false;
    SetPicture(value, 0, wxT("unselected"));
    for (int output = 0; output < kOutputs; ++output)
        SetPicture(value, 1 + output, ImageName(kRows[value].stems[output], false));
}

void OutputMapping::RowLeftUp(int value)
{
    // Clicking the selected row or a refused row does nothing.
    if (selected[value] || !IsOffered(value))
        return;
    SelectAlternative(value);
}

void OutputMapping::RowMouseEnter(int value)
{
    // Hover shading applies only to rows that can still be chosen.
    if (selected[value] || !IsOffered(value))
        return;
    SetRowShade(value, kRowPointed);
}

void OutputMapping::RowMouseLeave(int value)
{
    // The row the keyboard is on keeps its pointed-at look.
    if (selected[value] || value == keyboardRow)
        return;
    SetRowShade(value, kRowNormal);
}

void OutputMapping::OnRow1LeftUp(wxMouseEvent&) { RowLeftUp(0); }
void OutputMapping::OnRow1MouseEnter(wxMouseEvent&) { RowMouseEnter(0); }
void OutputMapping::OnRow1MouseLeave(wxMouseEvent&) { RowMouseLeave(0); }
void OutputMapping::OnRow2LeftUp(wxMouseEvent&) { RowLeftUp(1); }
void OutputMapping::OnRow2MouseEnter(wxMouseEvent&) { RowMouseEnter(1); }
void OutputMapping::OnRow2MouseLeave(wxMouseEvent&) { RowMouseLeave(1); }
void OutputMapping::OnRow3LeftUp(wxMouseEvent&) { RowLeftUp(2); }
void OutputMapping::OnRow3MouseEnter(wxMouseEvent&) { RowMouseEnter(2); }
void OutputMapping::OnRow3MouseLeave(wxMouseEvent&) { RowMouseLeave(2); }
void OutputMapping::OnRow4LeftUp(wxMouseEvent&) { RowLeftUp(3); }
void OutputMapping::OnRow4MouseEnter(wxMouseEvent&) { RowMouseEnter(3); }
void OutputMapping::OnRow4MouseLeave(wxMouseEvent&) { RowMouseLeave(3); }

void OutputMapping::OnOk(wxMouseEvent&)
{
    Confirm();
}

void OutputMapping::OnCancel(wxMouseEvent&)
{
    // Ends with wxID_ABORT, the same result as Escape.
    EndModal(wxID_ABORT);
}

void OutputMapping::Confirm()
{
    // Polling is paused before the write; within this method, only a failing write resumes it,
    // through EndFailedStore.
    mainWindow->PauseDevicePolling();
    try {
        for (int value = 0; value < kAlternatives; ++value) {
            // The first selected alternative is written. With none selected, nothing is written
            // and the dialog still ends with wxID_OK.
            if (selected[value]) {
                mainWindow->connectedDevice.GetCurrentConfiguration()->SetOutputAssignment(
                    static_cast<OutputAssignment>(value));
                break;
            }
        }
    } catch (const zelutil::IOException&) {
        storeFailed = true; // the main window tells the user
        EndFailedStore();
        // The dialog has already been ended when the error is rethrown.
        throw;
    } catch (...) {
        EndFailedStore();
        throw;
    }
    EndModal(wxID_OK);
}

void OutputMapping::EndFailedStore()
{
    // A failed three-wire write must not leave polling paused or the dialog open; the error itself goes on to
    // the main loop's handling.
    mainWindow->ResumeDevicePolling();
    EndModal(wxID_ABORT);
}

void OutputMapping::OnKey(wxKeyEvent& event)
{
    const int modifiers = event.GetModifiers();
    const int key = event.GetKeyCode();
    // Any modifier passes the key on, except Shift with Tab: Ctrl+Down is skipped, while Shift+Tab
    // moves back a row.
    if (modifiers != wxMOD_NONE && !(key == WXK_TAB && modifiers == wxMOD_SHIFT)) {
        event.Skip();
        return;
    }
    switch (key) {
    case WXK_ESCAPE:
        EndModal(wxID_ABORT); // as CANCEL
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Confirm(); // as OK
        break;
    case WXK_TAB:
        MoveKeyboardRow(modifiers == wxMOD_SHIFT ? -1 : 1);
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        MoveKeyboardRow(1);
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        MoveKeyboardRow(-1);
        break;
    case WXK_SPACE:
        // Space picks the keyboard row as a click would; before any keyboard move it does nothing.
        if (keyboardRow >= 0)
            RowLeftUp(keyboardRow);
        break;
    default:
        event.Skip();
    }
}

void OutputMapping::MoveKeyboardRow(int step)
{
    // The first move starts from the selected row.
    int from = keyboardRow;
    // With no keyboard row yet, the move starts from the selected alternative.
    for (int value = 0; from < 0 && value < kAlternatives; ++value)
        if (selected[value])
            from = value;
    // With nothing selected either, starting at −1 or kAlternatives lets the first step land on
    // the first or last row: with four rows, (−1 + 1 + 4) % 4 = 0 and (4 − 1 + 4) % 4 = 3.
    if (from < 0)
        from = step > 0 ? -1 : kAlternatives;
    int next = from;
    // Steps wrap around and pass over a refused row. On a three-wire model, Down from index 1
    // lands on 3, and Up from 3 lands on 1.
    do
        next = (next + step + kAlternatives) % kAlternatives;
    while (!IsOffered(next));

    // The row left behind loses its pointed shade and the new row gains it, unless that row is
    // selected.
    const int left = keyboardRow;
    keyboardRow = next;
    if (left >= 0 && !selected[left])
        SetRowShade(left, kRowNormal);
    if (!selected[next])
        SetRowShade(next, kRowPointed);
}

bool OutputMapping::IsSelected(int value) const
{
    return value >= 0 && value < kAlternatives && selected[value];
}

wxPanel* OutputMapping::GetRow(int value) const
{
    // Null for a value out of range.
    return value >= 0 && value < kAlternatives ? rows[value] : nullptr;
}

wxString OutputMapping::GetPictureName(int value, int picture) const
{
    // Picture indices run from 0 to kOutputs inclusive because index 0 is the indicator; anything
    // out of range returns an empty string.
    if (value < 0 || value >= kAlternatives || picture < 0 || picture > kOutputs)
        return wxString();
    return pictureNames[value][picture];
}
