/*
 * Stores a task's progress and control fields behind one recursive mutex shared by every task,
 * each accessor locking it for a single read or write so a worker thread and the thread watching
 * it see whole values. Being recursive, the lock can be taken again by a thread that already holds
 * it.
 */
#include "util/CTask.h"

#include <mutex>

namespace {

// One lock for the fields of every task, held only for a single read or write.
std::recursive_mutex& taskLock()
{
    // A function-local static is built on the first call, and C++ runs that construction once even
    // when threads race to it.
    static std::recursive_mutex lock;
    return lock;
}

// Made at start-up so that the lock exists before any thread runs.
const bool taskLockReady = (taskLock(), true);

} // namespace

CTask::CTask() = default;

CTask::~CTask() = default;

void CTask::setRange(int newRange)
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    range = newRange;
}

void CTask::setValue(int newValue)
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    value = newValue;
}

void CTask::setPulse(bool newPulse)
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    pulse = newPulse;
}

void CTask::setMessage(const wxString& text)
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    // A deep copy: wxString may share its buffer, and the copy crosses threads.
    progressMessage = wxString(text.wc_str());
}

void CTask::Cancel()
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    cancelled = true;
}

void CTask::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    stopped = true;
}

int CTask::GetValue() const
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    return value;
}

int CTask::GetRange() const
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    return range;
}

bool CTask::IsCancelled() const
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    return cancelled;
}

bool CTask::IsStopped() const
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    return stopped;
}

bool CTask::GetPulse() const
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    return pulse;
}

wxString CTask::GetMessage() const
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    // Built from the wide text while the lock is held, so the returned string owns its own copy.
    return wxString(progressMessage.wc_str());
}

void CTask::SetFlag(bool newFlag)
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    flag = newFlag;
}

bool CTask::GetFlag() const
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    return flag;
}

TaskThread* CTask::GetThread() const
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    return thread;
}

void CTask::SetThread(TaskThread* taskThread)
{
    std::lock_guard<std::recursive_mutex> lock(taskLock());
    thread = taskThread;
}
