#pragma once
// Records and file names as support's terminal may show them.

#include <string>

/// The text with every control character but the tab written out visibly: C0 controls and DEL as "\xHH", C1
/// controls as "\u00HH", and bytes that are not well-formed UTF-8 (a file name may hold any) as "\xHH". A record
/// (anyone can write a valid log) or a file's name then cannot retitle or clear the terminal, move its cursor or
/// forge lines. The result is valid UTF-8.
std::string visibleText(const std::string& text);
