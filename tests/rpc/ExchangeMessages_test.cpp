// The update exchange's envelopes on the wire: requests against bytes worked out by hand, replies from hand-made bytes.
#include "rpc/updaterpc.pb.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>
#include <string>

using testsupport::fromHex;

namespace {

using testsupport::hexOf;
const auto wire = testsupport::wireFromHex;

// The four texts with known lengths: "1903.1", "mac", "Linux", "de_DE".
const char* const appInfoHex = "0A 06 31 39 30 33 2E 31"
                               " 12 03 6D 61 63"
                               " 1A 05 4C 69 6E 75 78"
                               " 22 05 64 65 5F 44 45";

void fillAppInfo(qorcode::pbAppInfo* info)
{
    info->set_app_version("1903.1");
    info->set_platform("mac");
    info->set_os_description("Linux");
    info->set_locale_name("de_DE");
}

} // namespace

TEST(ExchangeRequestBytes, CheckWithSerialNumber)
{
    qorcode::pbRequest request;
    request.set_type(qorcode::pbRequest::CHECK);
    qorcode::pbUpdateRequest* question = request.mutable_update_request();
    fillAppInfo(question->mutable_app_info());
    question->set_serial_number(wire("01 02 03 04 05 06 07 08"));
    question->set_flag_3(false);
    // app_info is 27 bytes; the question 2 + 27 + 10 + 2 = 41 (0x29).
    EXPECT_EQ(hexOf(wire(std::string("08 00 12 29 0A 1B ") + appInfoHex +
                         " 12 08 01 02 03 04 05 06 07 08 18 00")),
              hexOf(request.SerializeAsString()));
}

TEST(ExchangeRequestBytes, CheckWithoutSerialNumber)
{
    qorcode::pbRequest request;
    request.set_type(qorcode::pbRequest::CHECK);
    qorcode::pbUpdateRequest* question = request.mutable_update_request();
    fillAppInfo(question->mutable_app_info());
    question->set_serial_unavailable(true);
    question->set_flag_3(false);
    // Field order on the wire is by number whatever the order of setting: 1, 3, 5; 2 + 27 + 2 + 2 = 33 (0x21).
    EXPECT_EQ(hexOf(wire(std::string("08 00 12 21 0A 1B ") + appInfoHex + " 18 00 28 01")),
              hexOf(request.SerializeAsString()));
}

TEST(ExchangeRequestBytes, FirmwareUpdateContinueAndFileTypes)
{
    qorcode::pbRequest update;
    update.set_type(qorcode::pbRequest::FIRMWARE_UPDATE);
    fillAppInfo(update.mutable_app_info());
    EXPECT_EQ(hexOf(wire(std::string("08 04 2A 1B ") + appInfoHex)), hexOf(update.SerializeAsString()));

    // One answered command and one that failed on the link (an entry without response_data).
    qorcode::pbRequest next;
    next.set_type(qorcode::pbRequest::CONTINUE);
    next.mutable_command_results()->add_responses()->set_response_data(wire("53 04 FE"));
    next.mutable_command_results()->add_responses();
    EXPECT_EQ("08 01 22 09 0A 05 0A 03 53 04 FE 0A 00", hexOf(next.SerializeAsString()));

    struct Case {
        qorcode::pbRequest::Type type;
        const char* hex;
    };
    const Case afterFiles[] = {{qorcode::pbRequest::CONTINUE, "08 01"},
                               {qorcode::pbRequest::IMAGE_SENT, "08 05"},
                               {qorcode::pbRequest::DATAPACK_SENT, "08 06"},
                               {qorcode::pbRequest::FILE_SENT, "08 07"}};
    for (const Case& c : afterFiles) {
        qorcode::pbRequest request;
        request.set_type(c.type);
        EXPECT_EQ(c.hex, hexOf(request.SerializeAsString()));
    }
}

TEST(ExchangeRequestBytes, RequestWithoutTypeIsIncomplete)
{
    qorcode::pbRequest request;
    fillAppInfo(request.mutable_app_info());
    EXPECT_FALSE(request.IsInitialized());
    request.set_type(qorcode::pbRequest::CONTINUE);
    EXPECT_TRUE(request.IsInitialized());
}

TEST(ExchangeReplyParsing, CommandsStatusAndPause)
{
    // type 0; two commands ('S' 0x04, and one with a frame type but no frame_data); "Größe"; pause 1000 ms;
    // an unknown field 15 (varint 9) that must not stop the parse.
    qorcode::pbResponse reply;
    const std::string good = wire("08 00"
                                  " 2A 05 08 53 12 01 04"
                                  " 2A 02 08 04"
                                  " 3A 07 47 72 C3 B6 C3 9F 65"
                                  " 40 E8 07"
                                  " 78 09");
    ASSERT_TRUE(reply.ParseFromString(good));
    EXPECT_EQ(0, reply.type());
    ASSERT_EQ(2, reply.commands_size());
    EXPECT_EQ(0x53, reply.commands(0).frame_type());
    EXPECT_EQ(wire("04"), reply.commands(0).frame_data());
    EXPECT_TRUE(reply.commands(0).has_frame_data());
    EXPECT_EQ(4, reply.commands(1).frame_type());
    EXPECT_FALSE(reply.commands(1).has_frame_data());
    EXPECT_EQ(wire("47 72 C3 B6 C3 9F 65"), reply.status_text());
    EXPECT_EQ(1000, reply.pause_ms());
    // The unknown field is kept and written again after the known ones.
    EXPECT_EQ(hexOf(good), hexOf(reply.SerializeAsString()));
}

TEST(ExchangeReplyParsing, ErrorReplyAndCheckResult)
{
    qorcode::pbResponse reply;
    // type ERROR, error_text "No"; then a check result with page_html "<p>".
    ASSERT_TRUE(reply.ParseFromString(wire("08 01 22 02 4E 6F")));
    EXPECT_EQ(qorcode::pbResponse::ERROR, reply.type());
    EXPECT_EQ("No", reply.error_text());
    ASSERT_TRUE(reply.ParseFromString(wire("08 00 1A 05 22 03 3C 70 3E")));
    EXPECT_FALSE(reply.has_error_text()); // the parse starts from a cleared message
    ASSERT_TRUE(reply.has_update_response());
    EXPECT_EQ("<p>", reply.update_response().page_html());
}

TEST(ExchangeReplyParsing, TypeMissingOrOutOfRangeIsRefused)
{
    struct Case {
        const char* name;
        const char* hex;
        bool parses;
    };
    const Case cases[] = {
        {"empty body", "", false},
        {"no type", "3A 01 41", false},
        {"type 6, the last valid one", "08 06", true},
        {"type 7", "08 07", false},
        {"type 127", "08 7F", false},
        {"negative type", "08 FF FF FF FF FF FF FF FF FF 01", false},
        {"truncated varint", "08", false},
        {"HTML instead of a message", "3C 68 74 6D 6C 3E", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qorcode::pbResponse reply;
        EXPECT_EQ(c.parses, reply.ParseFromString(wire(c.hex)));
    }
    // A value out of range does not become the type; it stays among the unknown fields.
    qorcode::pbResponse reply;
    EXPECT_TRUE(reply.ParsePartialFromString(wire("08 07")));
    EXPECT_FALSE(reply.has_type());
    EXPECT_EQ("08 07", hexOf(reply.SerializePartialAsString()));
}

TEST(ExchangeMessages, TypeNames)
{
    EXPECT_EQ("qorcode.pbAppInfo", qorcode::pbAppInfo().GetTypeName());
    EXPECT_EQ("qorcode.pbUpdateRequest", qorcode::pbUpdateRequest().GetTypeName());
    EXPECT_EQ("qorcode.pbUpdateResponse", qorcode::pbUpdateResponse().GetTypeName());
    EXPECT_EQ("qorcode.pbRequest", qorcode::pbRequest().GetTypeName());
    EXPECT_EQ("qorcode.pbResponse", qorcode::pbResponse().GetTypeName());
}
