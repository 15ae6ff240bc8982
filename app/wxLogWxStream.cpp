#include "app/wxLogWxStream.h"

#include "util/EncryptOutputStream.h"
#include "util/MClock.h"

#include <string>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

namespace {

constexpr int noSpaceLeft = 28;

} // namespace

wxLogWxStream::wxLogWxStream(EncryptOutputStream* cipherStream, wxFileOutputStream* fileStream)
    : cipherStream(cipherStream), fileStream(fileStream), lastRecordMillis(zelutil::getClock().nowMillis())
{
}

wxLogWxStream::~wxLogWxStream()
{
    // Records of other threads wait in the toolkit's buffer until the next flush, which normally runs while this
    // target is active; flush them into the file now so that they land before the closing line, not after it.
    if (wxThread::IsMain()) {
        wxLog* active = wxLog::SetActiveTarget(this);
        wxLog::FlushActive();
        wxLog::SetActiveTarget(active);
    }

    DoLogText("Closing log.");

    wxCriticalSectionLocker locker(lock);
    if (cipherStream) {
        // The zero bytes push the closing line's last partial block into the file.
        static const unsigned char zeros[32] = {};
        cipherStream->Write(zeros, sizeof zeros);
        cipherStream->Sync();
        cipherStream->Close();
        delete cipherStream;
        cipherStream = nullptr;
    }
    if (fileStream) {
        fileStream->Sync();
        fileStream->Close();
        delete fileStream;
        fileStream = nullptr;
    }
}

void wxLogWxStream::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    if (level == wxLOG_Status || writeFailed)
        return;

    wxUIntPtr systemError = 0;
    const int fileError = fileStream && fileStream->GetFile() ? fileStream->GetFile()->GetLastError() : 0;
    if (info.GetNumValue(wxLOG_KEY_SYS_ERROR_CODE, &systemError) && fileError != 0) {
        reportWriteFailure(fileError);
        return;
    }

    const int64_t now = zelutil::getClock().nowMillis();
    const wxString stamped = wxString::FromUTF8(std::to_string(now - lastRecordMillis)) + ", " + msg;
    lastRecordMillis = now;

    wxLog::DoLogRecord(level, stamped, info);
    if (GetOldLog() && IsPassingMessages())
        GetOldLog()->LogRecord(level, stamped, info);
}

void wxLogWxStream::DoLogText(const wxString& msg)
{
    if (!cipherStream)
        return;
    wxTextOutputStream text(*cipherStream, wxEOL_NATIVE, wxConvAuto());
    text.WriteString(msg);
    text.WriteString("\n");
    // Only the first line's Sync pads; later ones do nothing, and the chain runs on across lines.
    cipherStream->Sync();
}

void wxLogWxStream::reportWriteFailure(int errorNumber)
{
    // Set before the box so that failures while it is up (or buffered records of other threads) add nothing.
    writeFailed = true;
    wxLog::EnableLogging(false);

    wxString text;
    if (errorNumber == noSpaceLeft) {
        text = _("The disk is full. Some application functions have been disabled. Please free up some disk space "
                 "and restart vuCAN to restore normal behaviour.");
    } else {
        text = wxString::Format(_("System error occurred while writing to disk (error code %d). Some application "
                                  "functions have been disabled. Please consult the vuCAN support team to find a "
                                  "solution to this problem."),
                                errorNumber);
    }
    wxMessageBox(text, _("Warning"), wxOK | wxICON_ERROR, nullptr);
}
