/*
 * Returning no target leaves the toolkit without a log target of its own.
 */
#include "app/CAppTraits.h"

wxLog* CAppTraits::CreateLogTarget()
{
    return nullptr;
}
