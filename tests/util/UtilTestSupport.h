#pragma once
// Shared by the library's tests: captured log records and a pump for the toolkit's pending events.
#include "tests/support/CapturingLog.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/log.h>

namespace utiltest {

/// One log record that reached the test's log target.
using LogRecord = testsupport::LoggedRecord;

/// Records logged so far (worker-thread records arrive after flushLog()).
std::vector<LogRecord>& logRecords();

/// Hands records buffered by other threads to the test's log target.
void flushLog();

/// Whether a record with this level and text was logged.
bool logged(wxLogLevel level, const std::string& text);

/// Processes pending events on this (the GUI) thread until `done` holds; false when it never did
/// (a safety net against a hang, not a timing check).
bool pumpUntil(const std::function<bool()>& done);

} // namespace utiltest
