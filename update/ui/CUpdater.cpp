// The update client's controller of dialogs, jobs and progress.
#include "update/ui/CUpdater.h"
#include "app/VandorApp.h"
#include "app/VandorFrame.h"
#include "update/ui/CHtmlDialog.h"
#include "update/ServerText.h"
#include "update/ui/CTPSWidget.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {
// A tool window: caption and resizable border, no system menu, no close box.
constexpr long kDialogStyle = wxCAPTION | wxRESIZE_BORDER | wxTAB_TRAVERSAL | 4;
// How long the updater, going away with a job running, waits for that job's work to end.
constexpr unsigned long kJobStopTimeoutMs = 60000;
} // namespace

CUpdater::CUpdater(VandorFrame* frame) : m_frame(frame)
{
    Init();
}

CUpdater::~CUpdater()
{
    FutureTask& queue = wxGetApp().GetJobQueue();
    // The job queue outlives the updater; a late progress event must not reach a dead one.
    queue.Unbind(wxEVT_BUTTON, &CUpdater::OnProgress, this, VandorFrame::ID_UPDATE_PROGRESS);
    if (IsJobActive()) {
        // The jobs are members: none may be left queued, or still running, once they are gone.
        queue.Clear();
        if (queue.IsBusy())
            queue.StopAndWait(kJobStopTimeoutMs);
        // A result already queued would call back into the jobs.
        queue.DeletePendingEvents();
        if (m_checkActive && wxIsBusy())
            wxEndBusyCursor();
    }
    if (m_dialog)
        m_dialog->Destroy();
}

void CUpdater::Init()
{
    m_dialog = nullptr;
    FutureTask& queue = wxGetApp().GetJobQueue();
    for (CRPCFuture* job : {static_cast<CRPCFuture*>(&m_checkJob), static_cast<CRPCFuture*>(&m_updateJob)}) {
        job->m_progressTarget = &queue;
        job->m_progressId = VandorFrame::ID_UPDATE_PROGRESS;
    }
    m_checkJob.m_owner = this;
    m_updateJob.m_owner = this;
    queue.Bind(wxEVT_BUTTON, &CUpdater::OnProgress, this, VandorFrame::ID_UPDATE_PROGRESS);
}

wxString CUpdater::Framed(const wxString& text)
{
    return wxT("<html><body>") + text + wxT("</body></html>");
}

void CUpdater::CheckForUpdates()
{
    wxBeginBusyCursor();
    ShowDialog(_("Connecting to vuCAN server..."), false);
    m_frame->Enable(false);
    m_checkActive = true;
    wxGetApp().GetJobQueue().Post(&m_checkJob, true);
}

void CUpdater::ShowDialog(const wxString& text, bool showOk)
{
    if (m_dialog)
        m_dialog->Destroy();
    m_dialog = new CHtmlDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, 300), kDialogStyle);
    m_dialog->Bind(wxEVT_BUTTON, &CUpdater::OnDialogButton, this, wxID_OK);
    m_dialog->Bind(wxEVT_BUTTON, &CUpdater::OnDialogButton, this, wxID_CANCEL);
    m_dialog->Bind(wxEVT_CLOSE_WINDOW, &CUpdater::OnDialogClose, this);
    m_dialog->Bind(wxEVT_HTML_LINK_CLICKED, &CUpdater::OnLinkClicked, this, CHtmlDialog::ID_HTMLWINDOW);
    if (!showOk)
        m_dialog->GetOkButton()->Show(false);
    m_dialog->SetPage(text);
    m_dialog->Centre(wxBOTH);
    m_dialog->Show();
    m_dialog->SetFocus();
}

void CUpdater::OnProgress(wxCommandEvent& event)
{
    wxString text = event.GetString();
    const long maximum = event.GetExtraLong();
    if (maximum > 0 && m_dialog) {
        if (auto* bar = wxDynamicCast(m_dialog->FindWindow(ProgressBarId), CTPSWidget)) {
            bar->SetValue(event.GetInt());
            return;
        }
    }
    if (maximum > 0)
        text += wxString::Format(wxT("<br><progress id='%d' max='%ld' pos='%d'/>"), ProgressBarId, maximum,
                                 event.GetInt());
    if (!m_dialog)
        ShowDialog(text, false);
    else
        m_dialog->SetPage(text);
}

void CUpdater::OnCheckResult(CChkUpdateFuture& job)
{
    m_checkActive = false;
    if (wxIsBusy())
        wxEndBusyCursor();
    if (job.m_failed) {
        ShowDialog(Framed(job.m_errorText), true);
        return;
    }
    if (job.m_response.has_update_response()) {
        const wxString page = update::ServerText(job.m_response.update_response().page_html());
        // A page that decodes to nothing would leave the user without a way out.
        if (!page.empty()) {
            ShowDialog(page, false);
            return;
        }
    }
    // The tool's own page has no buttons of the server's: OK is the way back to the main window.
    ShowDialog(Framed(_("Unknown response from update server.")), true);
}

void CUpdater::OnLinkClicked(wxHtmlLinkEvent& event)
{
    const wxString address = event.GetLinkInfo().GetHref();
    if (address.StartsWith(wxT("appevt:"))) {
        if (address == wxT("appevt:fwupdate"))
            StartFirmwareUpdate();
        return;
    }
    if (address.StartsWith(wxT("mybutton://2000"))) {
        StartFirmwareUpdate();
        return;
    }
    event.Skip();
}

void CUpdater::StartFirmwareUpdate()
{
    // A second click on the offer (or a queued event) would flash the controller twice.
    if (m_updateActive)
        return;
    m_updateActive = true;
    if (m_dialog) {
        m_dialog->Destroy();
        m_dialog = nullptr;
    }
    m_frame->Enable(false);
    wxMessageBox(_("Please switch off the ignition before continuing."), _("Notice"), wxOK, m_frame);
    wxGetApp().GetJobQueue().Post(&m_updateJob, true);
    ShowDialog(_("Firmware upgrade in progress, do not disconnect the device..."), false);
}

void CUpdater::OnFirmwareUpdated()
{
    m_updateActive = false;
    ShowDialog(_("Firmware upgrade completed."), true);
}

void CUpdater::OnFirmwareUpdateFailed(const wxString& text)
{
    m_updateActive = false;
    ShowDialog(text, true);
}

void CUpdater::OnDialogButton(wxCommandEvent& event)
{
    if (!m_dialog)
        return;
    if (!m_dialog->GetOkButton()->IsShown() && event.GetId() != wxID_CANCEL)
        return;
    // A page link acting as Cancel must not hand the controller back while a job holds it.
    if (IsJobActive())
        return;
    Dismiss();
}

void CUpdater::OnDialogClose(wxCloseEvent& event)
{
    // A window manager can close even a dialog without a close box (Alt+F4); the job still holds the controller.
    if (IsJobActive() && event.CanVeto()) {
        event.Veto();
        return;
    }
    if (IsJobActive() && m_dialog) {
        // Forced: the dialog goes, the main window stays disabled until the job reports (with a new dialog).
        m_dialog->Destroy();
        m_dialog = nullptr;
        return;
    }
    Dismiss();
}

void CUpdater::Dismiss()
{
    if (m_dialog) {
        m_dialog->Destroy();
        m_dialog = nullptr;
    }
    m_frame->Enable(true);
    m_frame->RestartTimer();
}
