/*
 * Out-of-line virtual destructor and default class name for the root class.
 */
#include "util/CZELObject.h"

namespace zelutil {

CZELObject::~CZELObject() = default;

const char* CZELObject::getClassName() const
{
    return "CZELObject";
}

} // namespace zelutil
