#pragma once
// The GUI side of the update client: one HTML dialog at a time, the jobs posted, their results and progress shown.
#include "update/ui/CChkUpdateFuture.h"
#include "update/ui/CUpdateFWFuture.h"
#include "util/CZELObject.h"

#include <wx/string.h>

class CHtmlDialog;
class VandorFrame;
class wxCloseEvent;
class wxCommandEvent;
class wxHtmlLinkEvent;

/// Takes the screen over from the main window for a check, an update or a recovery, and gives it back (enabled,
/// timer running) when the user dismisses the last page.
class CUpdater : public zelutil::CZELObject {
public:
    /// Id of the bar that the progress page holds.
    static constexpr int ProgressBarId = 20000;

    /// Builds both jobs and binds the progress handler on the application's job queue.
    explicit CUpdater(VandorFrame* frame);
    /// Unbinds the progress handler and destroys a dialog still shown.
    ~CUpdater() override;
    CUpdater(const CUpdater&) = delete;
    CUpdater& operator=(const CUpdater&) = delete;

    /// Busy cursor, "Connecting to vuCAN server..." without buttons, main window disabled, check job posted.
    void CheckForUpdates();
    /// Asks for the ignition to be switched off, posts the update job and shows that it runs; ignored while an
    /// update is queued or running.
    void StartFirmwareUpdate();
    /// Replaces the current dialog by one that shows text (HTML), with or without its OK button.
    void ShowDialog(const wxString& text, bool showOk);

    /// The check job finished: its failure, the server's page or "Unknown response from update server.".
    void OnCheckResult(CChkUpdateFuture& job);
    /// The update job completed.
    void OnFirmwareUpdated();
    /// The update job failed with this text (shown as it is, with OK).
    void OnFirmwareUpdateFailed(const wxString& text);

    /// Progress from a job: moves the bar, or shows the text (with a bar when it carries a maximum).
    void OnProgress(wxCommandEvent& event);
    /// OK or Cancel of the dialog: ends the update client's turn, unless OK is hidden or a job runs.
    void OnDialogButton(wxCommandEvent& event);
    /// Closing the dialog ends the update client's turn; refused while a job holds the controller.
    void OnDialogClose(wxCloseEvent& event);
    /// Update links start the update; other links go on to the dialog's own handler.
    void OnLinkClicked(wxHtmlLinkEvent& event);

    /// The dialog shown now, or null.
    CHtmlDialog* GetDialog() const { return m_dialog; }
    /// Whether a job was posted and has not reported back yet.
    bool IsJobActive() const { return m_checkActive || m_updateActive; }

    CChkUpdateFuture m_checkJob;   ///< the check job
    CUpdateFWFuture m_updateJob;   ///< the update job

private:
    void Init();
    void Dismiss();
    static wxString Framed(const wxString& text);

    VandorFrame* m_frame;
    CHtmlDialog* m_dialog = nullptr;
    bool m_checkActive = false;
    bool m_updateActive = false;
};
