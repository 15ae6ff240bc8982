/*
 * Checks FutureTask, the worker thread that runs it, and the message queue beneath them. A test
 * posts Job objects. The worker runs Call and PreSuccess or PreFail on its own thread, then the
 * GUI thread runs Success or Fail once events are pumped. Journal records each callback with the
 * thread it ran on, and Gate holds a job inside Call so that posting, stopping and destruction can
 * be tested while the runner is busy. The fixture owns the runner and any joinable worker and
 * joins them in TearDown, so no test leaves a thread behind.
 */
#include "tests/util/UtilTestSupport.h"
#include "util/CMessageQueue.h"
#include "util/FutureTask.h"
#include "util/TaskThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>
#include <wx/thread.h>

namespace {

// Blocks a job inside Call until the test opens it.
class Gate {
public:
    // Sets the flag under the lock before notifying, so a pass that starts after open returns at
    // once.
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        changed.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Marks entry before blocking, so the test can tell that the job has reached Call and the
        // runner is busy.
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return opened; });
    }
    bool wasEntered()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entered;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    bool entered = false;
};

// Callbacks of all jobs in order, each tagged with the thread it ran on.
class Journal {
public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // wxThread::IsMain tells the worker thread from the GUI thread, which makes the thread of
        // each callback part of the recorded order.
        entries.push_back(entry + (wxThread::IsMain() ? "@gui" : "@worker"));
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries.size();
    }

private:
    std::mutex mutex;
    std::vector<std::string> entries;
};

// The entries that contain `part`, in order.
std::vector<std::string> only(const std::vector<std::string>& entries, const std::string& part)
{
    std::vector<std::string> kept;
    for (const std::string& entry : entries) {
        if (entry.find(part) != std::string::npos)
            kept.push_back(entry);
    }
    return kept;
}

// Counts Job destructions across threads; SetUp resets it so one test's jobs never count in the
// next.
std::atomic<int> jobsDestroyed{0};

enum class Outcome { Succeed, Fail, Throw, ThrowInSuccess };

class Job : public MFunctionPointer {
public:
    Job(Journal& journal, std::string name, Outcome outcome = Outcome::Succeed, Gate* gate = nullptr)
        : journal(journal), name(std::move(name)), outcome(outcome), gate(gate)
    {
    }
    ~Job() override { ++jobsDestroyed; }

    // Records the call before waiting at the gate, so a stuck job still shows up in the journal.
    bool Call() override
    {
        journal.add(name + ".Call");
        if (gate)
            gate->pass();
        if (outcome == Outcome::Throw)
            throw std::runtime_error("job failed hard");
        // Fail returns false so the runner takes the failure path; Throw has already left by
        // exception, and the other outcomes return true.
        return outcome != Outcome::Fail;
    }
    void PreSuccess() override { journal.add(name + ".PreSuccess"); }
    void PreFail() override { journal.add(name + ".PreFail"); }
    void Success() override
    {
        journal.add(name + ".Success");
        // Throws a plain int rather than a std::exception, so the runner's handler for result
        // callbacks must catch any type.
        if (outcome == Outcome::ThrowInSuccess)
            throw 42;
    }
    void Fail() override { journal.add(name + ".Fail"); }

private:
    Journal& journal;
    std::string name;
    Outcome outcome;
    Gate* gate;
};

// A FutureTask with a joinable worker that the fixture joins, so no test leaves a thread behind.
class FutureTaskTest : public ::testing::Test {
protected:
    void SetUp() override { jobsDestroyed = 0; }

    // Stops and joins a worker the test left running before deleting the runner. Tests that join
    // the worker themselves set it to null, and task may be null after a test deleted it.
    void TearDown() override
    {
        if (worker) {
            task->StopAndWait(10000);
            worker->Wait();
            delete worker;
        }
        delete task;
        utiltest::pumpUntil([] { return true; });
    }

    void startWorker()
    {
        // Joinable, so TearDown or the test must Wait on it and then delete it.
        worker = new TaskThread(task, wxTHREAD_JOINABLE);
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker->Create());
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker->Run());
    }

    // Pumps events until the journal holds `entries` records.
    bool waitFor(size_t entries)
    {
        // Each job leaves a fixed number of entries, so a count is enough to know when the
        // callbacks of the posted jobs have arrived.
        return utiltest::pumpUntil([&] { return journal.count() >= entries; });
    }

    // Created before any worker, so jobs can be posted before a thread exists.
    FutureTask* task = new FutureTask;
    TaskThread* worker = nullptr;
    Journal journal;
};

} // namespace

TEST_F(FutureTaskTest, SuccessfulJobRunsWorkerSideThenGuiSide)
{
    startWorker();
    Job job(journal, "a");
    ASSERT_TRUE(task->Post(&job, false));
    ASSERT_TRUE(waitFor(3));
    utiltest::pumpUntil([] { return true; });
    EXPECT_EQ((std::vector<std::string>{"a.Call@worker", "a.PreSuccess@worker", "a.Success@gui"}), journal.all());
    EXPECT_FALSE(task->IsBusy());
}

TEST_F(FutureTaskTest, FailedJobRunsPreFailThenFail)
{
    startWorker();
    Job job(journal, "a", Outcome::Fail);
    ASSERT_TRUE(task->Post(&job, false));
    ASSERT_TRUE(waitFor(3));
    utiltest::pumpUntil([] { return true; });
    EXPECT_EQ((std::vector<std::string>{"a.Call@worker", "a.PreFail@worker", "a.Fail@gui"}), journal.all());
}

TEST_F(FutureTaskTest, ThrowingCallIsLoggedGetsNoCallbackAndWorkerGoesOn)
{
    startWorker();
    Job bad(journal, "bad", Outcome::Throw);
    Job good(journal, "good");
    // Forced posts, so good is queued while bad is still pending or running.
    ASSERT_TRUE(task->Post(&bad, true));
    ASSERT_TRUE(task->Post(&good, true));
    // 4 entries: the one Call of bad, plus the three callbacks of good.
    ASSERT_TRUE(waitFor(4));
    utiltest::pumpUntil([] { return true; });
    EXPECT_EQ((std::vector<std::string>{"bad.Call@worker", "good.Call@worker", "good.PreSuccess@worker",
                                        "good.Success@gui"}),
              journal.all());
    EXPECT_TRUE(utiltest::logged(wxLOG_Error, "Call caused an uncaught exception in task!"));
    EXPECT_FALSE(task->IsBusy());
}

TEST_F(FutureTaskTest, ThrowingResultCallbackIsLogged)
{
    startWorker();
    Job job(journal, "a", Outcome::ThrowInSuccess);
    ASSERT_TRUE(task->Post(&job, false));
    ASSERT_TRUE(waitFor(3));
    EXPECT_TRUE(utiltest::logged(wxLOG_Error, "Result call caused an uncaught exception in task!"));
}

TEST_F(FutureTaskTest, UnforcedPostIsRefusedWhileBusyOrWhileAJobWaits)
{
    Gate gate;
    Job first(journal, "first", Outcome::Succeed, &gate);
    Job second(journal, "second");
    Job third(journal, "third");
    Job refused(journal, "refused");
    startWorker();
    ASSERT_TRUE(task->Post(&first, false));
    ASSERT_TRUE(utiltest::pumpUntil([&] { return gate.wasEntered(); }));
    EXPECT_TRUE(task->IsBusy());
    // Refused only because first is still running: no job waits in the queue yet.
    EXPECT_FALSE(task->Post(&refused, false)); // busy
    EXPECT_TRUE(task->Post(&second, true));
    EXPECT_TRUE(task->Post(&third, true));
    EXPECT_FALSE(task->Post(&refused, false)); // busy, and jobs wait
    gate.open();
    // 9 entries: Call, PreSuccess and Success for each of the three accepted jobs.
    ASSERT_TRUE(waitFor(9));
    utiltest::pumpUntil([] { return true; });
    EXPECT_TRUE(only(journal.all(), "refused").empty());
    EXPECT_EQ((std::vector<std::string>{"first.Call@worker", "second.Call@worker", "third.Call@worker"}),
              only(journal.all(), ".Call"));
    EXPECT_EQ((std::vector<std::string>{"first.Success@gui", "second.Success@gui", "third.Success@gui"}),
              only(journal.all(), "@gui"));
}

TEST_F(FutureTaskTest, UnforcedPostNeedsAnEmptyQueue)
{
    // No worker yet: nothing is busy, so only the queue decides.
    Job a(journal, "a");
    Job b(journal, "b");
    Job c(journal, "c");
    EXPECT_TRUE(task->Post(&a, false));
    // Refused because a waiting to be run is still in the queue, even though no worker is running.
    EXPECT_FALSE(task->Post(&b, false));
    EXPECT_TRUE(task->HasPending());
    EXPECT_TRUE(task->Post(&c, true));
    startWorker();
    // 6 entries: three for a and three for c; b was never queued.
    ASSERT_TRUE(waitFor(6));
    utiltest::pumpUntil([] { return true; });
    EXPECT_EQ((std::vector<std::string>{"a.Call@worker", "a.PreSuccess@worker", "c.Call@worker",
                                        "c.PreSuccess@worker"}),
              only(journal.all(), "@worker"));
    EXPECT_EQ((std::vector<std::string>{"a.Success@gui", "c.Success@gui"}), only(journal.all(), "@gui"));
}

TEST_F(FutureTaskTest, StopWhileAJobRunsFinishesItAndDropsTheQueue)
{
    Gate gate;
    Job running(journal, "running", Outcome::Succeed, &gate);
    Job dropped1(journal, "dropped1");
    Job dropped2(journal, "dropped2");
    startWorker();
    ASSERT_TRUE(task->Post(&running, false));
    ASSERT_TRUE(utiltest::pumpUntil([&] { return gate.wasEntered(); }));
    ASSERT_TRUE(task->Post(&dropped1, true));
    ASSERT_TRUE(task->Post(&dropped2, true));
    // Called while running sits at the gate, so the stop takes effect with dropped1 and dropped2
    // still queued.
    task->Stop();
    gate.open();
    worker->Wait();
    delete worker;
    worker = nullptr;
    utiltest::pumpUntil([&] { return journal.count() >= 3; });
    // The running job completes all three callbacks, including the GUI one, while neither queued
    // job gets a Call.
    EXPECT_EQ((std::vector<std::string>{"running.Call@worker", "running.PreSuccess@worker", "running.Success@gui"}),
              journal.all());
    EXPECT_TRUE(task->IsStopped());
    EXPECT_TRUE(task->IsCancelled());
}

TEST_F(FutureTaskTest, StopWakesAWaitingWorker)
{
    startWorker();
    ASSERT_TRUE(task->StopAndWait(10000));
    worker->Wait();
    delete worker;
    worker = nullptr;
    EXPECT_TRUE(task->IsCancelled());
    // A finished runner stays cancelled: another worker returns at once.
    Job late(journal, "late");
    // The result of this post is not checked; the test asserts only that no job runs.
    task->Post(&late, true);
    startWorker();
    // The new worker finds the runner cancelled and returns without taking a job, so this join
    // does not block.
    worker->Wait();
    delete worker;
    worker = nullptr;
    EXPECT_EQ(0u, journal.count());
}

TEST_F(FutureTaskTest, CancelEndsTheWorkerAfterTheCurrentJob)
{
    Gate gate;
    Job current(journal, "current", Outcome::Succeed, &gate);
    Job next(journal, "next");
    startWorker();
    ASSERT_TRUE(task->Post(&current, false));
    ASSERT_TRUE(utiltest::pumpUntil([&] { return gate.wasEntered(); }));
    task->Cancel();
    // Posted after the cancel, so next waits in the queue when the current job finishes, and it
    // never runs.
    ASSERT_TRUE(task->Post(&next, true));
    gate.open();
    worker->Wait();
    delete worker;
    worker = nullptr;
    utiltest::pumpUntil([&] { return journal.count() >= 3; });
    EXPECT_EQ((std::vector<std::string>{"current.Call@worker", "current.PreSuccess@worker", "current.Success@gui"}),
              journal.all());
}

TEST_F(FutureTaskTest, PostedJobsStayOwnedByThePoster)
{
    std::vector<std::unique_ptr<Job>> jobs;
    jobs.push_back(std::make_unique<Job>(journal, "ok"));
    jobs.push_back(std::make_unique<Job>(journal, "fails", Outcome::Fail));
    jobs.push_back(std::make_unique<Job>(journal, "throws", Outcome::Throw));
    jobs.push_back(std::make_unique<Job>(journal, "throwsLater", Outcome::ThrowInSuccess));
    startWorker();
    for (const auto& job : jobs)
        ASSERT_TRUE(task->Post(job.get(), true));
    // 10 entries: 3 each for ok, fails and throwsLater, and the one Call of throws.
    ASSERT_TRUE(waitFor(10));
    ASSERT_TRUE(task->StopAndWait(10000));
    utiltest::pumpUntil([] { return true; });
    // Zero here shows the runner deletes no job on any path: success, failure, a throw in Call or
    // a throw in Success.
    EXPECT_EQ(0, jobsDestroyed.load());
    EXPECT_TRUE(utiltest::logged(wxLOG_Error, "Call caused an uncaught exception in task!"));
}

TEST_F(FutureTaskTest, ResultEventWithoutJobIsIgnored)
{
    // A result event with an id the runner handles, but no job behind it; both direct and queued
    // delivery must be ignored.
    wxCommandEvent event(wxEVT_BUTTON, FutureTask::ResultEventId);
    event.SetInt(1);
    task->ProcessEvent(event);
    task->AddPendingEvent(event);
    utiltest::pumpUntil([] { return true; });
    EXPECT_EQ(0u, journal.count());
}

TEST_F(FutureTaskTest, OtherHandlersCanBeBoundOnTheRunner)
{
    int seen = 0;
    // Binds a handler for another id, to show the runner passes on events it does not handle
    // itself.
    task->Bind(wxEVT_COMMAND_MENU_SELECTED, [&](wxCommandEvent& e) { seen = e.GetInt(); }, 4711);
    wxCommandEvent event(wxEVT_COMMAND_MENU_SELECTED, 4711);
    event.SetInt(5);
    task->AddPendingEvent(event);
    utiltest::pumpUntil([&] { return seen != 0; });
    EXPECT_EQ(5, seen);
}

// The runner's owner goes away while the worker waits: the destructor ends the worker first.
TEST_F(FutureTaskTest, DestroyingTheRunnerEndsAWaitingWorker)
{
    startWorker();
    Job job(journal, "a");
    ASSERT_TRUE(task->Post(&job, false));
    ASSERT_TRUE(waitFor(3)); // the worker is back waiting for the next job
    delete task;
    task = nullptr;
    // A safety net against a hang, not a timing check: a worker left waiting fails here instead of hanging Wait.
    if (!utiltest::pumpUntil([&] { return !worker->IsAlive(); })) {
        worker = nullptr; // still blocked: never joined, never deleted
        FAIL() << "the worker still waits after its runner was destroyed";
    }
    // A worker released by the destructor ends through a normal return, with exit code 0.
    EXPECT_EQ(worker->Wait(), static_cast<wxThread::ExitCode>(0));
    delete worker;
    worker = nullptr;
}

// A job stuck in Call outlives the bounded wait: the worker must then leave without touching the dead runner.
TEST_F(FutureTaskTest, WorkerLeavesQuietlyWhenRunnerIsGoneAfterTheBound)
{
    Gate gate;
    Job stuck(journal, "stuck", Outcome::Succeed, &gate);
    startWorker();
    ASSERT_TRUE(task->Post(&stuck, false));
    ASSERT_TRUE(utiltest::pumpUntil([&] { return gate.wasEntered(); }));
    // Shortens the bounded wait in the destructor below, so that delete returns while stuck is
    // still held at the gate.
    task->SetStopTimeout(1);
    delete task;
    task = nullptr;
    // Released only after the runner is gone, so the worker finishes Call and PreSuccess with no
    // runner left for the GUI-side result.
    gate.open();
    worker->Wait();
    delete worker;
    worker = nullptr;
    utiltest::pumpUntil([] { return true; });
    // No Success entry: with the runner deleted, no result callback runs on the GUI thread.
    EXPECT_EQ((std::vector<std::string>{"stuck.Call@worker", "stuck.PreSuccess@worker"}), journal.all());
}

namespace {

// A detached worker that reports its kernel thread id and when it has deleted itself.
class ReportingThread : public TaskThread {
public:
    ReportingThread(CTask* task, std::promise<void>& gone, std::atomic<long>& tid)
        : TaskThread(task), gone(gone), tid(tid)
    {
    }
    ~ReportingThread() override { gone.set_value(); }

protected:
    ExitCode Entry() override
    {
        // Stores the kernel thread id from inside the thread, so the test can later check that the
        // thread has left /proc.
        tid = static_cast<long>(syscall(SYS_gettid));
        return TaskThread::Entry();
    }

private:
    std::promise<void>& gone;
    std::atomic<long>& tid;
};

// The toolkit still runs its thread-exit code after the object is deleted: the thread has ended only when the
// kernel no longer lists it.
bool threadEnded(long tid)
{
    return !std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}

} // namespace

TEST_F(FutureTaskTest, DetachedWorkerAsTheApplicationStartsIt)
{
    std::promise<void> gone;
    std::atomic<long> tid{0};
    auto* detached = new ReportingThread(task, gone, tid); // deletes itself when Run returns
    // Constructing the thread already registers it with the runner, before Create or Run.
    EXPECT_EQ(detached, task->GetThread());
    ASSERT_EQ(wxTHREAD_NO_ERROR, detached->Create());
    ASSERT_EQ(wxTHREAD_NO_ERROR, detached->Run());
    Job job(journal, "a");
    // A forced post, since the thread may already be waiting for work.
    ASSERT_TRUE(task->Post(&job, true));
    ASSERT_TRUE(waitFor(3));
    EXPECT_TRUE(task->StopAndWait(10000));
    // A safety net against a hang, not a timing check.
    EXPECT_EQ(std::future_status::ready, gone.get_future().wait_for(std::chrono::seconds(20)));
    ASSERT_NE(tid.load(), 0);
    EXPECT_TRUE(utiltest::pumpUntil([&] { return threadEnded(tid.load()); }));
}

TEST(CTaskTest, ProgressFieldsStartAtDefaultsAndStoreValues)
{
    FutureTask task;
    // A fresh runner reports value 0 out of range 100, with no pulse, flag, message or thread.
    EXPECT_EQ(0, task.GetValue());
    EXPECT_EQ(100, task.GetRange());
    EXPECT_FALSE(task.GetPulse());
    EXPECT_FALSE(task.GetFlag());
    EXPECT_FALSE(task.IsCancelled());
    EXPECT_FALSE(task.IsStopped());
    EXPECT_TRUE(task.GetMessage().empty());
    EXPECT_EQ(nullptr, task.GetThread());
    // The setters are reached through the MProgressNotifier interface; the getters are read back
    // through the runner.
    MProgressNotifier& notifier = task;
    notifier.setRange(2048);
    notifier.setValue(1024);
    notifier.setPulse(true);
    notifier.setMessage(wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"));
    task.SetFlag(true);
    EXPECT_EQ(2048, task.GetRange());
    EXPECT_EQ(1024, task.GetValue());
    EXPECT_TRUE(task.GetPulse());
    EXPECT_TRUE(task.GetFlag());
    EXPECT_EQ(wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"), task.GetMessage());
}

TEST(CMessageQueueTest, ResultsOrderAndNullMessages)
{
    CMessageQueue<MFunctionPointer*> queue;
    MFunctionPointer* const none = nullptr;
    // A pointer value used only for comparison; the queue stores it and hands it back.
    auto* marker = reinterpret_cast<MFunctionPointer*>(0x1000);
    EXPECT_EQ(0, queue.PostIfEmpty(marker));
    // 3 while a message is pending; the null message is not queued.
    EXPECT_EQ(3, queue.PostIfEmpty(none));
    // A null message is queued like any other and is received as null below.
    EXPECT_EQ(0, queue.Post(none));
    MFunctionPointer* received = none;
    EXPECT_EQ(0, queue.Receive(received));
    EXPECT_EQ(marker, received);
    received = marker;
    EXPECT_EQ(0, queue.Receive(received));
    EXPECT_EQ(nullptr, received);
    EXPECT_FALSE(queue.HasPending());
    EXPECT_EQ(0, queue.Post(marker));
    EXPECT_EQ(0, queue.Clear());
    EXPECT_FALSE(queue.HasPending());
    EXPECT_EQ(0, queue.PostIfEmpty(marker));
}

namespace {

// Holds the queue's own lock on the test thread, so that the queue's next lock attempt fails (the toolkit's
// default mutex reports a deadlock instead of blocking).
class HeldQueue : public CMessageQueue<MFunctionPointer*> {
public:
    // Locks the protected mutex that the queue uses internally; true means the test thread now
    // holds it.
    bool hold() { return mutex.Lock() == wxMUTEX_NO_ERROR; }
    void release() { mutex.Unlock(); }
};

} // namespace

TEST(CMessageQueueTest, FailedLockLeavesTheQueueAlone)
{
    HeldQueue queue;
    auto* marker = reinterpret_cast<MFunctionPointer*>(0x2000);
    ASSERT_EQ(0, queue.Post(marker));
    ASSERT_TRUE(queue.hold());
    // Each operation returns 2 while the lock cannot be taken, and changes nothing.
    EXPECT_EQ(2, queue.Clear());
    EXPECT_EQ(2, queue.Post(marker));
    EXPECT_EQ(2, queue.PostIfEmpty(marker));
    MFunctionPointer* received = nullptr;
    EXPECT_EQ(2, queue.Receive(received));
    // The message posted before the hold is still there, so the failed Clear and Receive left the
    // queue untouched.
    EXPECT_TRUE(queue.HasPending());
    queue.release();
    // After the release, the single queued marker comes out; the failed Post and PostIfEmpty added
    // nothing.
    EXPECT_EQ(0, queue.Receive(received));
    EXPECT_EQ(marker, received);
    EXPECT_FALSE(queue.HasPending());
}
