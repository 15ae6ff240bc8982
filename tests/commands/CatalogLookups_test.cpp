// The polling commands must not look their failure texts up in the message catalog while the replies are good:
// the main window sends them five times a second. Lookups are counted by taking the toolkit's catalog function's
// place in this program and handing every call on to the toolkit.
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/MemoryCatalog.h"

#include <dlfcn.h>
#include <functional>
#include <ostream>
#include <wx/translation.h>

namespace {

int lookups = 0;

} // namespace

const wxString* wxTranslations::GetTranslatedString(const wxString& origString, const wxString& domain,
                                                    const wxString& context) const
{
    using Real = const wxString* (*)(const wxTranslations*, const wxString&, const wxString&, const wxString&);
    static const Real real =
        reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZNK14wxTranslations19GetTranslatedStringERK8wxStringS2_S2_"));
    ++lookups;
    return real(this, origString, domain, context);
}

namespace cmdtest {
namespace {

struct Operation {
    const char* name;
    std::function<void(qorcode::vuCANInterface&)> call;
};

void PrintTo(const Operation& operation, std::ostream* out)
{
    *out << operation.name;
}

class CatalogLookupsTest : public CommandTest, public ::testing::WithParamInterface<Operation> {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_TRUE(testsupport::useGermanCatalog({{"Failed to get fuse state", "DE:Failed to get fuse state"}}));
        lookups = 0;
    }
    void TearDown() override
    {
        wxTranslations::Set(nullptr);
        CommandTest::TearDown();
    }
};

TEST_P(CatalogLookupsTest, GoodReplyLooksNothingUp)
{
    GetParam().call(link);
    EXPECT_EQ(lookups, 0);
}

const Operation kOperations[] = {
    {"SerialNumber", [](qorcode::vuCANInterface& l) { l.getSerialNumber(); }},
    {"AdcInput", [](qorcode::vuCANInterface& l) { l.getADCInputValue(4); }},
    {"FuseState", [](qorcode::vuCANInterface& l) { uint8_t s; l.getFuseState(2, s); }},
    {"FuseAverage", [](qorcode::vuCANInterface& l) { uint32_t v; l.getFuseAverageCurrent(1, v); }},
    {"Temperature", [](qorcode::vuCANInterface& l) { int16_t t; l.getTemperature(t); }},
    {"ConfigurationFault", [](qorcode::vuCANInterface& l) { l.checkConfigurationFault(); }},
    {"ResetFuses", [](qorcode::vuCANInterface& l) { l.resetFuses(0); }},
};

INSTANTIATE_TEST_SUITE_P(Polling, CatalogLookupsTest, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return info.param.name; });

// Shows that the count sees the lookups at all: a bad reply still gets its looked-up text.
TEST_F(CommandTest, BadReplyLooksItsTextUp)
{
    ASSERT_TRUE(testsupport::useGermanCatalog({{"Failed to get fuse state", "DE:Failed to get fuse state"}}));
    lookups = 0;
    controller().inject(vucansim::CommandInjection::wrongCode(0xA5, 0xA6));
    uint8_t state = 0;

    linkFailure([&] { link.getFuseState(0, state); });

    EXPECT_GT(lookups, 0);
    bool translated = false;
    for (const std::string& text : log.texts())
        translated = translated || text.rfind("DE:Failed to get fuse state", 0) == 0;
    EXPECT_TRUE(translated);
    wxTranslations::Set(nullptr);
}

} // namespace
} // namespace cmdtest
