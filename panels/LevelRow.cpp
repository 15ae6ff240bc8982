/*
 * Creates one level's icon, slider and value label in a parent window and keeps the setup for
 * converting between slider positions and stored values (stored = position × factor). Handlers
 * call Moved with the stored value so label and icon follow the slider. ShowStored brings a stored
 * value onto the slider and label.
 */
#include "panels/LevelRow.h"

#include "platform/ImageLoader.h"

#include <algorithm>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

LevelRow::LevelRow(wxWindow* parent, const LevelRowSetup& setup) : setup(setup)
{
    icon = new wxStaticBitmap(parent, setup.iconId,
                              platform::LoadImage(setup.iconStartsOn ? setup.onImage : setup.offImage),
                              wxDefaultPosition, wxSize(35, 35), 0, setup.iconName);
    slider = new wxSlider(parent, setup.sliderId, setup.initial, 0, setup.maximum, wxDefaultPosition, wxSize(200, -1),
                          wxSL_HORIZONTAL | wxSL_TICKS, wxDefaultValidator, setup.sliderName);
    slider->SetTickFreq(1);
    // The first label is the designer's position times the factor, passed through translation: the
    // brake row's 10 × 10 reads "100 %".
    value = new wxStaticText(parent, setup.valueId,
                             wxGetTranslation(wxString::Format(setup.valueFormat, setup.initial * setup.factor)),
                             wxDefaultPosition, wxSize(setup.valueWidth, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE,
                             setup.valueName);
    // The fixed width holds every value with its unit ("100 %" is wider than the rest).
    for (int position = 0; position <= setup.maximum; ++position)
        widestValue = std::max(widestValue,
                               value->GetTextExtent(wxString::Format(setup.valueFormat, position * setup.factor)).x);
    // The label is only ever widened, never narrowed below valueWidth; the loop above measured
    // every position from 0 to maximum.
    if (widestValue > setup.valueWidth)
        value->SetInitialSize(wxSize(widestValue, -1));
}

int LevelRow::SliderValue() const
{
    return slider->GetValue() * setup.factor;
}

void LevelRow::ShowStored(int stored)
{
    // Integer division truncates: a stored 75 with factor 10 puts the slider at 7, while the label
    // still shows "75 %".
    slider->SetValue(stored / setup.factor);
    ShowValue(stored);
}

void LevelRow::ShowValue(int shown)
{
    value->SetLabel(wxString::Format(setup.valueFormat, shown));
}

void LevelRow::ShowIcon(bool on)
{
    icon->SetBitmap(platform::LoadImage(on ? setup.onImage : setup.offImage));
}

void LevelRow::FollowIcon(int newValue, int stored)
{
    // Worked cases: stored 0 moved to 30 turns the icon on; stored 30 moved to 0 turns it off; 30
    // moved to 50 leaves it as it is.
    if (newValue == 0)
        ShowIcon(false);
    else if (stored == 0)
        ShowIcon(true);
}

bool LevelRow::Moved(int stored)
{
    const int newValue = SliderValue();
    // When the slider value equals the stored value, nothing is shown and false tells the caller
    // that nothing moved.
    if (newValue == stored)
        return false;
    ShowValue(newValue);
    FollowIcon(newValue, stored);
    return true;
}

wxSizer* LevelRow::LineWithCaption(wxWindow* parent, long captionId, const wxString& caption,
                                   const wxString& captionName)
{
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(icon, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    line->Add(slider, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* valueColumn = new wxBoxSizer(wxVERTICAL);
    valueColumn->Add(value, 0, wxALIGN_RIGHT, 0);
    auto* text = new wxStaticText(parent, captionId, caption, wxDefaultPosition, wxDefaultSize, 0, captionName);
    text->SetWindowVariant(wxWINDOW_VARIANT_SMALL);
    valueColumn->Add(text, 0, wxALIGN_RIGHT, 0);
    line->Add(valueColumn, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    return line;
}
