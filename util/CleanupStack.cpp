/*
 * Keeps owned object pointers in a vector; pop and popAll release them without deleting, while
 * popAndDestroyAll and the destructor delete them.
 */
#include "util/CleanupStack.h"

namespace zelutil {

CleanupStack::~CleanupStack()
{
    popAndDestroyAll();
}

void CleanupStack::push(CZELObject* object)
{
    objects.push_back(object);
}

void CleanupStack::pop()
{
    if (!objects.empty())
        objects.pop_back();
}

void CleanupStack::popAll()
{
    objects.clear();
}

void CleanupStack::popAndDestroyAll()
{
    for (CZELObject* object : objects)
        delete object;
    objects.clear();
}

} // namespace zelutil
