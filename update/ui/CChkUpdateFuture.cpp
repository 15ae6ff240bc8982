// The check job.
#include "update/ui/CChkUpdateFuture.h"
#include "update/FillAppInfo.h"
#include "update/WaitForReconnect.h"
#include "update/ui/CUpdater.h"
#include "update/ui/UpdateJobDevice.h"
#include "util/IOException.h"


CChkUpdateFuture::~CChkUpdateFuture() = default;

// Runs in two phases. A failure while opening or querying the controller goes to JobFailed with
// NoDeviceText; a failure in the server exchange goes to JobFailed with only the exception.
bool CChkUpdateFuture::Call()
{
    UpdateJobDevice controller;
    qorcode::Response serial;
    try {
        controller.Open();
        m_serialUnavailable = false;
        // Short reads: a controller in its bootloader leaves the application's queries unanswered.
        controller.port.setTimeouts(250, 250);
        try {
            uint8_t version[3];
            controller.device.getBootloaderVersion(version);
            // Only a bootloader in state 4 is reset and waited for, so the application answers the
            // serial query below. Any other state that answers leaves m_serialUnavailable true. If
            // the bootloader does not answer, m_serialUnavailable stays false.
            if (controller.device.getBootloaderState() == 4) {
                controller.device.bootloaderReset();
                WaitForReconnect(controller.port);
            } else {
                m_serialUnavailable = true;
            }
        } catch (const zelutil::IOException&) {
            // No bootloader answer: the application runs, so the serial number can be read.
        }
        // Reached when the bootloader query threw, or after the state-4 reset.
        if (!m_serialUnavailable) {
            wxString text;
            serial = controller.device.getSerialNumber(text);
        }
    } catch (const zelutil::Throwable& e) {
        return JobFailed(*this, e, NoDeviceText());
    }

    try {
        qorcode::pbRequest request;
        request.set_type(qorcode::pbRequest::CHECK);
        qorcode::pbUpdateRequest* update = request.mutable_update_request();
        FillAppInfo(update->mutable_app_info());
        if (m_serialUnavailable) {
            update->set_serial_unavailable(true);
        } else {
            const zelutil::CBuffer& payload = serial.payload;
            // At most 8 serial bytes are sent: a 10-byte payload sends its first 8, and a 5-byte
            // payload sends all 5.
            const size_t length = payload.getLength() < 8 ? payload.getLength() : 8;
            update->set_serial_number(reinterpret_cast<const char*>(payload.getData()), length);
        }
        update->set_flag_3(false);
        // RunSession leaves the last parsed reply in m_response, which the owner reads in
        // OnCheckResult.
        RunSession(controller.device, request, m_response);
    } catch (const zelutil::Throwable& e) {
        return JobFailed(*this, e);
    }
    return true;
}

void CChkUpdateFuture::Success()
{
    // m_failed is set before the owner is called, so OnCheckResult sees this run's outcome.
    m_failed = false;
    if (m_owner)
        m_owner->OnCheckResult(*this);
}

void CChkUpdateFuture::Fail()
{
    m_failed = true;
    if (m_owner)
        m_owner->OnCheckResult(*this);
}
