#pragma once
// Records as support's terminal may show them.

#include <string>

/// The text with every control character but the tab written out visibly: C0 controls and DEL as "\xHH", C1
/// controls as "\u00HH". A record (anyone can write a valid log) then cannot retitle or clear the terminal, move
/// its cursor or forge lines. The text is valid UTF-8, as the decoder's records are.
std::string visibleText(const std::string& text);
