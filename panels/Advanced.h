#pragma once
// Modeless "Extra settings" dialog: flashing intensity, brake-flash speed threshold, deceleration sensitivity,
// and the restore of the controller's factory defaults.
#include "app/IdleWhileShown.h"

#include <wx/dialog.h>

class VandorFrame;
class wxButton;
class wxPanel;
class wxSlider;
class wxStaticBitmap;
class wxStaticBoxSizer;
class wxStaticText;

/// The extra-settings dialog. The main window creates it once, hidden, and shows it after LoadSettings.
class Advanced : public IdleWhileShown<wxDialog> {
public:
    /// Builds the dialog hidden; only the parent is used, and it must be the main window.
    Advanced(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);

    /// Sets the captions for the connected product and the sliders from the current configuration.
    void LoadSettings();
    /// Takes changes only while a controller is connected (greyed otherwise; OK still closes); a shown dialog
    /// shows the newly connected controller's values.
    void ShowConnectionState(bool connected);

    /// Stores the flashing intensity (position × 10 percent) and posts the change.
    void OnIntensitySlider(wxCommandEvent& event);
    /// Stores the brake-flash speed threshold (position × 5 km/h), posts the change, refreshes the brake hint.
    void OnThresholdSlider(wxCommandEvent& event);
    /// Stores the deceleration threshold (position − 21) and posts the change.
    void OnDecelerationSlider(wxCommandEvent& event);
    /// Restores the controller's factory defaults with polling paused and reloads everything from it.
    void OnRestoreDefaults(wxCommandEvent& event);
    /// Hides the dialog; it stays for the next showing.
    void OnOkButton(wxMouseEvent& event);

    /// The intensity slider.
    wxSlider* GetIntensitySlider() const { return intensitySlider; }
    /// The speed-threshold slider.
    wxSlider* GetThresholdSlider() const { return thresholdSlider; }
    /// The deceleration slider.
    wxSlider* GetDecelerationSlider() const { return decelerationSlider; }
    /// The intensity value label.
    wxStaticText* GetIntensityLabel() const { return intensityLabel; }
    /// The speed-threshold value label.
    wxStaticText* GetThresholdLabel() const { return thresholdLabel; }
    /// The caption of box 0 (intensity), 1 (speed threshold) or 2 (deceleration).
    wxString GetCaption(int box) const;
    /// The name of the image the intensity icon shows.
    const wxString& GetIconName() const { return iconName; }

private:
    void ShowValues();
    void ShowIntensityIcon(const wxString& name);
    struct RestoreProgress;
    void RunRestore(RestoreProgress& progress);
    void ReportRestoreFailure();
    // How a restore that failed ends: a command refused or not answered before the controller confirmed the
    // restore; the connection lost, or anything failing after the confirmation; an unforeseen failure.
    void EndRefusedRestore(const RestoreProgress& progress);
    void EndCutShortRestore(const RestoreProgress& progress);
    void EndFailedRestore(const RestoreProgress& progress);
    void ForgetSettingsTheControllerMayNotHold(const RestoreProgress& progress);
    void ShowFactorySettings();

    VandorFrame* mainWindow = nullptr;
    wxStaticBoxSizer* boxes[3] = {};
    wxStaticBitmap* icon = nullptr;
    wxString iconName;
    wxSlider* intensitySlider = nullptr;
    wxSlider* thresholdSlider = nullptr;
    wxSlider* decelerationSlider = nullptr;
    wxStaticText* intensityLabel = nullptr;
    wxStaticText* thresholdLabel = nullptr;
    wxButton* restoreButton = nullptr;
    wxPanel* content = nullptr;
    wxPanel* buttonStrip = nullptr;

    wxDECLARE_EVENT_TABLE();
};
