#pragma once
#include "util/CZELObject.h"
#include "util/MProgressNotifier.h"
#include "util/SystemProxy.h"

#include <cstdint>
#include <curl/curl.h>
#include <openssl/types.h>
#include <wx/hashmap.h>
#include <wx/stream.h>
#include <wx/string.h>

namespace zelutil {

/// Header names to values, compared exactly.
WX_DECLARE_STRING_HASH_MAP(wxString, TProperties);

/// One libcurl easy handle set up for the update client: proxy, request and response headers, body into a stream.
class CCURLHelper : public CZELObject {
public:
    /// No handle yet, empty header maps, connect time-out 15 s.
    CCURLHelper();
    /// Cleans the handle up.
    ~CCURLHelper() override;
    CCURLHelper(const CCURLHelper&) = delete;
    CCURLHelper& operator=(const CCURLHelper&) = delete;

    /// Body callback: counts, writes to the output stream, reports progress.
    virtual size_t onData(const char* data, size_t size, size_t count);
    /// Header-line callback: records "name: value" lines.
    virtual size_t onHeader(const char* data, size_t size, size_t count);
    /// TLS context callback: adds the extra CA certificate when one is set.
    virtual int onSSLContext(SSL_CTX* context);
    /// Certificate verification callback: returns the given result.
    virtual int onVerify(int preverified, X509_STORE_CTX* store);
    /// Resets the transfer counters; creates and sets up the handle the first time (throws Exception).
    virtual void init();

    /// OpenSSL verification callback that hands over to the helper stored on the TLS context (0 when none).
    static int verifyTrampoline(int preverified, X509_STORE_CTX* store);

    /// The handle (created on first use), for options the owner sets itself.
    CURL* getHandle();
    /// Connect time-out in seconds; effective only before the handle exists.
    void setConnectTimeout(long seconds);
    /// Sets the URL and the system proxy (none for local addresses).
    void setURL(const wxString& url);
    /// The User-Agent of every request.
    void setUserAgent(const wxString& agent);
    /// Stores or replaces a header sent with every later request.
    void setRequestHeader(const wxString& name, const wxString& value);
    /// The value recorded under exactly that name in the last transfer, or "".
    wxString getResponseHeader(const wxString& name) const;
    /// Whether the last transfer recorded a header of exactly that name (its value may be empty).
    bool hasResponseHeader(const wxString& name) const;
    /// URL-escapes the text.
    wxString escape(const wxString& text);
    /// Runs a transfer; the body is dropped. Returns libcurl's result code.
    int perform();
    /// Runs a transfer with the body written into `stream`. Returns libcurl's result code.
    int perform(wxOutputStream& stream);
    /// The HTTP status of the last transfer, -1 when unknown.
    long getResponseCode();
    /// A user text for a libcurl result code.
    wxString errorText(int code);

    /// Whether the last setURL applied a proxy.
    bool isUsingProxy() const { return useProxy; }
    /// All headers recorded in the last transfer.
    const TProperties& getResponseHeaders() const { return responseHeaders; }
    /// Body bytes received in the current transfer.
    uint64_t getReceived() const { return received; }
    /// Length announced by Content-Length, 0 when none was seen.
    uint64_t getContentLength() const { return contentLength; }
    /// Whether the last transfer was ended because its body would have passed maxBodyLength.
    bool isBodyTooLong() const { return bodyTooLong; }

    /// Most body bytes a transfer may bring (announced or received); a longer body ends it. 0: no limit.
    uint64_t maxBodyLength = 0;

    /// Extra CA certificate added to every TLS context (not owned), or null.
    X509* caCertificate = nullptr;
    /// Progress receiver (not owned), or null.
    MProgressNotifier* notifier = nullptr;

protected:
    TProperties responseHeaders;
    TProperties requestHeaders;
    CURL* handle = nullptr;
    uint64_t received = 0;
    uint64_t contentLength = 0;
    wxOutputStream* outputStream = nullptr;
    bool useProxy = false;
    bool bodyTooLong = false;
    int64_t connectTimeout = 15;
};

} // namespace zelutil
