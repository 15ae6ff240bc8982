#pragma once
#include "util/CMessageQueue.h"
#include "util/CTask.h"
#include "util/MFunctionPointer.h"

#include <memory>
#include <wx/event.h>

/// Runs posted jobs one after the other on a worker thread and delivers each result on the GUI thread.
class FutureTask : public wxEvtHandler, public CTask {
public:
    /// Id of the result events that the worker queues to this handler.
    static constexpr int ResultEventId = 10000;

    /// Idle, with an empty queue and no worker.
    FutureTask();
    /// Stops a running worker and waits for it (bounded) before anything it uses goes away.
    ~FutureTask() override;

    /// Queues a job; without `force` only when idle and nothing waits. False: refused, nothing changed.
    bool Post(MFunctionPointer* job, bool force);
    /// True while a job's Call and PreSuccess/PreFail run.
    bool IsBusy();
    /// Sets the busy flag.
    void SetBusy(bool value);
    /// Marks the task stopped, empties the queue and wakes the worker so that it ends.
    void Stop() override;
    /// Marks the task cancelled; the worker leaves after its current or next message.
    void Cancel() override;
    /// Empties the queue.
    void Clear();
    /// Whether a message waits (also true when the queue cannot be inspected).
    bool HasPending();
    /// The worker loop.
    void Run() override;
    /// Delivers a job's Success or Fail on the GUI thread.
    void OnResult(wxCommandEvent& event);

    /// Stops the worker and waits up to `milliseconds` for it to leave Run; true when it has (or never ran).
    bool StopAndWait(unsigned long milliseconds);
    /// The bound in milliseconds that the destructor waits for a busy worker (5000 by default).
    void SetStopTimeout(unsigned long milliseconds);

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    unsigned long stopTimeout = 5000;

    wxDECLARE_EVENT_TABLE();
};
