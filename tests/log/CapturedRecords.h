#pragma once

#include "tests/support/BoxCatcher.h"
#include "tests/support/CapturingLog.h"

#include <vector>

/// The records that reached the target the toolkit creates on demand, in order.
std::vector<testsupport::LoggedRecord>& capturedRecords();

/// The message boxes captured since the last clear (text, caption, style), in order; none is really shown.
std::vector<testsupport::CaughtBox>& capturedBoxes();
