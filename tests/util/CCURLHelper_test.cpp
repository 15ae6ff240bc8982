/*
 * Tests the libcurl wrapper CCURLHelper, partly through real transfers to a local TinyHttpServer
 * that replays canned replies and records each request, and partly by calling its header, data,
 * TLS-context and verify callbacks directly. Each fixture test holds a ProxyEnvironment, so proxy
 * choice depends only on what the test sets. A RecordingNotifier logs every progress call as text,
 * so whole call sequences can be compared. Covered are response header parsing, request headers
 * that persist across transfers, write errors, progress and Content-Length handling, proxy choice
 * per URL for both libcurl and the toolkit's wxURL, error texts, and which texts go through
 * translation.
 */
#include "tests/support/MemoryCatalog.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/util/TinyHttpServer.h"
#include "util/CCURLHelper.h"
#include "util/Exception.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/mstream.h>

using zelutil::CCURLHelper;

namespace {

// Clears the proxy variables for the test and restores them afterwards.
class ProxyEnvironment {
public:
    // Both spellings are removed, so neither can reach the tests from the environment they run in.
    ProxyEnvironment()
    {
        environment.unset("http_proxy");
        environment.unset("HTTP_PROXY");
    }
    // Only the lower-case variable is set; the upper-case one stays unset.
    void set(const std::string& value) { environment.set("http_proxy", value); }

private:
    testsupport::ScopedEnvironment environment;
};

class RecordingNotifier : public MProgressNotifier {
public:
    std::vector<std::string> calls;
    // Each call becomes one string, so ordering and values can be compared as a single vector.
    void setRange(int range) override { calls.push_back("range " + std::to_string(range)); }
    void setValue(int value) override { calls.push_back("value " + std::to_string(value)); }
    void setPulse(bool pulse) override { calls.push_back(pulse ? "pulse on" : "pulse off"); }
    void setMessage(const wxString& text) override { calls.push_back("message " + text.utf8_string()); }
};

// Sizes the string by the stream's length and copies the whole stream into it.
std::string body(wxMemoryOutputStream& stream)
{
    std::string text(stream.GetLength(), '\0');
    stream.CopyTo(&text[0], text.size());
    return text;
}

std::string local(int port, const std::string& path = "/")
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// Passes the line the way a header callback receives it, as one-byte items with the line's length
// as the count.
std::string feed(CCURLHelper& helper, const std::string& line)
{
    helper.onHeader(line.data(), 1, line.size());
    return line;
}

// What a notifier hears when the first kilobyte of a 2 kB download arrives.
std::vector<std::string> progressOfTheFirstKilobyte(CCURLHelper& helper)
{
    RecordingNotifier notifier;
    // The notifier is installed only around the two calls and removed before it goes out of scope,
    // so the helper never keeps a pointer to it.
    helper.notifier = &notifier;
    // The header comes first, so the range is known before any data arrives.
    feed(helper, "Content-Length: 2048\r\n");
    const std::string piece(1024, 'a');
    helper.onData(piece.data(), 1, piece.size());
    helper.notifier = nullptr;
    return notifier.calls;
}

class CCURLHelperTest : public ::testing::Test {
protected:
    ProxyEnvironment proxy;
};

} // namespace

TEST_F(CCURLHelperTest, RecordsResponseHeadersAndBody)
{
    // The reply mixes a repeated name, an empty value, a blank value and a value with trailing
    // blanks to exercise each parsing rule.
    utiltest::TinyHttpServer server({"HTTP/1.1 201 Created\r\n"
                                     "X-Pair: a=1\r\n"
                                     "X-Pair: b=2\r\n"
                                     "Empty:\r\n"
                                     "Blank: \r\n"
                                     "Spaced: value with spaces \t \r\n"
                                     "Connection: close\r\n"
                                     "Content-Length: 5\r\n"
                                     "\r\n"
                                     "hello"});
    CCURLHelper helper;
    helper.setURL(local(server.port(), "/page"));
    wxMemoryOutputStream out;
    EXPECT_EQ(CURLE_OK, helper.perform(out));
    EXPECT_EQ(201, helper.getResponseCode());
    EXPECT_EQ("hello", body(out));
    // Repeated headers are joined with commas in arrival order, and lookup is case-sensitive.
    // Trailing spaces and tabs are trimmed; empty and blank values count as present but read as
    // "".
    EXPECT_EQ("a=1,b=2", helper.getResponseHeader("X-Pair"));
    EXPECT_EQ("", helper.getResponseHeader("x-pair"));
    EXPECT_EQ("value with spaces", helper.getResponseHeader("Spaced"));
    EXPECT_TRUE(helper.hasResponseHeader("Empty"));
    EXPECT_TRUE(helper.hasResponseHeader("Blank"));
    EXPECT_EQ("", helper.getResponseHeader("Empty"));
    EXPECT_EQ("", helper.getResponseHeader("Blank"));
    EXPECT_FALSE(helper.hasResponseHeader("HTTP/1.1 201 Created")); // the status line is skipped
    // Only the five body bytes are counted, not the header bytes.
    EXPECT_EQ(5u, helper.getReceived());
}

TEST_F(CCURLHelperTest, RequestHeadersGoWithEveryTransferAndReplaceEarlierValues)
{
    // Only the first reply carries X-Round, so the second transfer shows whether old response
    // headers survive.
    const std::string reply = "HTTP/1.1 200 OK\r\nX-Round: 1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    const std::string second = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    utiltest::TinyHttpServer server({reply, second});
    CCURLHelper helper;
    helper.setURL(local(server.port()));
    helper.setUserAgent("vuCAN test agent");
    helper.setRequestHeader("Cookie", "session=abc");
    helper.setRequestHeader("X-Value", "first");
    helper.setRequestHeader("X-Value", "second");
    helper.setRequestHeader("X-Empty", "");
    helper.setRequestHeader("X-Name", wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"));
    ASSERT_EQ(CURLE_OK, helper.perform());
    EXPECT_EQ("1", helper.getResponseHeader("X-Round"));
    ASSERT_EQ(CURLE_OK, helper.perform());
    // Response headers are reset at the start of each perform.
    EXPECT_EQ("", helper.getResponseHeader("X-Round")) << "headers of the earlier transfer were kept";

    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(2u, requests.size());
    // Every recorded request must carry the same headers, so they stay set on the helper rather
    // than being used up by one transfer.
    for (const std::string& request : requests) {
        EXPECT_NE(std::string::npos, request.find("\r\nCookie: session=abc\r\n")) << request;
        EXPECT_NE(std::string::npos, request.find("\r\nX-Value: second\r\n")) << request;
        EXPECT_EQ(std::string::npos, request.find("first")) << request;
        EXPECT_EQ(std::string::npos, request.find("X-Empty")) << request;
        EXPECT_NE(std::string::npos, request.find("\r\nX-Name: Gr\xC3\xBC\xC3\x9F\r\n")) << request;
        EXPECT_NE(std::string::npos, request.find("\r\nUser-Agent: vuCAN test agent\r\n")) << request;
    }
}

TEST_F(CCURLHelperTest, StreamWriteErrorAbortsTheTransfer)
{
    // A stream that fails every write. The helper's data callback must pass that failure on, so
    // perform returns CURLE_WRITE_ERROR.
    class Broken : public wxOutputStream {
    protected:
        size_t OnSysWrite(const void*, size_t) override
        {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
    };
    utiltest::TinyHttpServer server({"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 4\r\n\r\ndata"});
    CCURLHelper helper;
    helper.setURL(local(server.port()));
    Broken out;
    EXPECT_EQ(CURLE_WRITE_ERROR, helper.perform(out));
}

TEST_F(CCURLHelperTest, DownloadProgressIsReportedFromOneKilobyteOn)
{
    std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2048\r\n\r\n";
    reply += std::string(2048, 'z');
    utiltest::TinyHttpServer server({reply});
    CCURLHelper helper;
    RecordingNotifier notifier;
    helper.notifier = &notifier;
    helper.setURL(local(server.port()));
    wxMemoryOutputStream out;
    ASSERT_EQ(CURLE_OK, helper.perform(out));
    // The range comes first, from Content-Length. The last two calls are the message and then the
    // value, with 2048 bytes shown as 2kB.
    ASSERT_GE(notifier.calls.size(), 3u);
    EXPECT_EQ("range 2048", notifier.calls.front());
    EXPECT_EQ("message Downloaded 2kB of 2kB...", notifier.calls[notifier.calls.size() - 2]);
    EXPECT_EQ("value 2048", notifier.calls.back());
    EXPECT_EQ(2048u, out.GetLength());
}

TEST(CCURLHelperCallbackTest, ProgressTextAndValueAfterEachPiece)
{
    CCURLHelper helper;
    // After 1024 of 2048 bytes: range 2048, then the message "1kB of 2kB", then value 1024, the
    // message always before the value.
    EXPECT_EQ((std::vector<std::string>{"range 2048", "message Downloaded 1kB of 2kB...", "value 1024"}),
              progressOfTheFirstKilobyte(helper));
    const std::string piece(1024, 'a');

    CCURLHelper small;
    RecordingNotifier quiet;
    small.notifier = &quiet;
    // A 1000-byte piece stays under one kilobyte, so only the range from the header is reported.
    feed(small, "Content-Length: 1000\r\n");
    small.onData(piece.data(), 1, 1000);
    EXPECT_EQ((std::vector<std::string>{"range 1000"}), quiet.calls);
}

TEST(CCURLHelperCallbackTest, ContentLengthParsing)
{
    struct Case {
        const char* line;
        uint64_t length;
        bool ranged;
    };
    // Only a name written exactly as Content-Length is recognised. "12abc" still records 12 but
    // reports no range, while text that is not a number and a value too large both record 0.
    const Case cases[] = {
        {"Content-Length: 4096\r\n", 4096, true},
        {"Content-Length: 12abc\r\n", 12, false},
        {"Content-Length: abc\r\n", 0, false},
        {"Content-Length: 99999999999999999999999\r\n", 0, false},
        {"content-length: 77\r\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CCURLHelper helper;
        RecordingNotifier notifier;
        helper.notifier = &notifier;
        feed(helper, c.line);
        EXPECT_EQ(c.length, helper.getContentLength());
        EXPECT_EQ(c.ranged, !notifier.calls.empty());
    }
    // With no notifier set, the length is not recorded at all.
    CCURLHelper withoutNotifier;
    feed(withoutNotifier, "Content-Length: 4096\r\n");
    EXPECT_EQ(0u, withoutNotifier.getContentLength());
}

TEST(CCURLHelperCallbackTest, HeaderLineRules)
{
    CCURLHelper helper;
    // The status line and the empty line are not stored. Blanks before the colon are dropped from
    // the name, and the malformed line is skipped, which leaves four headers.
    feed(helper, "HTTP/1.1 200 OK\r\n");
    feed(helper, "\r\n");
    feed(helper, "Name  :value\r\n");
    feed(helper, "Colon:\r\n");
    feed(helper, "fn:image.bin\r\n");
    feed(helper, "Tabbed:\t \tvalue\r\n");
    feed(helper, "Bad: \xC3\x28\r\n"); // not UTF-8: ignored as a whole
    EXPECT_EQ(4u, helper.getResponseHeaders().size());
    // The value begins after the colon and any blanks; none of its own characters is lost.
    EXPECT_EQ("value", helper.getResponseHeader("Name"));
    EXPECT_EQ("image.bin", helper.getResponseHeader("fn"));
    EXPECT_EQ("value", helper.getResponseHeader("Tabbed"));
    EXPECT_EQ("", helper.getResponseHeader("Colon"));
    EXPECT_FALSE(helper.hasResponseHeader("Bad"));
}

TEST_F(CCURLHelperTest, SystemProxyIsUsedForRemoteAddresses)
{
    // The proxy receives the request with the full absolute URL in its request line.
    utiltest::TinyHttpServer proxyServer({"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok"});
    proxy.set("http://127.0.0.1:" + std::to_string(proxyServer.port()));
    CCURLHelper helper;
    helper.setURL("http://update.example.invalid/check?serial=1");
    // The proxy decision is made when the URL is set, before any transfer.
    EXPECT_TRUE(helper.isUsingProxy());
    wxMemoryOutputStream out;
    ASSERT_EQ(CURLE_OK, helper.perform(out));
    EXPECT_EQ("ok", body(out));
    ASSERT_EQ(1u, proxyServer.requests().size());
    EXPECT_EQ(0u, proxyServer.requests()[0].find("GET http://update.example.invalid/check?serial=1 HTTP/1.1\r\n"));
}

TEST_F(CCURLHelperTest, ConnectionFailureTextNamesTheProxyOnlyWhenOneIsUsed)
{
    // The same port with no listener serves as the dead proxy and as the direct target.
    const int nobody = utiltest::closedPort();
    proxy.set("http://127.0.0.1:" + std::to_string(nobody));
    CCURLHelper viaProxy;
    viaProxy.setURL("http://update.example.invalid/");
    EXPECT_EQ(CURLE_COULDNT_CONNECT, viaProxy.perform());
    // The connect-failure text names the proxy only when the helper is using one.
    EXPECT_EQ("Connection to server or proxy server failed", viaProxy.errorText(CURLE_COULDNT_CONNECT));

    CCURLHelper direct;
    direct.setURL("http://localhost:" + std::to_string(nobody) + "/");
    EXPECT_FALSE(direct.isUsingProxy());
    EXPECT_EQ(CURLE_COULDNT_CONNECT, direct.perform());
    EXPECT_EQ("Connection to server failed", direct.errorText(CURLE_COULDNT_CONNECT));
}

TEST_F(CCURLHelperTest, LocalAddressesAndIncompleteSettingsGoDirect)
{
    struct Case {
        const char* name;
        std::string proxySetting;
        std::string path;
    };
    const int nobody = utiltest::closedPort();
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(nobody);
    // Every URL points at 127.0.0.1. The words localhost and 192.168. appear only in the path or
    // query, and the three other settings give no usable proxy. In every case the dead proxy must
    // be bypassed and the server must see a plain path in the request line.
    const std::vector<Case> cases = {
        {"localhost in query", deadProxy, "/page?next=localhost"},
        {"192.168. in path", deadProxy, "/192.168./x"},
        {"proxy without port", "http://127.0.0.1", "/plain"},
        {"non-ASCII proxy host", "http://pr\xC3\xB6xy:3128", "/plain"},
        {"empty setting", "", "/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        utiltest::TinyHttpServer server({"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"});
        proxy.set(c.proxySetting);
        CCURLHelper helper;
        helper.setURL(local(server.port(), c.path));
        EXPECT_FALSE(helper.isUsingProxy());
        EXPECT_EQ(CURLE_OK, helper.perform());
        ASSERT_EQ(1u, server.requests().size());
        EXPECT_EQ(0u, server.requests()[0].find("GET " + c.path + " HTTP/1.1\r\n")) << server.requests()[0];
    }
}

TEST_F(CCURLHelperTest, ProxySettingIsFollowedPerUrl)
{
    // The choice is made again on each setURL: the private address goes direct and the public host
    // name uses the proxy. getSystemProxy splits the setting into host and port, dropping the
    // trailing slash.
    proxy.set("http://proxy.example:8080/");
    CCURLHelper helper;
    helper.setURL("https://192.168.1.20/update");
    EXPECT_FALSE(helper.isUsingProxy());
    helper.setURL("https://updates.example.com/update");
    EXPECT_TRUE(helper.isUsingProxy());
    bool useProxy = false;
    wxString host;
    int port = 0;
    zelutil::getSystemProxy("ignored", useProxy, host, port);
    EXPECT_TRUE(useProxy);
    EXPECT_EQ("proxy.example", host);
    EXPECT_EQ(8080, port);
}

TEST(CCURLHelperErrorTest, ErrorTextsAndResponseCodeWithoutHandle)
{
    CCURLHelper helper;
    // The response code is -1 before any transfer. Known codes get fixed texts, and other codes
    // fall back to libcurl's own description.
    EXPECT_EQ(-1, helper.getResponseCode());
    EXPECT_EQ("Could not resolve proxy server", helper.errorText(CURLE_COULDNT_RESOLVE_PROXY));
    EXPECT_EQ("Could not resolve server host name", helper.errorText(CURLE_COULDNT_RESOLVE_HOST));
    EXPECT_EQ("Connection to server failed", helper.errorText(CURLE_COULDNT_CONNECT));
    EXPECT_EQ("Connection to server timed out", helper.errorText(CURLE_OPERATION_TIMEDOUT));
    EXPECT_EQ(wxString::FromUTF8(curl_easy_strerror(CURLE_SSL_CONNECT_ERROR)), helper.errorText(35));
    // A handle already exists right after construction.
    EXPECT_NE(nullptr, helper.getHandle());
    // escape percent-encodes the text's UTF-8 bytes, space and ampersand included.
    EXPECT_EQ("a%20b%26c%C3%A9", helper.escape(wxString::FromUTF8("a b&c\xC3\xA9")));
}

#include "tests/support/TestCertificates.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

// Walks every object in the context's certificate store; objects that are not certificates give
// null and are skipped.
bool storeHolds(SSL_CTX* context, X509* certificate)
{
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(SSL_CTX_get_cert_store(context));
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509* held = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
        if (held && X509_cmp(held, certificate) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(CCURLHelperCallbackTest, TlsContextGetsTheExtraCertificateOnlyWhenSet)
{
    // A freshly made CA certificate that no store could already hold.
    testsupport::TestCertificate made;
    testsupport::makeTestCertificate(made, "vucan test ca");
    X509* certificate = made.certificate;
    ASSERT_NE(nullptr, certificate);
    // Two separate contexts, so the first can show that nothing is added while no certificate is
    // set.
    SSL_CTX* without = SSL_CTX_new(TLS_client_method());
    SSL_CTX* with = SSL_CTX_new(TLS_client_method());

    CCURLHelper helper;
    // onSSLContext returns 0 either way and adds caCertificate to the store only once it is set.
    EXPECT_EQ(0, helper.onSSLContext(without));
    EXPECT_FALSE(storeHolds(without, certificate));
    helper.caCertificate = certificate;
    EXPECT_EQ(0, helper.onSSLContext(with));
    EXPECT_TRUE(storeHolds(with, certificate));

    // Verification passes its result through; with no helper to find, the static entry refuses.
    EXPECT_EQ(1, helper.onVerify(1, nullptr));
    EXPECT_EQ(0, helper.onVerify(0, nullptr));
    X509_STORE_CTX* store = X509_STORE_CTX_new();
    // A fresh store context has no connection attached, so the static entry finds no helper to
    // call.
    EXPECT_EQ(0, CCURLHelper::verifyTrampoline(1, store));
    X509_STORE_CTX_free(store);

    SSL_CTX_free(with);
    SSL_CTX_free(without);
}

#include <wx/socket.h>
#include <wx/url.h>

TEST_F(CCURLHelperTest, ToolkitUrlsGetTheSystemProxyExceptForLocalAddresses)
{
    // wxURL needs sockets initialised; the test shuts them down again at the end.
    ASSERT_TRUE(wxSocketBase::Initialize());
    const std::string reply = "HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok";
    utiltest::TinyHttpServer proxyServer({reply});
    utiltest::TinyHttpServer directServer({reply});
    proxy.set("http://127.0.0.1:" + std::to_string(proxyServer.port()));
    auto fetch = [](const std::string& address) {
        wxURL url(address);
        std::unique_ptr<wxInputStream> in(url.GetInputStream());
        char text[3] = {};
        if (in)
            in->Read(text, 2);
        return std::string(text);
    };

    // A local address leaves the toolkit without a proxy: the request goes straight to the server.
    zelutil::getProxyFor("http://192.168.0.1/");
    EXPECT_EQ("ok", fetch(local(directServer.port(), "/direct")));
    ASSERT_EQ(1u, directServer.requests().size());
    EXPECT_EQ(0u, directServer.requests()[0].find("GET /direct HTTP/1.")) << directServer.requests()[0];

    // A remote address installs the system proxy for the toolkit, so the request reaches the proxy
    // server in absolute form.
    zelutil::getProxyFor("http://update.example.invalid/");
    EXPECT_EQ("ok", fetch("http://update.example.invalid/file.bin"));
    ASSERT_EQ(1u, proxyServer.requests().size());
    EXPECT_EQ(0u, proxyServer.requests()[0].find("GET http://update.example.invalid/file.bin HTTP/1."))
        << proxyServer.requests()[0];
    // The default proxy is global, so it is reset to keep later tests unaffected.
    wxURL::SetDefaultProxy(wxEmptyString);
    wxSocketBase::Shutdown();
}

// Which texts go through the catalog: one that "translates" every text, those that must stay as written included.
TEST(CCURLHelperTranslationTest, FailureAndProgressTextsAreLookedUpLibcurlsOwnAreNot)
{
    // libcurl's own SSL text also goes into the catalog, to show that errorText passes it through
    // untranslated.
    const std::string sslText = curl_easy_strerror(CURLE_SSL_CONNECT_ERROR);
    const char* const looked[] = {"Could not resolve proxy server", "Could not resolve server host name",
                                  "Connection to server failed", "Connection to server timed out",
                                  "Downloaded %lukB of %lukB..."};
    testsupport::CatalogEntries entries;
    for (const char* text : looked)
        entries.push_back({text, std::string("DE:") + text});
    entries.push_back({sslText, "DE:" + sslText});
    // Resets the global translations even when an assertion ends the test early.
    struct Restore {
        ~Restore() { wxTranslations::Set(nullptr); }
    } restore;
    ASSERT_TRUE(testsupport::useGermanCatalog(entries));

    CCURLHelper helper;
    const struct {
        int code;
        std::string text;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_PROXY, "DE:Could not resolve proxy server"},
        {CURLE_COULDNT_RESOLVE_HOST, "DE:Could not resolve server host name"},
        {CURLE_COULDNT_CONNECT, "DE:Connection to server failed"},
        {CURLE_OPERATION_TIMEDOUT, "DE:Connection to server timed out"},
        {CURLE_SSL_CONNECT_ERROR, sslText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, helper.errorText(c.code).utf8_string()) << c.code;

    // The progress format string is looked up before the numbers are filled in, so the prefix
    // comes before the filled-in text.
    EXPECT_EQ((std::vector<std::string>{"range 2048", "message DE:Downloaded 1kB of 2kB...", "value 1024"}),
              progressOfTheFirstKilobyte(helper));
}
