#include "platform/Catalogs.h"

#include "platform/BuiltInResources.h"

#include <mutex>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace platform {

std::vector<wxString> Catalogs::SearchPaths()
{
    std::vector<wxString> paths;
    paths.push_back(wxString::FromUTF8(detail::kBuildLocaleDir));
    paths.push_back(wxString::FromUTF8(detail::kInstallLocaleDir));
    // A relocated install keeps the catalogs at the same place relative to the program.
    const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    wxFileName relative = wxFileName::DirName(exeDir + "/" + wxString::FromUTF8(detail::kRelativeLocaleDir));
    relative.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    const wxString relativePath = relative.GetPath();
    if (relativePath != paths.back())
        paths.push_back(relativePath);
    return paths;
}

void Catalogs::AddSearchPaths()
{
    // The toolkit keeps a plain list of prefixes, so adding them twice would only search them twice.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const wxString& path : SearchPaths())
            wxFileTranslationsLoader::AddCatalogLookupPathPrefix(path);
    });
}

std::vector<wxString> Catalogs::Names()
{
    return {wxString("std"), wxString("messages")};
}

std::vector<wxString> Catalogs::Load(wxLocale& locale)
{
    AddSearchPaths();
    std::vector<wxString> failed;
    for (const wxString& name : Names()) {
        if (!locale.AddCatalog(name))
            failed.push_back(name);
    }
    return failed;
}

std::vector<wxString> Catalogs::Load(wxTranslations& translations)
{
    AddSearchPaths();
    std::vector<wxString> failed;
    for (const wxString& name : Names()) {
        if (!translations.AddCatalog(name))
            failed.push_back(name);
    }
    return failed;
}

} // namespace platform
