#pragma once
// The controller connection that each update job opens for itself.
#include "link/CHIDPort.h"
#include "link/vuCANSecureInterface.h"
#include "update/CRPCFuture.h"
#include "util/Throwable.h"

#include <wx/string.h>

/// The controller's port and the update jobs' interface on it; the device closes when this goes.
struct UpdateJobDevice {
    /// The port set to the controller's USB ids; nothing opened yet.
    UpdateJobDevice();
    /// Opens the controller and binds the interface to it, frame logging off; throws zelutil::IOException.
    void Open();

    qor::CHIDPort port;
    qorcode::vuCANSecureInterface device;
};

/// What both jobs tell the user when the controller cannot be reached.
wxString NoDeviceText();

/// Ends a job's work on a failure: logs its message (as text, never as a format), keeps `shown` for the user
/// (the failure's own message when empty) and gives false.
bool JobFailed(CRPCFuture& job, const zelutil::Throwable& failure, const wxString& shown = wxString());
