// One request and reply with the update server over real HTTPS on loopback: what goes out, what comes back, and
// every way it can fail.
#include "tests/support/LoopbackListener.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateServer.h"

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// The closing sentence shared by the server-failure texts; it is built from
// update::ContactAddress(), so the expected texts follow whatever address the program reports.
const std::string contactSentence =
    "Please try again, and if the problem persists, contact " + update::ContactAddress().utf8_string() + ".";
// The expected text for any reply that is neither a usable message nor a file: an empty body, a
// wrong content type, an out-of-range type or a body above the bound.
const std::string unrecognised = "The server returned an unrecognized response.<br>" + contactSentence;
// The expected text whenever TLS verification fails. It is worded apart from connection failures,
// and the certificate tests compare against it exactly.
const std::string unverified = "The identity of the update server could not be verified, so nothing was sent to "
                               "it.<br>Please try again later, and if the problem persists, contact " +
                               update::ContactAddress().utf8_string() + ".";

// Adds to ExchangeTest a way to ask a freshly built job for another server's verdict.
class RequestTest : public ExchangeTest {
protected:
    /// What a fresh job (which takes the configured CA when it is made) is told by this server.
    std::string refusalBy(LoopbackUpdateServer& other)
    {
        // The URL is set before the job is built, so the new job goes to `other` with whatever CA
        // the calling test has just configured.
        environment.set("VUCAN_UPDATE_URL", other.url());
        ExchangeJob stranger;
        qorcode::pbResponse strangerReply;
        wxMemoryOutputStream strangerBody;
        // An OK reply is scripted, so a wrongly passed verification would yield the OK path
        // instead of the refusal text. Callers also check that the server recorded no request.
        other.script({ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
        return messageOf(
            [&] { stranger.SendRequest(request(qorcode::pbRequest::CHECK), strangerReply, strangerBody); });
    }
};

} // namespace

// Checks the exact request that leaves the client: method, path, protocol, headers, a single
// multipart part and its encoded bytes.
TEST_F(RequestTest, PostsTheRequestAsTheCallPartOverHttp11)
{
    qorcode::pbResponse answer = replyOf(qorcode::pbResponse::OK);
    answer.set_status_text("ok");
    server.script({ScriptedReply::message(answer)});

    qorcode::pbRequest question = request(qorcode::pbRequest::CHECK);
    question.mutable_update_request()->set_serial_number(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // Setting flag_3, even to false, puts it into the expected call bytes below.
    question.mutable_update_request()->set_flag_3(false);
    send(question);

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(1u, seen.size());
    const RecordedRequest& r = seen[0];
    EXPECT_EQ("POST", r.method);
    EXPECT_EQ("/vucan/rpvucan", r.path);
    EXPECT_EQ("HTTP/1.1", r.version);
    // HTTP/2 is never offered: its lower-case header names would miss the exact-case look-ups.
    EXPECT_EQ("http/1.1", r.alpn);
    EXPECT_EQ("vuCANConfigTool", r.header("User-Agent"));
    // The boundary varies from request to request, so only the prefix is compared: rfind at
    // position 0 returns 0 exactly when the header starts with it.
    EXPECT_EQ(0u, r.header("Content-Type").rfind("multipart/form-data; boundary=", 0)) << r.header("Content-Type");
    // Without an Expect header, the body goes out without waiting for a 100 Continue from the
    // server.
    EXPECT_FALSE(r.hasHeader("Expect"));
    // No cookie is held before the first reply, so none is sent.
    EXPECT_FALSE(r.hasHeader("Cookie"));
    ASSERT_EQ(std::vector<std::string>{"call"}, r.partNames);
    // The call part is a plain form field: its disposition names no file.
    EXPECT_EQ(std::string::npos, r.callDisposition.find("filename")) << r.callDisposition;
    // type CHECK, then update_request { serial_number, flag_3 = false }.
    EXPECT_EQ(std::string("\x08\x00\x12\x0C\x12\x08\x01\x02\x03\x04\x05\x06\x07\x08\x18\x00", 16), r.call);
    // The server could decode the call part as a request, not just receive its bytes.
    EXPECT_TRUE(r.decoded);

    EXPECT_EQ("ok", reply.status_text());
}

// A request missing its type fails to serialize before any connection is made, so the server
// records nothing.
TEST_F(RequestTest, RequestWithoutItsTypeIsNotSent)
{
    qorcode::pbRequest incomplete;
    incomplete.mutable_app_info()->set_platform("mac");
    EXPECT_EQ("Failed to serialize request", messageOf([&] { send(incomplete); }));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestTest, CookieIsTakenFromParsedRepliesOnlyAndSentBackWhole)
{
    const std::string cookie = "SESSION=ab12; Path=/vucan; HttpOnly";
    // Scripted replies are used in order, one per send: a message with a cookie, a file, a raw
    // file with its own cookie, and a message with no cookie.
    server.script({ScriptedReply::message(replyOf(qorcode::pbResponse::OK), cookie),
                   ScriptedReply::file("pack.bin", "data"),
                   ScriptedReply::raw(200, {{"Content-Type", "application/octet-stream"}, {"Set-Cookie", "FILE=1"}},
                                      "x"),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK), "")});

    // The whole Set-Cookie value is held, attributes included, not just the name and value.
    send(request(qorcode::pbRequest::CHECK));
    EXPECT_EQ(cookie, CRPCFuture::s_sessionCookie.utf8_string());
    send(request(qorcode::pbRequest::CONTINUE));
    send(request(qorcode::pbRequest::DATAPACK_SENT));
    // A file reply's cookie is ignored; a reply without one keeps the held one.
    EXPECT_EQ(cookie, CRPCFuture::s_sessionCookie.utf8_string());
    // The fourth reply was scripted with an empty cookie, and the held value survives it.
    send(request(qorcode::pbRequest::CONTINUE));
    EXPECT_EQ(cookie, CRPCFuture::s_sessionCookie.utf8_string());

    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(4u, seen.size());
    EXPECT_FALSE(seen[0].hasHeader("Cookie"));
    // Each request after the first sends back the complete held string.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(cookie, seen[i].header("Cookie")) << i;

    // The update job's failure ends the exchange on the tool's side: the next request goes without.
    CRPCFuture::s_sessionCookie.clear();
    server.script({ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    send(request(qorcode::pbRequest::CHECK));
    // The newest recorded request is the last one.
    EXPECT_FALSE(server.requests().back().hasHeader("Cookie"));
}

TEST_F(RequestTest, ProxySettingIsTakenUpAgainOnlyForANewExchange)
{
    // The first reply's cookie marks an exchange in progress; the proxy is only looked up again
    // once it is cleared.
    server.script({ScriptedReply::message(replyOf(qorcode::pbResponse::OK), "S=1"),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    send(request(qorcode::pbRequest::CHECK));
    // A proxy where nothing listens appears in the system settings meanwhile.
    environment.set("http_proxy", "http://127.0.0.1:" + std::to_string(testsupport::closedPort()));
    send(request(qorcode::pbRequest::CONTINUE)); // the held cookie: same address, no proxy
    EXPECT_EQ(2u, server.requests().size());

    // Clearing the cookie starts a new exchange. The proxy setting is then taken up, and the
    // unreachable proxy makes the connection fail.
    CRPCFuture::s_sessionCookie.clear();
    EXPECT_EQ("Failed to connect to server: Server is currently unavailable<br>Please check that your internet "
              "connection is functioning normally and try again.",
              messageOf([&] { send(request(qorcode::pbRequest::CHECK)); }));
    ASSERT_FALSE(log.at(wxLOG_Error).empty());
    // When a proxy is in play, the log names it as a possible cause.
    EXPECT_EQ("ERROR: Connection to server or proxy server failed", log.at(wxLOG_Error).back());
    // The count stays at two: the third request never reached the server.
    EXPECT_EQ(2u, server.requests().size());
}

// The cookie lives in the static CRPCFuture::s_sessionCookie, so a second job sends what the first
// one received.
TEST_F(RequestTest, CookieIsSharedBetweenJobs)
{
    server.script({ScriptedReply::message(replyOf(qorcode::pbResponse::OK), "S=1"),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    send(request(qorcode::pbRequest::CHECK));
    ExchangeJob other;
    qorcode::pbResponse otherReply;
    wxMemoryOutputStream otherBody;
    other.SendRequest(request(qorcode::pbRequest::FIRMWARE_UPDATE), otherReply, otherBody);
    const std::vector<RecordedRequest> seen = server.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ("S=1", seen.back().header("Cookie"));
}

TEST_F(RequestTest, FileRepliesAreNeverParsed)
{
    // The body would parse as a reply of type ERROR; as a file it is just bytes.
    const std::string errorBytes("\x08\x01\x22\x01X", 5);
    server.script({ScriptedReply::file("image.bin", errorBytes)});
    send(request(qorcode::pbRequest::CONTINUE));
    // A file reply leaves the parsed reply untouched.
    EXPECT_FALSE(reply.has_type());
    ASSERT_EQ(errorBytes.size(), body->GetLength());
    std::string received(errorBytes.size(), '\0');
    body->CopyTo(&received[0], received.size());
    EXPECT_EQ(errorBytes, received);
    // The file name arrives in the "fn" response header, read back through the job's HTTP client.
    EXPECT_EQ("image.bin", job->m_curl.getResponseHeader("fn"));
}

TEST_F(RequestTest, FailuresCarryTheUsersText)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string message;
    };
    qorcode::pbResponse error = replyOf(qorcode::pbResponse::ERROR);
    // Valid UTF-8, percent sign included, is expected back byte for byte as the user's message.
    error.set_error_text("Seriennummer unbekannt: 100 % sicher \xC3\xA4");
    qorcode::pbResponse latin1 = replyOf(qorcode::pbResponse::ERROR);
    latin1.set_error_text("Seriennummer unbekannt: Gr\xF6\xDF" "e");
    // A redirect is not followed but reported with its status, like a server error. An error reply
    // without text yields an empty message.
    const Case cases[] = {
        {"status 500", ScriptedReply::raw(500, {}, "oops"),
         "The server experienced an error while handling the request (500).<br>" + contactSentence},
        {"redirect", ScriptedReply::raw(302, {{"Location", "https://127.0.0.1/"}}, ""),
         "The server experienced an error while handling the request (302).<br>" + contactSentence},
        {"empty body", ScriptedReply::raw(200, {{"Content-Type", "application/x-protobuf"}}, ""), unrecognised},
        {"html page", ScriptedReply::raw(200, {{"Content-Type", "text/html"}}, "<html>down</html>"), unrecognised},
        {"parameters after the file type",
         ScriptedReply::raw(200, {{"Content-Type", "application/octet-stream; charset=binary"}}, "\x01\x02"),
         unrecognised},
        {"type out of range", ScriptedReply::raw(200, {}, std::string("\x08\x07", 2)), unrecognised},
        {"error reply", ScriptedReply::message(error), "Seriennummer unbekannt: 100 % sicher \xC3\xA4"},
        // A server that writes Latin-1 still gets its words through, not an empty error.
        {"error reply in Latin-1", ScriptedReply::message(latin1), "Seriennummer unbekannt: Gr\xC3\xB6\xC3\x9F" "e"},
        {"error reply without text", ScriptedReply::message(replyOf(qorcode::pbResponse::ERROR)), ""},
    };
    // Each case scripts one reply and sends one request, so after the loop the server has recorded
    // exactly one request per case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script({c.reply});
        EXPECT_EQ(c.message, messageOf([&] { send(request(qorcode::pbRequest::CONTINUE)); }));
    }
    EXPECT_EQ(std::size(cases), server.requests().size());
}

// A 201 status is taken like 200, and an error reply still updates the held cookie.
TEST_F(RequestTest, StatusCreatedIsAcceptedAndErrorReplyStillKeepsItsCookie)
{
    server.script({ScriptedReply::raw(201, {{"Content-Type", "application/x-protobuf"}},
                                      replyOf(qorcode::pbResponse::REPLY_2).SerializeAsString()),
                   ScriptedReply::message(replyOf(qorcode::pbResponse::ERROR), "E=2")});
    send(request(qorcode::pbRequest::CHECK));
    EXPECT_EQ(qorcode::pbResponse::REPLY_2, reply.type());
    // The error reply has no text, so the message is empty; its cookie E=2 still replaces the held
    // one.
    EXPECT_EQ("", messageOf([&] { send(request(qorcode::pbRequest::CONTINUE)); }));
    EXPECT_EQ("E=2", CRPCFuture::s_sessionCookie.utf8_string());
}

TEST_F(RequestTest, ConnectionFailures)
{
    const std::string advice = "<br>Please check that your internet connection is functioning normally and try again.";

    // Nothing listens on this port, so the connection is refused outright. With no proxy involved,
    // the log names only the server.
    job->m_url = "https://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/vucan/rpvucan";
    EXPECT_EQ("Failed to connect to server: Server is currently unavailable" + advice,
              messageOf([&] { send(request(qorcode::pbRequest::CHECK)); }));
    ASSERT_FALSE(log.at(wxLOG_Error).empty());
    EXPECT_EQ("ERROR: Connection to server failed", log.at(wxLOG_Error).back());

    // The server reads the request and hangs up.
    job->m_url = server.url();
    // The server reads the request and closes without answering. The message then carries
    // libcurl's own text for CURLE_GOT_NOTHING.
    server.script({ScriptedReply::close()});
    EXPECT_EQ("Failed to connect to server: " + std::string(curl_easy_strerror(CURLE_GOT_NOTHING)) + advice,
              messageOf([&] { send(request(qorcode::pbRequest::CHECK)); }));
}

TEST_F(RequestTest, StalledReplyRunsIntoTheTransferLimit)
{
    // The limit is shortened here; the server never answers, so the outcome is the time-out whatever the timing.
    job->m_stallTimeoutSeconds = 1;
    // The stalled server sends nothing back; with the limit set to one second, the time-out is the
    // only possible outcome.
    server.script({ScriptedReply::stall()});
    EXPECT_EQ("Failed to connect to server: Connection to server timed out<br>Please check that your internet "
              "connection is functioning normally and try again.",
              messageOf([&] { send(request(qorcode::pbRequest::CHECK)); }));
    // The server may still be reading what the client sent before it gave up: count once it has finished.
    server.stop();
    EXPECT_EQ(1u, server.requests().size());
}

TEST_F(RequestTest, ASteadyReplyMayTakeLongerThanTheStallLimit)
{
    // 3000 bytes in pieces of 100, one every 100 ms: three times the shortened limit, yet never a second without
    // a byte, so the file arrives whole however busy the machine is.
    job->m_stallTimeoutSeconds = 1;
    const std::string file = pattern(3000);
    // The test sends three times the shortened limit in total, which shows that the limit counts
    // time without progress, not the length of the whole transfer.
    server.script({ScriptedReply::trickle("image.bin", file, 100, 100)});
    ASSERT_NO_THROW(send(request(qorcode::pbRequest::CONTINUE)));
    ASSERT_EQ(file.size(), body->GetLength());
    std::string received(file.size(), '\0');
    body->CopyTo(&received[0], received.size());
    EXPECT_TRUE(received == file);
}

TEST_F(RequestTest, AReplyThatStopsComingRunsIntoTheStallLimit)
{
    job->m_stallTimeoutSeconds = 1;
    // This reply stops coming before the file is complete. The one-second stall limit then ends
    // the transfer with the same time-out text as a server that never answers.
    server.script({ScriptedReply::trickle("image.bin", pattern(3000), 100, 10, 500)});
    EXPECT_EQ("Failed to connect to server: Connection to server timed out<br>Please check that your internet "
              "connection is functioning normally and try again.",
              messageOf([&] { send(request(qorcode::pbRequest::CONTINUE)); }));
}

TEST_F(RequestTest, UntrustedServerIsRefusedAsUnverified)
{
    // The system store alone does not know the loopback server's CA.
    environment.set("VUCAN_UPDATE_CA", "");
    // refusalBy builds a fresh job, so the emptied CA setting takes effect.
    EXPECT_EQ(unverified, refusalBy(server));
    EXPECT_TRUE(server.requests().empty());
    // Support still finds the TLS library's own reason in the log.
    ASSERT_FALSE(log.at(wxLOG_Error).empty());
    // The log keeps libcurl's verification error text, while the user sees the general wording.
    EXPECT_EQ("ERROR: " + std::string(curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)),
              log.at(wxLOG_Error).back());
}

TEST_F(RequestTest, CertificatesThatFailVerificationAreToldApartFromConnectionFailures)
{
    struct Case {
        const char* name;
        ServerIdentity identity;
    };
    const Case cases[] = {
        {"self-signed", ServerIdentity::SelfSigned},
        {"expired", ServerIdentity::Expired},
        {"made out to another host", ServerIdentity::OtherHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server with that certificate, and its own CA file is trusted. The
        // refusal is therefore due to the certificate's fault alone.
        LoopbackUpdateServer other(c.identity);
        environment.set("VUCAN_UPDATE_CA", other.caFile());
        EXPECT_EQ(unverified, refusalBy(other));
        // The server is stopped before its requests are counted, so any request still being
        // handled is included.
        other.stop();
        EXPECT_TRUE(other.requests().empty());
    }
    // A sound certificate of such a server is taken: the refusals above are the certificates' own.
    LoopbackUpdateServer sound;
    environment.set("VUCAN_UPDATE_URL", sound.url());
    environment.set("VUCAN_UPDATE_CA", sound.caFile());
    ExchangeJob trusting;
    wxMemoryOutputStream trustingBody;
    sound.script({ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    // The fixture's reply object is reused here; only the type set by this sound server is
    // checked.
    trusting.SendRequest(request(qorcode::pbRequest::CHECK), reply, trustingBody);
    EXPECT_EQ(qorcode::pbResponse::OK, reply.type());
}

TEST_F(RequestTest, AnotherCAsCertificateIsRefusedToo)
{
    // A CA of another loopback server: trusted, but it did not sign this server's certificate.
    LoopbackUpdateServer other;
    environment.set("VUCAN_UPDATE_CA", other.caFile());
    // Trusting a CA is not enough: it has to be the one that signed the server's certificate.
    EXPECT_EQ(unverified, refusalBy(server));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestTest, ReplyBodiesAboveTheBoundAreRefused)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
    };
    // The cases cover a file and a message one byte over the bound, and a large body with and
    // without an announced length. All four must be refused in the same way.
    const Case cases[] = {
        {"file one byte too long", ScriptedReply::file("pack.bin", pattern(CRPCFuture::kMaxReplyBody + 1))},
        {"message one byte too long, without its length",
         ScriptedReply::large(CRPCFuture::kMaxReplyBody + 1, false)},
        {"a gigabyte announced", ScriptedReply::large(size_t(1) << 30, true)},
        {"a gigabyte not announced", ScriptedReply::large(size_t(1) << 30, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script({c.reply});
        EXPECT_EQ(unrecognised, messageOf([&] { send(request(qorcode::pbRequest::CONTINUE)); }));
        // Whatever was received before the refusal, the kept body never grows past the bound.
        EXPECT_LE(body->GetLength(), CRPCFuture::kMaxReplyBody);
        ASSERT_FALSE(log.at(wxLOG_Error).empty());
        // The log states the bound as a literal number, so a change to kMaxReplyBody needs this
        // text changed too.
        EXPECT_EQ("ERROR: reply body above 16777216 bytes refused", log.at(wxLOG_Error).back());
    }
    // The next request goes through as usual.
    server.script({ScriptedReply::message(replyOf(qorcode::pbResponse::OK))});
    send(request(qorcode::pbRequest::CONTINUE));
    EXPECT_EQ(qorcode::pbResponse::OK, reply.type());
}

TEST_F(RequestTest, ReplyBodyAtTheBoundIsTakenWhole)
{
    // A body of exactly kMaxReplyBody bytes is accepted, so the bound is inclusive.
    const std::string file = pattern(CRPCFuture::kMaxReplyBody);
    server.script({ScriptedReply::file("pack.bin", file)});
    send(request(qorcode::pbRequest::CONTINUE));
    ASSERT_EQ(file.size(), body->GetLength());
    std::string received(file.size(), '\0');
    body->CopyTo(&received[0], received.size());
    EXPECT_TRUE(received == file);
}
