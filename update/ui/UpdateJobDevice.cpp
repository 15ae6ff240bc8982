// The update jobs' own controller connection.
#include "update/ui/UpdateJobDevice.h"

#include <wx/intl.h>
#include <wx/log.h>

UpdateJobDevice::UpdateJobDevice()
{
    port.vendorId = 0x1C40;
    port.productId = 0x044A;
}

void UpdateJobDevice::Open()
{
    port.Open();
    // The interface is bound only after the port opened; if Open throws, it stays unbound.
    device.setPort(&port);
    device.setFrameLogging(false);
}

wxString NoDeviceText()
{
    return _("No vuCAN device is currently connected to a USB port.\nPlease connect a device to the USB port in "
             "order to check for updates.");
}

bool JobFailed(CRPCFuture& job, const zelutil::Throwable& failure, const wxString& shown)
{
    const wxString message = wxString::FromUTF8(failure.what());
    // When `shown` is empty, the exception's own message is shown instead, as for session
    // failures.
    job.m_errorText = shown.empty() ? message : shown;
    // The message is passed through "%s", so any '%' in it stays literal text.
    wxLogError("%s", message);
    return false;
}
