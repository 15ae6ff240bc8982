#include "util/TaskThread.h"

TaskThread::TaskThread(CTask* task, wxThreadKind kind) : wxThread(kind), task(task)
{
    if (task)
        task->SetThread(this);
}

TaskThread::~TaskThread() = default;

wxThread::ExitCode TaskThread::Entry()
{
    // The task may be gone once Run returns: touch nothing of it afterwards.
    if (task)
        task->Run();
    return 0;
}
