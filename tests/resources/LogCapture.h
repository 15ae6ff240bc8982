#pragma once
#include <vector>
#include <wx/log.h>

/// Collects the log records issued while it is the active target; restores the previous target when destroyed.
class LogCapture : public wxLog {
public:
    struct Record {
        wxLogLevel level;
        wxString message;
    };

    LogCapture() : previous_(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(previous_); }

    const std::vector<Record>& records() const { return records_; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        records_.push_back({level, message});
    }

private:
    wxLog* previous_;
    std::vector<Record> records_;
};
