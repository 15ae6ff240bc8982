/*
 * Checks the link's value types: deep copying and checked indexes of Command and Response, and the
 * text and code that CLinkException builds for each kind. The narrow and wide detail forms must
 * give the same UTF-8 text. A kind's fixed text goes through the message catalog, while a free
 * text is kept as given. Catalogs set here are removed at the end, so other tests see untranslated
 * texts.
 */
#include "link/CLinkException.h"
#include "link/Command.h"
#include "link/Response.h"
#include "tests/support/Failures.h"
#include "tests/support/MemoryCatalog.h"
#include "util/IOException.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/arrstr.h>
#include <wx/translation.h>

using qorcode::CLinkException;
using qorcode::Command;
using qorcode::Response;

namespace {

TEST(Command, CopiesCodeTypeAndPayloadDeeply)
{
    // A null payload with length 0 gives an empty payload.
    const Command empty(0x02, nullptr, 0, 'S');
    EXPECT_EQ(empty.code, 0x02);
    EXPECT_EQ(empty.type, 'S');
    EXPECT_EQ(empty.payload.getLength(), 0u);
    const Command emptyCopy(empty);
    EXPECT_EQ(emptyCopy.code, 0x02);
    EXPECT_EQ(emptyCopy.type, 'S');
    EXPECT_TRUE(emptyCopy.payload.equals(empty.payload));

    const unsigned char bytes[] = {1, 2, 3};
    Command original(0xAD, bytes, 3, 'T');
    Command copy(original);
    // Changing the copy's first byte leaves the original's at 1, so the copy owns its own bytes.
    copy.payload.at(0) = 9;
    EXPECT_EQ(original.payload.at(0), 1);

    Command assigned(0, nullptr, 0, 'S');
    assigned = original;
    EXPECT_EQ(assigned.code, 0xAD);
    EXPECT_EQ(assigned.type, 'T');
    EXPECT_TRUE(assigned.payload.equals(original.payload));

    // Null data with a nonzero length still gives an empty payload with a null data pointer, not
    // five unset bytes.
    assigned.setPayload(nullptr, 5);
    EXPECT_EQ(assigned.payload.getLength(), 0u);
    EXPECT_EQ(assigned.payload.getData(), nullptr);
    // Taking bytes+1 with length 2 gives {2, 3}, so index 1 holds 3.
    assigned.setPayload(bytes + 1, 2);
    EXPECT_EQ(assigned.payload.at(1), 3);
}

TEST(Response, DefaultIsEmptyAndIndexesAreChecked)
{
    const Response none;
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.payload.getLength(), 0u);
    // Any index on an empty response throws a zelutil::Exception with code -1.
    const auto e = testsupport::failure<zelutil::Exception>([&] { none.at(0); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "buffer index out of range");
    EXPECT_EQ(e->getCode(), -1);

    const unsigned char bytes[] = {0x00, 0x04};
    Response error(0xFF, bytes, 2);
    EXPECT_EQ(error.at(1), 0x04);
    // Index 2 equals the length 2, so it is out of range.
    EXPECT_THROW(error.at(2), zelutil::Exception);

    Response copy;
    copy = error;
    // Self-assignment must keep the code and payload intact.
    copy = copy;
    EXPECT_EQ(copy.code, 0xFF);
    EXPECT_TRUE(copy.payload.equals(error.payload));
    const Response constructed(copy);
    EXPECT_EQ(constructed.at(0), 0x00);
    EXPECT_STREQ(constructed.getClassName(), "CZELObject");
}

struct KindCase {
    int type;
    const char* detail;
    const char* message;
};

// Names each parameter in gtest's output. A null detail prints as null, so it stays apart from "".
// Bytes at or above 0x80 print as hex escapes, so the UTF-8 case prints in plain ASCII, for
// example 0xC3 as \xc3.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << "kind" << c.type << "_";
    if (!c.detail) {
        *os << "null";
        return;
    }
    *os << '"';
    for (const char* p = c.detail; *p; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte < 0x80)
            *os << *p;
        else
            *os << "\\x" << std::hex << unsigned(byte) << std::dec;
    }
    *os << '"';
}

class LinkExceptionKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(LinkExceptionKindTest, BuildsTheTextOfItsKind)
{
    const KindCase& c = GetParam();
    const CLinkException narrow(c.type, c.detail);
    EXPECT_STREQ(narrow.what(), c.message);
    EXPECT_EQ(narrow.getCode(), c.type);
    EXPECT_STREQ(narrow.getClassName(), "CLinkException");

    // The wide detail is the UTF-8 detail widened, so both constructors must yield the same narrow
    // text and code.
    const std::wstring wideDetail = c.detail ? wxString::FromUTF8(c.detail).ToStdWstring() : std::wstring();
    const CLinkException wide(c.type, c.detail ? wideDetail.c_str() : static_cast<const wchar_t*>(nullptr));
    EXPECT_STREQ(wide.what(), c.message);
    EXPECT_EQ(wide.getCode(), c.type);
}

// Kind 0 appends ": " and the detail whenever the detail is non-null, even when it is empty. Kinds
// 1 to 3 have fixed texts and ignore any detail. Any other kind, negative ones included, gives
// "Error in protocol:" followed by the number.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LinkExceptionKindTest,
    ::testing::Values(KindCase{0, "Receive timeout", "Link error received from interface: Receive timeout"},
                      KindCase{0, nullptr, "Link error received from interface"},
                      KindCase{0, "", "Link error received from interface: "},
                      KindCase{0, "Empf\xC3\xA4nger", "Link error received from interface: Empf\xC3\xA4nger"},
                      KindCase{1, "ignored", "Invalid response received from interface"},
                      KindCase{1, nullptr, "Invalid response received from interface"},
                      KindCase{2, nullptr, "Interface firmware is corrupt"},
                      KindCase{3, nullptr, "Timeout while receiving data"},
                      KindCase{7, "ignored", "Error in protocol:7"},
                      KindCase{-5, nullptr, "Error in protocol:-5"}));

TEST(LinkException, FreeTextKeepsTextAndCode)
{
    // A free text is kept exactly as given, together with the code passed in.
    const CLinkException e("Failed to get blink code status", -1);
    EXPECT_STREQ(e.what(), "Failed to get blink code status");
    EXPECT_EQ(e.getCode(), -1);
    // The one-argument form gives the same text as the kind with a null detail.
    EXPECT_STREQ(CLinkException(3).what(), "Timeout while receiving data");
    EXPECT_STREQ(CLinkException(0, nullptr).what(), "Link error received from interface");
}

TEST(LinkException, IsAnIOExceptionAndCopiesWhole)
{
    try {
        // Caught through its IOException base, which still reports the derived class name.
        throw CLinkException(3);
    } catch (const zelutil::IOException& e) {
        EXPECT_EQ(e.getCode(), 3);
        EXPECT_STREQ(e.getClassName(), "CLinkException");
    }
    const CLinkException original(0, L"Receive timeout");
    const std::wstring wide = original.getMessage();
    const CLinkException copy(original);
    EXPECT_STREQ(copy.what(), original.what());
    EXPECT_EQ(copy.getCode(), 0);
    EXPECT_EQ(std::wstring(copy.getMessage()), wide);
    try {
        // Thrown by value and caught as std::exception, the copy still carries the full kind 0
        // text.
        throw copy;
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Link error received from interface: Receive timeout");
    }
}

TEST(LinkException, TranslatedKindTextIsCarriedAsUTF8)
{
    const std::string translated = "Schnittstellen-Firmware besch\xC3\xA4""digt";
    // The translation holds a non-ASCII letter. what() must give its UTF-8 bytes, and getMessage
    // the same text widened.
    ASSERT_TRUE(testsupport::useGermanCatalog({{"Interface firmware is corrupt", translated}}));

    const CLinkException e(2);
    EXPECT_EQ(std::string(e.what()), translated);
    EXPECT_EQ(std::wstring(e.getMessage()), wxString::FromUTF8(translated).ToStdWstring());
    // Free texts are never looked up.
    EXPECT_STREQ(CLinkException("Interface firmware is corrupt", -1).what(), "Interface firmware is corrupt");

    // Removes the catalog so that later tests get untranslated texts.
    wxTranslations::Set(nullptr);
}

} // namespace
