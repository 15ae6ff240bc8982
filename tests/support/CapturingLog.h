#pragma once
// Log targets that keep the records a test provokes instead of printing them.
#include <string>
#include <vector>
#include <wx/log.h>

namespace testsupport {

/// One record as a test's log target received it.
struct LoggedRecord {
    wxLogLevel level;
    std::string text;
};

/// How a record's text is turned into the bytes of LoggedRecord::text.
enum class LogEncoding {
    Utf8,   ///< the toolkit's usual encoding
    Latin1, ///< one byte a character: texts that carry raw bytes come through unchanged
};

/// The bytes of a record's text in the given encoding.
inline std::string textOf(const wxString& message, LogEncoding encoding)
{
    return encoding == LogEncoding::Latin1 ? message.ToStdString(wxConvISO8859_1) : message.utf8_string();
}

/// A log target that appends every record to a list it does not own; for targets that the toolkit itself installs
/// and deletes, or that a fixture switches in and out.
class LogRecorder : public wxLog {
public:
    /// Appends to the given list, which must outlive the target.
    explicit LogRecorder(std::vector<LoggedRecord>& records, LogEncoding encoding = LogEncoding::Utf8)
        : records_(records), encoding_(encoding)
    {
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        records_.push_back({level, textOf(message, encoding_)});
    }

private:
    std::vector<LoggedRecord>& records_;
    LogEncoding encoding_;
};

/// The active log target while it lives: keeps every record, and puts the previous target back when it goes.
class CapturingLog : public wxLog {
public:
    /// Becomes the active target at once.
    explicit CapturingLog(LogEncoding encoding = LogEncoding::Utf8)
        : encoding_(encoding), previous_(wxLog::SetActiveTarget(this))
    {
    }
    ~CapturingLog() override { wxLog::SetActiveTarget(previous_); }
    CapturingLog(const CapturingLog&) = delete;
    CapturingLog& operator=(const CapturingLog&) = delete;

    /// Every record so far, in order.
    std::vector<LoggedRecord> records;

    /// The texts of all records, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const LoggedRecord& r : records)
            out.push_back(r.text);
        return out;
    }

    /// The texts of the records at the given level, in order.
    std::vector<std::string> at(wxLogLevel level) const
    {
        std::vector<std::string> out;
        for (const LoggedRecord& r : records) {
            if (r.level == level)
                out.push_back(r.text);
        }
        return out;
    }

    /// How many records have exactly this text.
    int count(const std::string& text) const
    {
        int n = 0;
        for (const LoggedRecord& r : records)
            n += r.text == text ? 1 : 0;
        return n;
    }

    /// Whether a record has exactly this text.
    bool has(const std::string& text) const { return count(text) > 0; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        records.push_back({level, textOf(message, encoding_)});
    }

private:
    LogEncoding encoding_;
    wxLog* previous_;
};

} // namespace testsupport
