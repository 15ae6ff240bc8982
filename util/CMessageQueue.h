#pragma once

#include <deque>
#include <wx/thread.h>

/// A blocking first-in first-out queue of messages (null pointers included) for one or more waiting threads.
template <typename T>
class CMessageQueue {
public:
    /// Results of the queue operations.
    enum Result {
        Ok = 0,        ///< done
        LockError = 2, ///< the mutex or the condition failed
        NotEmpty = 3   ///< PostIfEmpty found the queue not empty
    };

    /// An empty queue.
    CMessageQueue() : condition(mutex) {}
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    /// Appends a message and wakes one waiter.
    int Post(const T& message)
    {
        wxMutexLocker lock(mutex);
        if (!lock.IsOk())
            return LockError;
        messages.push_back(message);
        condition.Signal();
        return Ok;
    }

    /// Appends a message only when the queue is empty.
    int PostIfEmpty(const T& message)
    {
        wxMutexLocker lock(mutex);
        if (!lock.IsOk())
            return LockError;
        if (!messages.empty())
            return NotEmpty;
        messages.push_back(message);
        condition.Signal();
        return Ok;
    }

    /// Drops every queued message without deleting anything.
    int Clear()
    {
        if (!condition.IsOk())
            return LockError;
        wxMutexLocker lock(mutex);
        if (!lock.IsOk())
            return LockError;
        messages.clear();
        return Ok;
    }

    /// Waits until a message is queued and removes the first one.
    int Receive(T& message)
    {
        if (!condition.IsOk())
            return LockError;
        wxMutexLocker lock(mutex);
        if (!lock.IsOk())
            return LockError;
        while (messages.empty()) {
            if (condition.Wait() != wxCOND_NO_ERROR)
                return LockError;
        }
        message = messages.front();
        messages.pop_front();
        return Ok;
    }

    /// Whether at least one message waits; true also when the queue cannot be inspected.
    bool HasPending()
    {
        if (!condition.IsOk())
            return true;
        wxMutexLocker lock(mutex);
        if (!lock.IsOk())
            return true;
        return !messages.empty();
    }

protected:
    wxMutex mutex;
    wxCondition condition;
    std::deque<T> messages;
};
