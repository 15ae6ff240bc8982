#include "panels/LevelRow.h"

#include "platform/ImageLoader.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

LevelRow::LevelRow(wxWindow* parent, const LevelRowSpec& spec) : spec(spec)
{
    icon =
        new wxStaticBitmap(parent, spec.iconId, platform::LoadImage(spec.iconStartsOn ? spec.onImage : spec.offImage),
                           wxDefaultPosition, wxSize(35, 35), 0, spec.iconName);
    slider = new wxSlider(parent, spec.sliderId, spec.initial, 0, spec.maximum, wxDefaultPosition, wxSize(200, -1),
                          wxSL_HORIZONTAL | wxSL_TICKS, wxDefaultValidator, spec.sliderName);
    slider->SetTickFreq(1);
    value = new wxStaticText(parent, spec.valueId,
                             wxGetTranslation(wxString::Format(spec.valueFormat, spec.initial * spec.factor)),
                             wxDefaultPosition, wxSize(spec.valueWidth, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE,
                             spec.valueName);
}

int LevelRow::SliderValue() const
{
    return slider->GetValue() * spec.factor;
}

void LevelRow::ShowStored(int stored)
{
    slider->SetValue(stored / spec.factor);
    ShowValue(stored);
}

void LevelRow::ShowValue(int shown)
{
    value->SetLabel(wxString::Format(spec.valueFormat, shown));
}

void LevelRow::ShowIcon(bool on)
{
    icon->SetBitmap(platform::LoadImage(on ? spec.onImage : spec.offImage));
}

void LevelRow::FollowIcon(int newValue, int stored)
{
    if (newValue == 0)
        ShowIcon(false);
    else if (stored == 0)
        ShowIcon(true);
}

bool LevelRow::Moved(int stored)
{
    const int newValue = SliderValue();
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
