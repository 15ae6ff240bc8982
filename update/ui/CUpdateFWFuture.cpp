// The update job.
#include "update/ui/CUpdateFWFuture.h"
#include "update/FillAppInfo.h"
#include "update/ui/CUpdater.h"
#include "update/ui/UpdateJobDevice.h"
#include "util/Throwable.h"


CUpdateFWFuture::~CUpdateFWFuture() = default;

bool CUpdateFWFuture::Call()
{
    // Each run opens its own connection, which closes when `controller` goes out of scope.
    UpdateJobDevice controller;
    try {
        controller.Open();
    } catch (const zelutil::Throwable& e) {
        // The user sees the no-device text, while the exception's message is only logged.
        return JobFailed(*this, e, NoDeviceText());
    }

    try {
        qorcode::pbRequest request;
        request.set_type(qorcode::pbRequest::FIRMWARE_UPDATE);
        FillAppInfo(request.mutable_app_info());
        qorcode::pbResponse reply;
        RunSession(controller.device, request, reply);
    } catch (const zelutil::Throwable& e) {
        return JobFailed(*this, e);
    }
    return true;
}

void CUpdateFWFuture::Success()
{
    // With no owner set, the outcome goes unreported.
    if (m_owner)
        m_owner->OnFirmwareUpdated();
}

void CUpdateFWFuture::Fail()
{
    // The session cookie is forgotten before the failure is shown.
    s_sessionCookie.clear();
    if (m_owner)
        m_owner->OnFirmwareUpdateFailed(m_errorText);
}
