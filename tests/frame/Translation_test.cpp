// With the German catalogs loaded, captions and the looked-up box texts follow the language; log records, the
// banner and the as-written box texts do not.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"

#include "platform/Catalogs.h"

#include <wx/translation.h>

namespace frametest {
namespace {

using vucansim::ControllerState;

// Each test in this fixture runs with German catalogs installed as the process-wide translations,
// and TearDown removes them again.
class TranslationTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The object is handed to wxTranslations::Set below, which takes ownership of it.
        auto* translations = new wxTranslations;
        translations->SetLanguage(wxT("de"));
        ASSERT_TRUE(platform::Catalogs::Load(*translations).empty()) << "the German catalogs did not load";
        wxTranslations::Set(translations);
    }
    void TearDown() override
    {
        // Setting null deletes the installed German object, so later suites get untranslated text
        // again.
        wxTranslations::Set(nullptr);
        FrameTest::TearDown();
    }
};

TEST_F(TranslationTest, CaptionsAndFormatTextsAreLookedUpTheRestIsUsedAsWritten)
{
    Connect();
    ClearRecords();
    // Fault code 7 must produce exactly one box: its caption is translated, while its message and
    // the log record stay in English.
    Device([](ControllerState& s) { s.faultCode = 7; });
    Tick();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Warnung");
    EXPECT_EQ(Boxes()[0].message.rfind("The vuCAN did not detect any CAN bus data.", 0), 0u);
    EXPECT_TRUE(WasLogged("Error: Configuration fault detected: 7"));

    // The fault is cleared first and the records wiped after that, so the boxes checked next come
    // only from fault code 2.
    Device([](ControllerState& s) { s.faultCode = 0; });
    Tick();
    ClearRecords();
    Device([](ControllerState& s) { s.faultCode = 2; });
    Tick();
    ASSERT_GE(Boxes().size(), 1u);
    // Both sides are compared as UTF-8 because the German caption contains an umlaut.
    EXPECT_EQ(Boxes()[0].caption, wxString::FromUTF8("Gerätewiederherstellung").ToStdString(wxConvUTF8));
    // The English format text must be gone while its filled-in values remain, which shows the
    // format was translated before the numbers were inserted.
    EXPECT_EQ(Boxes()[0].message.find("There is an internal problem"), std::string::npos) << "looked up";
    EXPECT_NE(Boxes()[0].message.find("3 - 0.28 - 0.35 - 0.20"), std::string::npos) << "then filled in";

    // After unplugging, the banner keeps its English text.
    vucansim::Simulator::instance().unplug();
    Ticks(2);
    EXPECT_EQ(VandorFrameProbe(frame).GetStatusText(), "Device not connected. Please connect the USB cable. ");
}

} // namespace
} // namespace frametest
