// The main window's banner update and the firmware-version check.
#include "app/AppSettings.h"
#include "app/Diagnostics.h"
#include "app/FirmwareTables.h"
#include "app/StatusBanner.h"
#include "app/VandorFrame.h"
#include "util/Exception.h"
#include "util/IOException.h"

void VandorFrame::UpdateStatusBanner()
{
    // The banner gets the connection state (a non-zero serial number) and the voltages last held
    // by the diagnostics dialog, which must already exist.
    banner->Update(serialNumber != 0, diagnosticsDialog->GetCanbusVoltage(), diagnosticsDialog->GetBatteryVoltage());
}

void VandorFrame::ShowMeasuredState()
{
    // The ticks before the connection measured nothing: a window shown with their banner would raise a false alarm
    // and then jump as the banner changes.
    try {
        // Measurements are refreshed before the banner and fuse warnings are drawn, so both show
        // values taken during this connection.
        diagnosticsDialog->RefreshMeasurements();
    } catch (const zelutil::IOException&) {
        return; // the next tick meets the failure and ends the connection
    }
    UpdateStatusBanner();
    UpdateFuseStates();
}

namespace {

wxString VersionSuffix(unsigned b, unsigned cMajor, unsigned cMinor, unsigned aMajor, unsigned aMinor,
                       unsigned dMajor, unsigned dMinor)
{
    return wxString::Format(wxT(": %d - %d.%d - %d.%d - %d.%d\n\n"), b, cMajor & 0xFF, cMinor & 0xFFFF,
                            aMajor & 0xFF, aMinor & 0xFFFF, dMajor & 0xFF, dMinor & 0xFFFF);
}

// The table rows carry no B number, so the device's own is passed in and printed.
wxString TableLine(const wxString& word, unsigned b, const firmware::VersionRow& row)
{
    return word + VersionSuffix(b, row.cMajor, row.cMinor, row.aMajor, row.aMinor, row.dMajor, row.dMinor);
}

} // namespace

void VandorFrame::CheckFirmwareVersion()
{
    // The product id selects the same row in both tables, so the required and available versions
    // always belong to one product.
    const unsigned index = firmware::RowIndex(connectedDevice.GetProductId());
    const firmware::VersionRow& required = firmware::kRequired[index];
    const firmware::VersionRow& available = firmware::kAvailable[index];
    const qorcode::DeviceVersions& v = deviceVersions;
    const uint32_t aMajor = v.versionAMajor, aMinor = v.versionAMinor;
    const uint32_t dMajor = v.versionDMajor, dMinor = v.versionDMinor;

    // Each number is compared on its own, majors as 8-bit and minors as 16-bit values.
    int code;
    // The order decides the verdict. The compulsory tests come first, so a device below both rows
    // is told compulsory, not recommended. Because fields are compared separately, D 2.10 against
    // a required 1.20 is compulsory: the major 2 passes, but the minor 10 is below 20.
    if (dMajor < (required.dMajor & 0xFF))
        code = firmware::UpdateCompulsory;
    else if (aMajor < (required.aMajor & 0xFF) || aMinor < (required.aMinor & 0xFFFF) ||
             dMinor < (required.dMinor & 0xFFFF))
        code = firmware::UpdateCompulsory;
    else if (dMajor > (available.dMajor & 0xFF) || dMinor > (available.dMinor & 0xFFFF))
        code = firmware::ToolTooOld;
    else if (aMajor < (available.aMajor & 0xFF) || aMinor < (available.aMinor & 0xFFFF) ||
             dMajor < (available.dMajor & 0xFF) || dMinor < (available.dMinor & 0xFFFF))
        code = firmware::UpdateRecommended;
    else
        return;

    const wxString detected = _("Detected") + VersionSuffix(v.numberB, v.versionCMajor, v.versionCMinor, aMajor,
                                                            aMinor, dMajor, dMinor);
    const wxString serial = _("Serial") + wxString::Format(wxT(": %s\n\n"), serialText);
    wxString text;
    switch (code) {
    case firmware::UpdateCompulsory:
        text = _("A firmware update is available for your device\n\n");
        text += _("In order to get the best performance out of your vuCAN, it is essential that the firmware of your "
                  "vuCAN be updated.\n\nIf you choose not to update at this time, the application will exit.\n\n");
        text += detected + TableLine(_("Required"), v.numberB, required) + serial;
        text += _("Would you like to update your device now?");
        break;
    case firmware::ToolTooOld:
        text = _("Incompatible firmware detected\n\n");
        text += wxString::Format(_("Your vuCAN device needs a new version of this configuration tool. Please download "
                                   "it from the vuCAN web site: %s\n\n"),
                                 wxString::FromUTF8(appsettings::kWebAddress));
        // For an incompatible device, the available row is the one shown under "Required".
        text += detected + TableLine(_("Required"), v.numberB, available) + serial;
        text += _("The application will exit now.");
        break;
    default:
        text = _("A firmware update is available for your device\n\n");
        text += _("In order to get the best performance out of your vuCAN, it is recommended that the firmware of "
                  "your vuCAN be updated.\n\n");
        text += detected + TableLine(_("Available"), v.numberB, available) + serial;
        text += _("Would you like to update your device now?");
        break;
    }
    // The caller tells the cases apart by the exception's code; the text is the whole message for
    // the user.
    throw zelutil::Exception(text, code);
}
