#pragma once
#include "util/CZELObject.h"

#include <cstddef>
#include <vector>

namespace zelutil {

/// An owning stack of root objects; entries may be null.
class CleanupStack : public CZELObject {
public:
    /// An empty stack.
    CleanupStack() = default;
    /// Deletes every entry, bottom first.
    ~CleanupStack() override;
    CleanupStack(const CleanupStack&) = delete;
    CleanupStack& operator=(const CleanupStack&) = delete;

    /// Pushes an object (null allowed); the stack owns it from now on.
    void push(CZELObject* object);
    /// Removes the top entry without deleting it (ownership goes back to the caller); nothing on an empty stack.
    void pop();
    /// Removes all entries without deleting any.
    void popAll();
    /// Deletes every non-null entry from the bottom up, then removes them all.
    void popAndDestroyAll();
    /// Number of entries.
    size_t size() const { return objects.size(); }

private:
    std::vector<CZELObject*> objects;
};

} // namespace zelutil
