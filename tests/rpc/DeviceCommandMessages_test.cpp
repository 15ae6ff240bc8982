// The device-command schema on the wire: relayed commands and results, and the rest of the schema's rules.
#include "rpc/rpc.pb.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using testsupport::hexOf;
const auto wire = testsupport::wireFromHex;

} // namespace

TEST(RelayedCommandBytes, CommandAndResults)
{
    qor::pbIFCommand command;
    EXPECT_EQ("", hexOf(command.SerializeAsString()));
    command.set_frame_type(0x53);
    command.set_frame_data(wire("01"));
    EXPECT_EQ("08 53 12 01 01", hexOf(command.SerializeAsString()));

    // int32 keeps the sign on the wire: -1 is a ten-byte varint.
    command.set_frame_type(-1);
    EXPECT_EQ("08 FF FF FF FF FF FF FF FF FF 01 12 01 01", hexOf(command.SerializeAsString()));

    qor::pbCommandResults results;
    results.add_responses();
    EXPECT_EQ("0A 00", hexOf(results.SerializeAsString()));
    results.add_responses()->set_response_data(wire("4D 05 04 07"));
    EXPECT_EQ("0A 00 0A 06 0A 04 4D 05 04 07", hexOf(results.SerializeAsString()));
}

TEST(RelayedCommandBytes, UnknownFieldsAreKeptAndWrittenLast)
{
    qor::pbIFCommand command;
    // Field 7 (varint 5) comes first on the wire; it is written again after fields 1 and 2.
    ASSERT_TRUE(command.ParseFromString(wire("38 05 08 53 12 01 04")));
    EXPECT_EQ(0x53, command.frame_type());
    EXPECT_EQ("08 53 12 01 04 38 05", hexOf(command.SerializeAsString()));
    EXPECT_EQ(7u, command.ByteSizeLong());

    qor::pbIFCommand merged;
    merged.MergeFrom(command);
    EXPECT_EQ("08 53 12 01 04 38 05", hexOf(merged.SerializeAsString()));
    merged.Clear();
    EXPECT_EQ("", hexOf(merged.SerializeAsString()));
}

TEST(DeviceSchemaEnvelope, TypeDefaultsToOneAndIsRequired)
{
    qor::pbRequest request;
    EXPECT_EQ(1, request.type());
    EXPECT_FALSE(request.IsInitialized());
    EXPECT_EQ("", hexOf(request.SerializePartialAsString()));
    request.set_type(qor::pbRequest::REQUEST_1);
    EXPECT_EQ("08 01", hexOf(request.SerializeAsString()));
    request.mutable_versions_request();
    EXPECT_EQ("08 01 12 00", hexOf(request.SerializeAsString()));
    EXPECT_EQ(1, qor::pbResponse().type());
    EXPECT_EQ(1, qor::pbFileRequest().type());
    EXPECT_EQ(0, qor::pbUIAction().type());
}

TEST(DeviceSchemaEnvelope, UnsetMessageFieldsReadAsDefaultInstances)
{
    const qor::pbResponse response;
    EXPECT_FALSE(response.has_commands());
    EXPECT_EQ(&qor::pbCommands::default_instance(), &response.commands());
    EXPECT_EQ(&qor::pbRTVData::default_instance(), &response.rtv_data());
    qor::pbResponse own;
    own.mutable_commands()->add_commands()->set_frame_type(4);
    EXPECT_TRUE(own.has_commands());
    EXPECT_NE(&qor::pbCommands::default_instance(), &own.commands());
}

TEST(DeviceSchemaEnums, ValuesOutsideTheEnumerationGoToUnknownFields)
{
    struct Case {
        const char* name;
        const char* hex;
        const char* reserialised;
    };
    const Case cases[] = {
        {"7 is no file request type", "08 07", "08 07"},
        {"0 is no file request type", "08 00", "08 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qor::pbFileRequest request;
        EXPECT_TRUE(request.ParsePartialFromString(wire(c.hex)));
        EXPECT_FALSE(request.has_type());
        EXPECT_EQ(1, request.type());
        EXPECT_FALSE(request.IsInitialized());
        EXPECT_EQ(c.reserialised, hexOf(request.SerializePartialAsString()));
        EXPECT_FALSE(request.ParseFromString(wire(c.hex)));
    }

    qor::pbFileRequest negative;
    EXPECT_TRUE(negative.ParsePartialFromString(wire("08 FF FF FF FF FF FF FF FF FF 01")));
    EXPECT_FALSE(negative.has_type());
    // This runtime writes the kept value back as it came (a 32-bit reader decodes -1 from either length).
    EXPECT_EQ("08 FF FF FF FF FF FF FF FF FF 01", hexOf(negative.SerializePartialAsString()));

    qor::pbServiceListRequest choices;
    ASSERT_TRUE(choices.ParseFromString(wire("28 00 30 01")));
    EXPECT_TRUE(choices.has_choice_5());
    EXPECT_EQ(1, choices.choice_6());
    ASSERT_TRUE(choices.ParseFromString(wire("28 02")));
    EXPECT_FALSE(choices.has_choice_5());
    EXPECT_EQ("28 02", hexOf(choices.SerializeAsString()));

    qor::pbUIAction action;
    ASSERT_TRUE(action.ParseFromString(wire("08 02 10 01")));
    EXPECT_EQ(2, action.type());
    EXPECT_TRUE(action.ParsePartialFromString(wire("08 03 10 01")));
    EXPECT_FALSE(action.has_type());
    EXPECT_FALSE(action.IsInitialized());
}

TEST(DeviceSchemaCompleteness, RequiredFieldsBelowAnEnvelope)
{
    qor::pbVersionsResponse versions;
    versions.set_value_1(1);
    versions.set_flag_2(true);
    versions.set_value_3(3);
    versions.set_flag_4(false);
    versions.set_value_5(5);
    versions.set_flag_6(true);
    versions.set_value_7(7);
    versions.set_flag_8(false);
    versions.set_value_9(9);
    EXPECT_FALSE(versions.IsInitialized());

    qor::pbResponse response;
    response.set_type(qor::pbResponse::RESPONSE_2);
    *response.mutable_versions_response() = versions;
    EXPECT_FALSE(response.IsInitialized());
    response.mutable_versions_response()->set_flag_10(true);
    EXPECT_TRUE(response.IsInitialized());

    response.mutable_update_files()->add_file_requests();
    EXPECT_FALSE(response.IsInitialized());
    response.mutable_update_files()->mutable_file_requests(0)->set_type(qor::FILE_REQUEST_3);
    EXPECT_TRUE(response.IsInitialized());

    qor::pbRequest request;
    request.set_type(qor::pbRequest::REQUEST_12);
    request.mutable_ui_response()->add_ui_resp_key_vals()->set_value_1(1);
    EXPECT_FALSE(request.IsInitialized());
    request.mutable_ui_response()->set_value_1(2);
    EXPECT_FALSE(request.IsInitialized()); // the entry still lacks text_2
    request.mutable_ui_response()->mutable_ui_resp_key_vals(0)->set_text_2("x");
    EXPECT_TRUE(request.IsInitialized());
}

TEST(DeviceSchemaScalars, PackedListsAndBools)
{
    qor::pbRTVData unpacked;
    ASSERT_TRUE(unpacked.ParseFromString(wire("08 01 08 02 08 96 01 18 05")));
    qor::pbRTVData packed;
    ASSERT_TRUE(packed.ParseFromString(wire("0A 04 01 02 96 01 1A 01 05")));
    ASSERT_EQ(3, packed.values_1_size());
    EXPECT_EQ(150, packed.values_1(2));
    EXPECT_EQ(hexOf(unpacked.SerializeAsString()), hexOf(packed.SerializeAsString()));
    EXPECT_EQ("08 01 08 02 08 96 01 18 05", hexOf(packed.SerializeAsString()));

    qor::pbResponse response;
    ASSERT_TRUE(response.ParseFromString(wire("08 01 60 02")));
    EXPECT_TRUE(response.flag_12());
    EXPECT_EQ("08 01 60 01", hexOf(response.SerializeAsString()));
}

TEST(DeviceSchemaNames, EveryMessageReportsItsFullName)
{
    EXPECT_EQ("qor.pbVersionsRequest", qor::pbVersionsRequest().GetTypeName());
    EXPECT_EQ("qor.pbIFCommand", qor::pbIFCommand().GetTypeName());
    EXPECT_EQ("qor.pbCommands", qor::pbCommands().GetTypeName());
    EXPECT_EQ("qor.pbDataResponse", qor::pbDataResponse().GetTypeName());
    EXPECT_EQ("qor.pbCommandResults", qor::pbCommandResults().GetTypeName());
    EXPECT_EQ("qor.pbError", qor::pbError().GetTypeName());
    EXPECT_EQ("qor.pbPubKeyResponse", qor::pbPubKeyResponse().GetTypeName());
    EXPECT_EQ("qor.pbFileRequest", qor::pbFileRequest().GetTypeName());
    EXPECT_EQ("qor.pbUpdateFiles", qor::pbUpdateFiles().GetTypeName());
    EXPECT_EQ("qor.pbVersionsResponse", qor::pbVersionsResponse().GetTypeName());
    EXPECT_EQ("qor.pbServiceListRequest", qor::pbServiceListRequest().GetTypeName());
    EXPECT_EQ("qor.pbServiceResponse", qor::pbServiceResponse().GetTypeName());
    EXPECT_EQ("qor.pbServiceListResponse", qor::pbServiceListResponse().GetTypeName());
    EXPECT_EQ("qor.pbServiceRequest", qor::pbServiceRequest().GetTypeName());
    EXPECT_EQ("qor.pbUIRespKeyVal", qor::pbUIRespKeyVal().GetTypeName());
    EXPECT_EQ("qor.pbUIResponse", qor::pbUIResponse().GetTypeName());
    EXPECT_EQ("qor.pbUIAction", qor::pbUIAction().GetTypeName());
    EXPECT_EQ("qor.pbKW2KData", qor::pbKW2KData().GetTypeName());
    EXPECT_EQ("qor.pbRTVData", qor::pbRTVData().GetTypeName());
    EXPECT_EQ("qor.pbStartExchange", qor::pbStartExchange().GetTypeName());
    EXPECT_EQ("qor.pbRequest", qor::pbRequest().GetTypeName());
    EXPECT_EQ("qor.pbResponse", qor::pbResponse().GetTypeName());
}
