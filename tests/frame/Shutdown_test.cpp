// The application's clean-up lets the worker finish before the HTTP client and the job queue go.
#include "tests/frame/FrameFixture.h"

#include "util/TaskThread.h"

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <thread>
#include <unistd.h>

namespace frametest {
namespace {

std::atomic<bool> jobStarted{false};
std::atomic<bool> jobFinished{false};

/// A job that is still running when the program shuts down.
class SlowJob : public MFunctionPointer {
public:
    bool Call() override
    {
        jobStarted = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        jobFinished = true;
        return true;
    }
};

void ShutDownDuringAJob()
{
    SlowJob job;
    auto* worker = new TaskThread(&app().GetJobQueue(), wxTHREAD_DETACHED);
    worker->Create();
    worker->Run();
    app().GetJobQueue().Post(&job, true);
    while (!jobStarted)
        std::this_thread::yield();
    app().CleanUp();
    _exit(jobFinished ? 0 : 1);
}

TEST(ShutdownTest, WorkerFinishesItsJobBeforeTheCleanUpGoesOn)
{
    // In a process of its own: the clean-up ends the toolkit session.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(ShutDownDuringAJob(), ::testing::ExitedWithCode(0), "");
}

/// Threads of this process, as the system counts them.
int ThreadCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
    }
    return count;
}

void ShutDownWithTheApplicationsWorker()
{
    jobStarted = false;
    jobFinished = false;
    SlowJob job;
    const int threadsBefore = ThreadCount();
    app().StartWorker();
    app().GetJobQueue().Post(&job, true);
    while (!jobStarted)
        std::this_thread::yield();
    app().CleanUp();
    // The worker thread has ended for good, not only left its loop: the process exit cannot overtake it.
    _exit(jobFinished && !app().HasWorker() && ThreadCount() == threadsBefore ? 0 : 1);
}

TEST(ShutdownTest, CleanUpGoesOnOnlyOnceTheWorkerThreadHasEnded)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(ShutDownWithTheApplicationsWorker(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace frametest
