/*
 * Checks that the program's translation catalogs load and give the expected texts. The fixture
 * makes a fresh wxTranslations for one language, installs it as the global object, and passes it
 * to Catalogs::Load, which returns the names of the catalogs that failed, so an empty vector means
 * both loaded. Texts are then looked up through wxGetTranslation, format strings are filled in
 * after translation, each catalog is checked for its own texts, and the names and search paths
 * Catalogs reports are checked. TearDown removes the object so no test inherits another's
 * language.
 */
#include "platform/Catalogs.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/translation.h>

namespace {

// Installs a translations object for one language with the program's catalogs; removes it afterwards.
class CatalogsTest : public ::testing::Test {
protected:
    std::vector<wxString> useLanguage(const wxString& language)
    {
        // Allocated with new because Set takes ownership; it is not deleted here.
        auto* translations = new wxTranslations;
        // The language is set before Load, so Load looks for that language's catalogs.
        translations->SetLanguage(language);
        wxTranslations::Set(translations); // owned by the toolkit from here
        // Returns the catalogs that failed to load. For a language with none, this equals Names().
        return platform::Catalogs::Load(*translations);
    }
    // Setting null removes the installed object; wxTranslations::Set deletes the one it replaces.
    void TearDown() override { wxTranslations::Set(nullptr); }
};

// An English lookup key and its expected German text, both written in UTF-8 and decoded with
// FromUTF8 at comparison.
struct Translated {
    const char* english;
    const char* german;
};

// Texts that the program looks up, one or more from each area, with their German text.
const Translated kLookedUp[] = {
    {"QOR vuCAN Configuration Tool", "QOR vuCAN Konfigurationsprogramm"},
    {"Warning", "Warnung"},
    {"Error: ", "Fehler: "},
    {"Diagnostics", "Diagnose"},
    {"Extra settings", "Weitere Einstellungen"},
    {"Upload logs", "Protokolle senden"},
    {"Waiting for connection...", "Warte auf Verbindung..."},
    {"Device recovery", "Gerätewiederherstellung"},
    {"Detected", "Erkannt"},
    {"Upload Logs", "Protokolle senden"},
    {"The log folder could not be opened.\n\nYou will find the log files in this folder:\n%s",
     "Der Protokollordner konnte nicht geöffnet werden.\n\nSie finden die Protokolldateien in diesem Ordner:\n%s"},
    {"White channel", "Weißer Kanal"},
    {"7.5 Amps", "7,5 Ampere"},
    {"Fuse Overload!", "Sicherung überlastet!"},
    {"The connection to the vuCAN was lost. The change was not stored.",
     "Die Verbindung zum vuCAN wurde unterbrochen. Die Änderung wurde nicht gespeichert."},
    {"The change did not complete. The settings will be read again at the next connection.",
     "Die Änderung wurde nicht abgeschlossen. Die Einstellungen werden bei der nächsten Verbindung neu gelesen."},
    {"Strobe on \"Flash to pass\"", "Blitzen bei „Lichthupe“"},
    {"10A Continuous\n25A peak (20s)", "10 A Dauer\n25 A Spitze (20 s)"},
    {"California Legal && Auto-Flash", "Kalifornische Vorschrift && Auto-Blinken"},
    {"Connecting to vuCAN server...", "Verbindung zum vuCAN-Server wird hergestellt..."},
    {"Timeout while receiving data", "Zeitüberschreitung beim Empfangen von Daten"},
    {"Failed to reset fuses", "Sicherungen konnten nicht zurückgesetzt werden"},
    {"An unexpected error has occurred. The application will exit.\n\nPlease contact support.",
     "Ein unerwarteter Fehler ist aufgetreten. Das Programm wird beendet.\n\nBitte wenden Sie sich an den Support."},
};

// Texts that are only logged or shown as written: they must come out unchanged.
const char* const kAsWritten[] = {
    "Device disconnected",
    "Successfully connected to device",
    "Serial number: %s",
    "Closing log.",
    "Catalog failed to load.",
    "Device changed!",
    "New device detected, will attempt to reconnect...",
    "Low battery voltage detected. (%.1fV)",
    "Device not connected. Please connect the USB cable. ",
    "Fuse: 2 Amps",
    "Failed to open log folder!",
    "Null handle",
    "Brake light will only flash above %i km/h",
};

TEST_F(CatalogsTest, GermanCatalogsTranslateLookedUpTexts)
{
    // EXPECT rather than ASSERT here, so each lookup below still runs and reports its own text if
    // loading fails.
    EXPECT_TRUE(useLanguage("de").empty());
    for (const Translated& text : kLookedUp) {
        // Tags any failure in this iteration with the English key.
        SCOPED_TRACE(text.english);
        EXPECT_EQ(wxGetTranslation(wxString::FromUTF8(text.english)), wxString::FromUTF8(text.german));
    }
}

TEST_F(CatalogsTest, LogOnlyTextsStayAsWritten)
{
    ASSERT_TRUE(useLanguage("de").empty());
    for (const char* text : kAsWritten) {
        SCOPED_TRACE(text);
        // wxGetTranslation returns the key itself when no loaded catalog translates it, so
        // equality shows the text stays as written.
        EXPECT_EQ(wxGetTranslation(text), wxString(text));
    }
}

TEST_F(CatalogsTest, TranslatedFormatsKeepTheirPlaceholders)
{
    ASSERT_TRUE(useLanguage("de").empty());
    // The translated format must keep %d, so 28 lands at the end of the German sentence.
    EXPECT_EQ(wxString::Format(wxGetTranslation("Failed to close file: %d"), 28),
              "Datei konnte nicht geschlossen werden: 28");
    // The arguments are unsigned long to match %lu. 3 and 120 must appear in the translation's
    // order.
    EXPECT_EQ(wxString::Format(wxGetTranslation("Downloaded %lukB of %lukB..."), 3ul, 120ul),
              "3 kB von 120 kB heruntergeladen...");
    // Only a single %s is filled in, so the translation must keep exactly one placeholder where
    // the contact goes.
    EXPECT_EQ(wxString::Format(wxGetTranslation("The identity of the update server could not be verified, so "
                                                 "nothing was sent to it.<br>Please try again later, and if the "
                                                 "problem persists, contact %s."),
                               "support@example.com"),
              wxString::FromUTF8("Die Identität des Aktualisierungsservers konnte nicht bestätigt werden, daher "
                                 "wurde nichts an ihn gesendet.<br>Bitte versuchen Sie es später erneut; wenn das "
                                 "Problem bestehen bleibt, wenden Sie sich an support@example.com."));
    // The seven values fill the seven %d in order, giving 5 - 1.2 - 3.300 - 1.18 in the
    // detected-versions line.
    const wxString recovery = wxString::Format(
        wxGetTranslation("There is an internal problem with your vuCAN.\n\nWould you like to attempt recovery now?"
                         "\n\nVersions detected: %d - %d.%d - %d.%d - %d.%d"),
        5, 1, 2, 3, 300, 1, 18);
    // Only the last line is compared, with EndsWith; the translated question before it is not
    // checked here.
    EXPECT_TRUE(recovery.EndsWith("Erkannte Versionen: 5 - 1.2 - 3.300 - 1.18"));
}

TEST_F(CatalogsTest, EachCatalogHoldsItsOwnTexts)
{
    ASSERT_TRUE(useLanguage("de").empty());
    // The domain argument searches a single catalog: Warning must be in std, and Diagnostics in
    // messages.
    const wxString* caption = wxTranslations::Get()->GetTranslatedString("Warning", "std");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(*caption, "Warnung");
    const wxString* menu = wxTranslations::Get()->GetTranslatedString("Diagnostics", "messages");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(*menu, "Diagnose");
    // A null result shows Diagnostics is not in std, so each text lives in one catalog only.
    EXPECT_EQ(wxTranslations::Get()->GetTranslatedString("Diagnostics", "std"), nullptr);
}

TEST_F(CatalogsTest, LanguageWithoutCatalogsReportsBothAndKeepsEnglish)
{
    // French has no catalogs, so both names are reported as failed, in Names() order, and lookups
    // fall back to the English key.
    const std::vector<wxString> failed = useLanguage("fr");
    EXPECT_EQ(failed, platform::Catalogs::Names());
    EXPECT_EQ(wxGetTranslation("Diagnostics"), "Diagnostics");
}

TEST_F(CatalogsTest, EnglishFindsBothCatalogsAndShowsTextsAsWritten)
{
    // Each English variant must load both catalogs without failure, and the texts still come out
    // as the English keys.
    for (const char* language : {"en", "en_GB", "en_US", "en_AU"}) {
        SCOPED_TRACE(language);
        EXPECT_TRUE(useLanguage(language).empty());
        EXPECT_EQ(wxGetTranslation("Diagnostics"), "Diagnostics");
        EXPECT_EQ(wxGetTranslation("Warning"), "Warning");
    }
}

TEST_F(CatalogsTest, NamesAreStdThenMessages)
{
    // The order is std first, then messages.
    EXPECT_EQ(platform::Catalogs::Names(), (std::vector<wxString>{"std", "messages"}));
}

TEST_F(CatalogsTest, BuildTreeIsSearchedFirstThenInstallPrefix)
{
    // The build tree comes first and must hold the German .mo file of each catalog. The second
    // entry must be an absolute install path, and so must the last.
    const std::vector<wxString> paths = platform::Catalogs::SearchPaths();
    ASSERT_GE(paths.size(), 2u);
    for (const wxString& domain : platform::Catalogs::Names()) {
        SCOPED_TRACE(domain);
        EXPECT_TRUE(wxFileName::FileExists(paths[0] + "/de/LC_MESSAGES/" + domain + ".mo"));
    }
    EXPECT_TRUE(paths[1].EndsWith("/share/vucan-config/locale"));
    EXPECT_TRUE(wxFileName(paths[1]).IsAbsolute());
    EXPECT_TRUE(wxFileName(paths.back()).IsAbsolute());
}

} // namespace
