#pragma once
// A log target for fuzzing: every record is formatted as usual, then dropped, so runs stay fast and silent.
#include <wx/log.h>

namespace fuzzsupport {

/// Drops every record after the toolkit formatted it.
class QuietLog : public wxLog {
public:
    /// Makes a QuietLog the active target for the rest of the process (once).
    static void install()
    {
        static QuietLog* target = nullptr;
        if (!target) {
            target = new QuietLog;
            wxLog::SetActiveTarget(target);
        }
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override { (void)message.length(); }
};

} // namespace fuzzsupport
