#pragma once

namespace zelutil {

/// Root of the library's classes: owned and deleted through a root pointer, reports a class name.
class CZELObject {
public:
    /// Nothing to set up.
    CZELObject() = default;
    /// Virtual so that any derived object can be deleted through a root pointer.
    virtual ~CZELObject();
    /// The class name, "CZELObject" unless a subclass overrides it.
    virtual const char* getClassName() const;
};

} // namespace zelutil
