#pragma once
// A log target for fuzzing: records are dropped, and formatted only when the input asks for it (the toolkit's
// formatting costs more than the code under test).
#include <wx/log.h>

namespace fuzzsupport {

/// Drops every record after the toolkit formatted it.
class QuietLog : public wxLog {
public:
    /// Makes a QuietLog the active target for the rest of the process (once); with format, records are built as
    /// usual before they are dropped, else the toolkit skips them.
    static void install(bool format = true)
    {
        wxLog::EnableLogging(format);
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
