#pragma once
#include "util/CZELObject.h"
#include "util/MProgressNotifier.h"

#include <wx/string.h>

class TaskThread;

/// A body of work run by a TaskThread, with progress and stop/cancel flags guarded by one process-wide lock.
class CTask : public MProgressNotifier, public zelutil::CZELObject {
public:
    /// Not cancelled or stopped, value 0 of range 100, no thread.
    CTask();
    /// Leaves its thread alone (not owned).
    ~CTask() override;

    /// Stores the progress range.
    void setRange(int range) override;
    /// Stores the progress position.
    void setValue(int value) override;
    /// Stores the indeterminate flag.
    void setPulse(bool pulse) override;
    /// Stores the status text.
    void setMessage(const wxString& text) override;

    /// The task body, on the worker thread.
    virtual void Run() = 0;
    /// Marks the task cancelled.
    virtual void Cancel();
    /// Marks the task stopped.
    virtual void Stop();

    /// The progress position.
    int GetValue() const;
    /// The progress range.
    int GetRange() const;
    /// Whether Cancel was called.
    bool IsCancelled() const;
    /// Whether Stop was called.
    bool IsStopped() const;
    /// The indeterminate flag.
    bool GetPulse() const;
    /// A copy of the status text.
    wxString GetMessage() const;
    /// Sets the general-purpose flag.
    void SetFlag(bool value);
    /// The general-purpose flag.
    bool GetFlag() const;

    /// The thread made for this task (not owned), or null.
    TaskThread* GetThread() const;
    /// Records the thread that runs this task.
    void SetThread(TaskThread* taskThread);

private:
    bool cancelled = false;
    bool stopped = false;
    int value = 0;
    int range = 100;
    bool flag = false;
    bool pulse = false;
    wxString progressMessage;
    TaskThread* thread = nullptr;
};
