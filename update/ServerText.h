#pragma once
// Texts the update server sends for the user (errors, progress): meant as UTF-8, never lost when they are not.

#include <string>

#include <wx/string.h>

namespace update {

/// The server's text read as UTF-8; bytes that are not valid UTF-8 are read as Latin-1 instead of giving an empty
/// text, so a failure is never shown without its words.
wxString ServerText(const std::string& bytes);

} // namespace update
