/*
 * Drives a brake panel's mode column and the rules between its rear (tail) and brake sliders.
 * Attach must come before any handler, since they all read tail, brake and the hint. TailMoved and
 * BrakeMoved keep the rear level at or below the brake level by moving the other slider. They
 * write position*10 percent and then apply the equal-levels rule. ModeClicked stores one mode, and
 * ShowValues only shows. modesEnabled lets the rule act only when equality changes.
 */
#include "panels/BrakeModes.h"

#include "app/config/DeviceConfiguration.h"
#include "panels/BandText.h"
#include "panels/LevelRow.h"
#include "panels/OptionToggle.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

BrakeModes::BrakeModes(wxWindow* panel, const BrakeModeSetup& setup) : panel(panel)
{
    for (int mode = 0; mode < kBrakeModes; ++mode) {
        // The buttons act as radio buttons, and mode 0 starts on.
        buttons[mode] = CreateOptionToggle(panel, setup.buttonIds[mode], setup.buttonNames[mode], mode == 0,
                                           wxT("radio_off_bitmap"), wxT("radio_on_bitmap"), wxSize(24, 24));
        captions[mode] = CreateCaption(panel, setup.captionIds[mode], wxGetTranslation(setup.captions[mode]),
                                       setup.captionNames[mode]);
    }
}

// Defined here, where BandText is a complete type, as unique_ptr needs for destruction.
BrakeModes::~BrakeModes() = default;

void BrakeModes::AddRows(wxSizer* column)
{
    for (int mode = 0; mode < kBrakeModes; ++mode)
        AddOptionRow(column, buttons[mode], captions[mode], wxLEFT | wxRIGHT, 18);
}

void BrakeModes::Attach(LevelRow* tailRow, LevelRow* brakeRow, wxStaticText* hintLine)
{
    tail = tailRow;
    brake = brakeRow;
    if (hintLine)
        hint = std::make_unique<BandText>(hintLine);
}

void BrakeModes::TailMoved(DevConfig::DeviceConfiguration& config, const Post& post)
{
    const int p = tail->slider->GetValue();
    const int stored = static_cast<int>(config.GetTailBrightness());
    // An unchanged level writes and posts nothing.
    if (p * 10 == stored)
        return;
    // Example: the rear slider moves to 6 while the brake sits at 4. The brake slider is set to 6
    // and BrakeMoved stores 60 for it first, then 60 is stored for the rear.
    if (p > brake->slider->GetValue()) {
        brake->slider->SetValue(p);
        BrakeMoved(config, post);
    }
    tail->ShowValue(p * 10);
    tail->FollowIcon(p * 10, stored);
    config.SetBrightness(0, BRIGHTNESS_TAIL, p * 10);
    post();
    ApplyEqualLevelsRule(config, false);
}

void BrakeModes::BrakeMoved(DevConfig::DeviceConfiguration& config, const Post& post)
{
    const int p = brake->slider->GetValue();
    if (p * 10 == static_cast<int>(config.GetBrakeBrightness()))
        return;
    // The nested TailMoved finds the two sliders equal, so it does not call back here.
    if (p < tail->slider->GetValue()) {
        tail->slider->SetValue(p);
        TailMoved(config, post);
    }
    brake->ShowValue(p * 10);
    brake->ShowIcon(p > 0);
    // A zero brake level forces "no flashing" and stores it.
    if (p == 0) {
        DisableModes();
        config.SetBrakeFlashingMode(BRAKE_FLASH_NONE);
    }
    config.SetBrightness(0, BRIGHTNESS_BRAKE, p * 10);
    post();
    ApplyEqualLevelsRule(config, true);
}

void BrakeModes::ApplyEqualLevelsRule(DevConfig::DeviceConfiguration& config, bool storeFirst)
{
    const bool equal = tail->slider->GetValue() == brake->slider->GetValue();
    // Acts only on a change: repeated moves at equal levels store nothing more. storeFirst decides
    // whether the mode is written before or after the buttons change.
    if (equal && modesEnabled) {
        if (storeFirst)
            config.SetBrakeFlashingMode(BRAKE_FLASH_NONE);
        DisableModes();
        if (!storeFirst)
            config.SetBrakeFlashingMode(BRAKE_FLASH_NONE);
    } else if (!equal && !modesEnabled) {
        // Writes nothing and leaves the button states as they are.
        EnableModes();
    }
}

void BrakeModes::ModeClicked(wxCommandEvent& event, DevConfig::DeviceConfiguration& config, const Post& post)
{
    for (int mode = 0; mode < kBrakeModes; ++mode) {
        if (buttons[mode]->GetId() != event.GetId())
            continue;
        if (!event.IsChecked()) {
            // The button that was already on: it stays on and nothing is stored.
            buttons[mode]->SetValue(true);
            event.Skip();
            return;
        }
        for (int other = 0; other < kBrakeModes; ++other)
            if (other != mode)
                buttons[other]->SetValue(false);
        // The button index is the BrakeFlashingMode value.
        config.SetBrakeFlashingMode(static_cast<BrakeFlashingMode>(mode));
        UpdateHint(config);
        post();
        return;
    }
}

void BrakeModes::ShowValues(int tailPercent, int brakePercent, int mode, DevConfig::DeviceConfiguration& config)
{
    tail->slider->SetValue(tailPercent / 10);
    brake->slider->SetValue(brakePercent / 10);
    tail->ShowIcon(false);
    brake->ShowIcon(false);
    ShowMode(-1);
    if (tailPercent > 0)
        tail->ShowIcon(true);
    // The modes are greyed both for a zero brake level and for equal levels; otherwise the stored
    // mode is selected.
    if (brakePercent <= 0) {
        DisableModes();
    } else {
        brake->ShowIcon(true);
        if (brakePercent == tailPercent) {
            DisableModes();
        } else {
            EnableModes();
            ShowMode(mode);
        }
    }
    tail->ShowValue(tailPercent);
    brake->ShowValue(brakePercent);
    // At equal levels the hint keeps the text DisableModes gave it.
    if (tailPercent != brakePercent)
        UpdateHint(config);
}

void BrakeModes::UpdateHint(DevConfig::DeviceConfiguration& config)
{
    switch (config.GetBrakeFlashingMode()) {
    case 0:
        ShowHint(false);
        break;
    case 1:
    case 2: {
        // For example, a threshold of 30 gives "above 30 km/h"; a threshold of 0 hides the hint.
        const int threshold = config.GetBrakeFlashSpeedThreshold();
        if (threshold == 0)
            ShowHint(false);
        else
            ShowHint(true, wxString::Format(wxT("Brake light will only flash above %i km/h"), threshold));
        break;
    }
    case 3:
        ShowHint(true, wxT("Brake light will only flash on harsh deceleration"));
        break;
    case 4: {
        const int threshold = config.GetBrakeFlashSpeedThreshold();
        if (threshold > 0)
            ShowHint(true, wxString::Format(
                               wxT("California legal flashing above %i km/h with flashing on harsh deceleration"),
                               threshold));
        else
            ShowHint(true, wxT("California legal flashing with flashing on harsh deceleration"));
        break;
    }
    // Any other mode leaves the hint as it was.
    default:
        break;
    }
}

void BrakeModes::ShowMode(int mode)
{
    for (int button = 0; button < kBrakeModes; ++button)
        buttons[button]->SetValue(button == mode);
}

void BrakeModes::EnableModes()
{
    // Button 0 is never disabled, so "no flashing" can always be chosen.
    for (int mode = 1; mode < kBrakeModes; ++mode)
        buttons[mode]->Enable();
    ShowHint(false);
    for (int mode = 1; mode < kBrakeModes; ++mode)
        captions[mode]->SetForegroundColour(wxColour(0, 0, 0, 255));
    panel->Refresh();
    modesEnabled = true;
}

void BrakeModes::DisableModes()
{
    for (int mode = 1; mode < kBrakeModes; ++mode)
        captions[mode]->SetForegroundColour(wxColour(176, 176, 176, 255));
    buttons[0]->SetValue(true);
    for (int mode = 1; mode < kBrakeModes; ++mode) {
        buttons[mode]->SetValue(false);
        buttons[mode]->Disable();
    }
    ShowHint(true, wxT("Brake light is disabled when brightness settings are equal"));
    panel->Refresh();
    modesEnabled = false;
}

void BrakeModes::ShowHint(bool shown, const wxString& text)
{
    // Does nothing when no hint line was attached.
    if (hint)
        hint->Show(shown, text);
}
