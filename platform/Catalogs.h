#pragma once
#include <vector>
#include <wx/intl.h>
#include <wx/string.h>
#include <wx/translation.h>

namespace platform {

/// The program's message catalogs "std" and "messages" and the folders they are found in.
class Catalogs {
public:
    /// Registers the catalog folders with the toolkit's file loader: the build tree first, then the install
    /// prefix, then the folder next to the installed program. Only the first call has an effect.
    static void AddSearchPaths();
    /// The folders that AddSearchPaths registers, in search order.
    static std::vector<wxString> SearchPaths();
    /// The catalog names, in the order they are added: "std", then "messages".
    static std::vector<wxString> Names();
    /// Registers the folders and adds both catalogs to the locale; returns the names that failed to load.
    static std::vector<wxString> Load(wxLocale& locale);
    /// The same for a translations object (usable without a process locale).
    static std::vector<wxString> Load(wxTranslations& translations);
};

} // namespace platform
