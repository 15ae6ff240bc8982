#pragma once
#include "util/CZELObject.h"

/// A job for the task runner; stays owned by whoever posted it.
class MFunctionPointer : public zelutil::CZELObject {
public:
    /// The work, on the worker thread; true means success.
    virtual bool Call() = 0;
    /// On the GUI thread after a successful Call.
    virtual void Success() {}
    /// On the worker thread right after a successful Call.
    virtual void PreSuccess() {}
    /// On the GUI thread after a failed Call.
    virtual void Fail() {}
    /// On the worker thread right after a failed Call.
    virtual void PreFail() {}
};
