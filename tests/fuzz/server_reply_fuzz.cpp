// Hostile update-server replies (status, headers, body) through the client's reply check and parsing, then the
// exchange's handling of an accepted reply against the simulated controller. Invariants: a reply is refused
// with exactly the client's text for its fault, or parses to a message whose required fields are present; a
// refused reply reaches neither the session cookie nor the controller; an accepted one leads to exactly the
// next request the exchange defines, with one result per relayed command.
#include "link/CHIDPort.h"
#include "link/vuCANSecureInterface.h"
#include "tests/fuzz/FuzzDevice.h"
#include "tests/fuzz/QuietLog.h"
#include "update/CRPCFuture.h"
#include "update/ServerText.h"
#include "update/UpdateServer.h"
#include "util/IOException.h"
#include "util/Throwable.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <google/protobuf/stubs/logging.h>

#include <cstdint>
#include <string>
#include <vector>
#include <wx/intl.h>

using fuzzsupport::FuzzDevice;

namespace {

class ReplyJob : public CRPCFuture {
public:
    bool Call() override { return true; }
    using CRPCFuture::AcceptReply;
};

// Whether the client must refuse the reply, and what it must say then.
struct Verdict {
    bool refused = false;
    wxString text;
    bool errorReply = false; // parsed, and the server's own error
};

Verdict refused(const wxString& text, bool errorReply = false)
{
    return Verdict{true, text, errorReply};
}

Verdict expectedVerdict(long status, const wxString& contentType, const std::string& body)
{
    if (status != 200 && status != 201)
        return refused(wxString::Format(_("The server experienced an error while handling the request (%ld).<br>Please try "
                                  "again, and if the problem persists, contact %s."),
                                status, update::ContactAddress()));
    if (contentType == "application/octet-stream")
        return Verdict();
    qorcode::pbResponse model;
    if (!model.ParseFromString(body))
        return refused(wxString::Format(_("The server returned an unrecognized response.<br>Please try again, and "
                                          "if the problem persists, contact %s."),
                                        update::ContactAddress()));
    if (model.type() == qorcode::pbResponse::ERROR)
        // The exception's text is a C string: the server's text up to its first NUL.
        return refused(update::ServerText(model.error_text()).BeforeFirst('\0'), true);
    return Verdict();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser's own complaint about every refused body would bury the findings.
    static const bool silenced = (google::protobuf::SetLogHandler(nullptr), true);
    (void)silenced;
    FuzzedDataProvider in(data, size);
    FuzzDevice device(fuzzsupport::kFramedVendor, 64, fuzzsupport::Answers::Controller);
    const uint8_t flags = in.ConsumeIntegral<uint8_t>();
    fuzzsupport::QuietLog::install(flags & 1);

    static const long kStatuses[] = {200, 201, 200, 204, 0, 302, 404, 500};
    const long status = kStatuses[in.ConsumeIntegralInRange<size_t>(0, 7)];
    // Each job records the headers of its own transfer.
    ReplyJob job;
    static const char* const kNames[] = {"Content-Type", "fn", "Set-Cookie"};
    static const char* const kValues[] = {"application/octet-stream", "application/x-protobuf", "pack.bin",
                                          "/1.bin", "cookie=1"};
    for (int headers = in.ConsumeIntegralInRange<int>(0, 3); headers > 0; --headers) {
        const std::string name = kNames[in.ConsumeIntegralInRange<size_t>(0, 2)];
        const std::string value = in.ConsumeBool() ? std::string(kValues[in.ConsumeIntegralInRange<size_t>(0, 4)])
                                                   : in.ConsumeRandomLengthString(24);
        const std::string line = name + ": " + value + "\r\n";
        job.m_curl.onHeader(line.data(), 1, line.size());
    }
    // The firmware transfer waits on the bootloader's own protocol; its replies are another target's input.
    if (job.m_curl.getResponseHeader("fn") == "image.bin")
        return 0;
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    const wxString cookieBefore = "before";
    CRPCFuture::s_sessionCookie = cookieBefore;
    const wxString contentType = job.m_curl.getResponseHeader("Content-Type");
    const Verdict expected = expectedVerdict(status, contentType, bytes);
    const bool file = !expected.refused && contentType == "application/octet-stream";

    qorcode::pbResponse reply;
    wxMemoryOutputStream body;
    body.Write(bytes.data(), bytes.size());
    bool refusedHere = false;
    wxString text;
    try {
        job.AcceptReply(status, reply, body);
    } catch (const zelutil::IOException& failure) {
        refusedHere = true;
        text = wxString::FromUTF8(failure.what());
    }
    FUZZ_REQUIRE(refusedHere == expected.refused && text == expected.text, "refusal \"%s\", expected \"%s\"",
                 static_cast<const char*>(text.utf8_str()), static_cast<const char*>(expected.text.utf8_str()));
    if (refusedHere) {
        // Only a reply that parsed may set the cookie (the server's error still opens its session).
        FUZZ_REQUIRE(expected.errorReply || CRPCFuture::s_sessionCookie == cookieBefore,
                     "a refused reply set the session cookie");
        return 0;
    }
    if (file) {
        FUZZ_REQUIRE(reply.ByteSizeLong() == 0, "a file reply was parsed as a message");
    } else {
        FUZZ_REQUIRE(reply.IsInitialized() && reply.type() != qorcode::pbResponse::ERROR,
                     "accepted a reply whose required fields are missing");
        const wxString cookie = job.m_curl.getResponseHeader("Set-Cookie");
        FUZZ_REQUIRE(CRPCFuture::s_sessionCookie == (cookie.empty() ? cookieBefore : cookie),
                     "the session cookie is not the reply's");
    }

    qor::CHIDPort port;
    port.vendorId = device.vendorId();
    port.productId = fuzzsupport::kProduct;
    port.Open();
    qorcode::vuCANSecureInterface controller;
    controller.setPort(&port);
    controller.setFrameLogging(flags & 1);
    qorcode::pbRequest request;
    request.set_type(qorcode::pbRequest::FIRMWARE_UPDATE);
    bool more = false;
    try {
        more = job.AnswerReply(controller, reply, body, request);
    } catch (const zelutil::Throwable&) {
        // A file the controller refuses ends the exchange with the link's text.
        port.Close();
        return 0;
    }
    port.Close();

    const wxString fn = job.m_curl.getResponseHeader("fn");
    const qorcode::pbRequest::Type next = fn.empty()         ? qorcode::pbRequest::CONTINUE
                                          : fn == "pack.bin" ? qorcode::pbRequest::DATAPACK_SENT
                                                             : qorcode::pbRequest::FILE_SENT;
    FUZZ_REQUIRE(request.IsInitialized() && request.type() == next, "next request %d, expected %d",
                 request.type(), next);
    int relayed = 0;
    for (const qor::pbIFCommand& command : reply.commands())
        relayed += command.has_frame_data() ? 1 : 0;
    FUZZ_REQUIRE(request.command_results().responses_size() == relayed, "%d results for %d relayed commands",
                 request.command_results().responses_size(), relayed);
    FUZZ_REQUIRE(!request.has_update_request() && !request.has_data_3() && !request.has_app_info(),
                 "the next request carries fields of the last one");
    FUZZ_REQUIRE(more == (!fn.empty() || reply.commands_size() > 0), "the exchange %s after this reply",
                 more ? "goes on" : "ends");
    if (reply.has_status_text())
        FUZZ_REQUIRE(job.m_statusText == update::ServerText(reply.status_text()),
                     "status text not taken");
    return 0;
}
