#pragma once
#include "util/CTask.h"

#include <wx/thread.h>

/// The worker thread that runs one task's Run.
class TaskThread : public wxThread {
public:
    /// A thread of the given kind for `task` (not owned); records itself as the task's thread.
    TaskThread(CTask* task, wxThreadKind kind = wxTHREAD_DETACHED);
    /// Leaves the task alone (not owned).
    ~TaskThread() override;

protected:
    /// Runs the task and returns 0.
    ExitCode Entry() override;

private:
    CTask* task;
};
