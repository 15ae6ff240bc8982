/*
 * Runs queued jobs on a CTask worker thread and returns each outcome to the GUI thread as a button
 * event handled by OnResult. Run reads the queue through a Shared block it holds by shared
 * pointer, and touches the FutureTask only under ownerMutex while owner is set. Stop posts a null
 * message to wake the worker. The destructor stops, waits up to stopTimeout, then clears owner so
 * that a late worker leaves it alone.
 */
#include "util/FutureTask.h"

#include <condition_variable>
#include <mutex>
#include <wx/log.h>

// What the worker shares with its FutureTask. The worker keeps it alive itself, so a FutureTask that
// is destroyed while a job is still stuck in Call never pulls the queue from under the worker.
struct FutureTask::Shared {
    CMessageQueue<MFunctionPointer*> queue;
    wxMutex busyMutex;
    // Set by Run around a job's Call and PreSuccess or PreFail; read by Post and IsBusy from other
    // threads.
    bool busy = false;

    std::mutex ownerMutex; // held whenever the worker touches the FutureTask itself
    std::condition_variable ended;
    FutureTask* owner = nullptr; // null once the FutureTask is gone
    // Together these let StopAndWait tell a worker that never started from one still inside Run.
    bool running = false;
    bool finished = false;
};

wxBEGIN_EVENT_TABLE(FutureTask, wxEvtHandler)
    EVT_BUTTON(FutureTask::ResultEventId, FutureTask::OnResult)
wxEND_EVENT_TABLE()

FutureTask::FutureTask() : shared(std::make_shared<Shared>())
{
    shared->owner = this;
}

FutureTask::~FutureTask()
{
    // A worker that is still busy after the bound finds the owner gone and leaves without touching it.
    StopAndWait(stopTimeout);
    // Clearing owner under the lock means no withOwner step can still be using this object once
    // the destructor ends.
    std::lock_guard<std::mutex> lock(shared->ownerMutex);
    shared->owner = nullptr;
}

bool FutureTask::Post(MFunctionPointer* job, bool force)
{
    // A forced post ignores the busy state and any queued messages; a zero queue status counts as
    // accepted.
    if (force)
        return shared->queue.Post(job) == 0;
    if (IsBusy())
        return false;
    return shared->queue.PostIfEmpty(job) == 0;
}

bool FutureTask::IsBusy()
{
    wxMutexLocker lock(shared->busyMutex);
    return shared->busy;
}

void FutureTask::SetBusy(bool value)
{
    wxMutexLocker lock(shared->busyMutex);
    shared->busy = value;
}

void FutureTask::Stop()
{
    CTask::Stop();
    shared->queue.Clear();
    // Wakes a worker waiting for a message.
    shared->queue.Post(nullptr);
}

void FutureTask::Cancel()
{
    CTask::Cancel();
}

void FutureTask::Clear()
{
    shared->queue.Clear();
}

bool FutureTask::HasPending()
{
    return shared->queue.HasPending();
}

void FutureTask::Run()
{
    // This local copy keeps the shared block alive for the whole loop, even if the FutureTask is
    // destroyed meanwhile.
    const std::shared_ptr<Shared> state = shared;
    {
        std::lock_guard<std::mutex> lock(state->ownerMutex);
        if (state->owner)
            state->running = true;
    }

    // Runs `step` on the FutureTask while it exists; false once it is gone.
    auto withOwner = [&state](auto&& step) {
        std::lock_guard<std::mutex> lock(state->ownerMutex);
        if (!state->owner)
            return false;
        step(*state->owner);
        return true;
    };

    bool leave = false;
    bool ownerGone = !withOwner([&](FutureTask& task) { leave = task.IsCancelled(); });
    while (!leave && !ownerGone) {
        bool stopped = false;
        ownerGone = !withOwner([&](FutureTask& task) { stopped = task.IsStopped(); });
        if (stopped || ownerGone)
            break;

        MFunctionPointer* job = nullptr;
        if (state->queue.Receive(job) == 0) {
            // A null message comes from Stop: the remaining messages are dropped and the task is
            // cancelled, so the loop ends.
            if (!job) {
                state->queue.Clear();
                ownerGone = !withOwner([](FutureTask& task) { task.Cancel(); });
            } else {
                {
                    wxMutexLocker lock(state->busyMutex);
                    state->busy = true;
                }
                try {
                    const bool succeeded = job->Call();
                    if (succeeded)
                        job->PreSuccess();
                    else
                        job->PreFail();
                    // The job travels as client data; an int of 0 means success and 1 failure,
                    // which OnResult reads back.
                    wxCommandEvent event(wxEVT_BUTTON, ResultEventId);
                    event.SetInt(succeeded ? 0 : 1);
                    event.SetClientData(job);
                    ownerGone = !withOwner([&](FutureTask& task) { task.AddPendingEvent(event); });
                } catch (...) {
                    wxLogError("Call caused an uncaught exception in task!");
                }
                // Busy is cleared even after an exception, and only after the result event has
                // been queued.
                wxMutexLocker lock(state->busyMutex);
                state->busy = false;
            }
        }
        if (!ownerGone)
            ownerGone = !withOwner([&](FutureTask& task) { leave = task.IsCancelled(); });
    }

    // The final bookkeeping happens under ownerMutex before the notify, so StopAndWait's predicate
    // sees finished set.
    std::lock_guard<std::mutex> lock(state->ownerMutex);
    if (state->owner)
        state->owner->Cancel();
    state->running = false;
    state->finished = true;
    state->ended.notify_all();
}

void FutureTask::OnResult(wxCommandEvent& event)
{
    auto* job = static_cast<MFunctionPointer*>(event.GetClientData());
    if (!job)
        return;
    try {
        // Any int other than 1 counts as success.
        if (event.GetInt() == 1)
            job->Fail();
        else
            job->Success();
    } catch (...) {
        wxLogError("Result call caused an uncaught exception in task!");
    }
}

bool FutureTask::StopAndWait(unsigned long milliseconds)
{
    Stop();
    // With no thread and no running flag, the worker never entered Run, so there is nothing to
    // wait for.
    const bool hasWorker = GetThread() != nullptr;
    std::unique_lock<std::mutex> lock(shared->ownerMutex);
    if (!hasWorker && !shared->running)
        return true;
    return shared->ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return shared->finished; });
}

void FutureTask::SetStopTimeout(unsigned long milliseconds)
{
    stopTimeout = milliseconds;
}
