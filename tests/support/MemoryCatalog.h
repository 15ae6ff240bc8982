#pragma once
// Message catalogs made in memory, so that tests can tell looked-up texts from texts used as written.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <wx/arrstr.h>
#include <wx/translation.h>

namespace testsupport {

/// Entries of a message catalog: each original text with its translation, both UTF-8.
using CatalogEntries = std::vector<std::pair<std::string, std::string>>;

/// A compiled message catalog (.mo layout, little-endian, no hash table) holding the UTF-8 header entry and then
/// the given entries, written out field by field.
inline std::vector<char> compileCatalog(CatalogEntries entries)
{
    entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    const uint32_t n = static_cast<uint32_t>(entries.size());
    const uint32_t originals = 28;
    const uint32_t translations = originals + 8 * n;
    const uint32_t at = translations + 8 * n;
    std::vector<uint32_t> words{0x950412de, 0, n, originals, translations, 0, at};
    std::string strings;
    for (int side = 0; side < 2; ++side) {
        for (const auto& e : entries) {
            const std::string& text = side == 0 ? e.first : e.second;
            words.push_back(static_cast<uint32_t>(text.size()));
            words.push_back(at + static_cast<uint32_t>(strings.size()));
            strings += text;
            strings += '\0';
        }
    }
    std::vector<char> out(words.size() * 4);
    std::memcpy(out.data(), words.data(), out.size());
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

/// Hands the toolkit one compiled catalog from memory, for German only.
class MemoryCatalog : public wxTranslationsLoader {
public:
    /// Keeps the compiled catalog.
    explicit MemoryCatalog(std::vector<char> data) : data_(std::move(data)) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        if (lang != "de")
            return nullptr;
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(data_.data(), data_.size()), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString langs;
        langs.push_back("de");
        return langs;
    }

private:
    std::vector<char> data_;
};

/// Makes German with a "messages" catalog of these entries the toolkit's translations (until wxTranslations::Set
/// is called again); false when the toolkit does not take the catalog.
inline bool useGermanCatalog(const CatalogEntries& entries)
{
    auto* translations = new wxTranslations;
    translations->SetLoader(new MemoryCatalog(compileCatalog(entries)));
    translations->SetLanguage("de");
    wxTranslations::Set(translations);
    return translations->AddCatalog("messages");
}

} // namespace testsupport
