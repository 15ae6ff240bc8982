#pragma once

#include <cstdint>
#include <wx/log.h>
#include <wx/thread.h>

class EncryptOutputStream;
class wxFileOutputStream;

/// The program's log target: stamps each record with the milliseconds since the previous one and writes it as
/// one line through the encrypting stream into this run's log file.
class wxLogWxStream : public wxLogInterposer {
public:
    /// Takes ownership of both streams, becomes the active log target and starts the elapsed-time count.
    wxLogWxStream(EncryptOutputStream* cipherStream, wxFileOutputStream* fileStream);
    /// Writes "Closing log." and the closing zero bytes, then closes the file.
    ~wxLogWxStream() override;

    wxLogWxStream(const wxLogWxStream&) = delete;
    wxLogWxStream& operator=(const wxLogWxStream&) = delete;

protected:
    /// Prefixes the elapsed milliseconds, or turns logging off when the record reports a failed write to the log.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;
    /// Writes one line (UTF-8, line feed) through the cipher.
    void DoLogText(const wxString& msg) override;

private:
    void reportWriteFailure(int errorNumber);

    wxCriticalSection lock;
    EncryptOutputStream* cipherStream;
    wxFileOutputStream* fileStream;
    int64_t lastRecordMillis;
    bool writeFailed = false;
};
