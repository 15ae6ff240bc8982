/*
 * Wraps one libcurl easy handle whose body, header and TLS-context callbacks come back to the
 * helper through the file-local trampolines, which cast libcurl's user pointer back to
 * CCURLHelper. init creates and configures the handle once and resets the per-transfer counters on
 * every call. perform turns requestHeaders into a header list, clears responseHeaders and runs the
 * transfer. Meanwhile onHeader fills responseHeaders and contentLength, and onData counts bytes,
 * writes them to the stream installed by perform(wxOutputStream&) and updates the notifier. Both
 * callbacks end the transfer early, setting bodyTooLong, when maxBodyLength would be passed.
 */
#include "util/CCURLHelper.h"
#include "util/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <wx/intl.h>

namespace zelutil {

namespace {

// Where the verification callback would find its helper on a TLS context; reserved on first init.
int sslContextIndex = -1;

size_t dataTrampoline(char* data, size_t size, size_t count, void* helper)
{
    return static_cast<CCURLHelper*>(helper)->onData(data, size, count);
}

size_t headerTrampoline(char* data, size_t size, size_t count, void* helper)
{
    return static_cast<CCURLHelper*>(helper)->onHeader(data, size, count);
}

// onSSLContext returns 0, which casts to CURLE_OK; any other value would make libcurl fail the
// connection with that code.
CURLcode sslContextTrampoline(CURL*, void* context, void* helper)
{
    return static_cast<CURLcode>(static_cast<CCURLHelper*>(helper)->onSSLContext(static_cast<SSL_CTX*>(context)));
}

} // namespace

CCURLHelper::CCURLHelper() = default;

CCURLHelper::~CCURLHelper()
{
    if (handle)
        curl_easy_cleanup(handle);
}

size_t CCURLHelper::onData(const char* data, size_t size, size_t count)
{
    const size_t bytes = size * count;
    // Returning anything but size*count makes libcurl stop with a write error, so each early 0
    // aborts the transfer. The test subtracts so received+bytes cannot overflow, and min keeps the
    // subtraction from wrapping. Example: limit 1000, received 900, a 200-byte chunk gives 200 >
    // 100, so bodyTooLong is set and nothing is counted.
    if (maxBodyLength && bytes > maxBodyLength - std::min(received, maxBodyLength)) {
        bodyTooLong = true;
        return 0;
    }
    received += bytes;
    if (outputStream) {
        outputStream->Write(data, bytes);
        if (outputStream->GetLastError() == wxSTREAM_WRITE_ERROR)
            return 0;
    }
    // Progress is reported only for bodies announced at 1 kB or more; setValue gets raw bytes,
    // matching the byte range onHeader sets.
    if (notifier && contentLength >= 1024) {
        notifier->setMessage(wxString::Format(_("Downloaded %lukB of %lukB..."),
                                              static_cast<unsigned long>(received / 1024),
                                              static_cast<unsigned long>(contentLength / 1024)));
        notifier->setValue(static_cast<int>(received));
    }
    return bytes;
}

size_t CCURLHelper::onHeader(const char* data, size_t size, size_t count)
{
    const size_t bytes = size * count;
    // Each call carries one raw line with its CRLF, which the end trim removes; the status line
    // and the closing blank line have no colon and are skipped.
    wxString line = wxString::FromUTF8(data, bytes);
    line.Trim(true);
    const int colon = line.Find(':');
    if (line.empty() || colon == wxNOT_FOUND)
        return bytes;

    wxString name = line.Left(static_cast<size_t>(colon));
    name.Trim(true);
    // The value starts after the colon and any blanks ("fn:image.bin" and "fn: image.bin" alike).
    wxString value = line.Mid(static_cast<size_t>(colon) + 1);
    value.Trim(false);
    value.Trim(true);

    // This parse needs a notifier, the exact-case name and a leading digit. An out-of-range value
    // is ignored, and a number followed by other text sets contentLength but not the range.
    if (notifier && name == "Content-Length") {
        const wxScopedCharBuffer digits = value.utf8_str();
        const char* text = digits.data();
        if (text && *text >= '0' && *text <= '9') {
            char* end = nullptr;
            errno = 0;
            const unsigned long long parsed = std::strtoull(text, &end, 10);
            if (errno != ERANGE) {
                contentLength = parsed;
                if (*end == '\0')
                    notifier->setRange(static_cast<int>(contentLength));
            }
        }
    }
    // A body announced too long is refused before any of it arrives.
    if (maxBodyLength && name.IsSameAs("Content-Length", false)) {
        unsigned long long announced = 0;
        // A 0 return here aborts the transfer too; a value ToULongLong cannot parse passes,
        // leaving only the received-byte limit.
        if (value.ToULongLong(&announced) && announced > maxBodyLength) {
            bodyTooLong = true;
            return 0;
        }
    }

    // Repeated names are joined in arrival order: "Via: a" then "Via: b" records "a,b".
    TProperties::iterator existing = responseHeaders.find(name);
    if (existing != responseHeaders.end())
        existing->second = existing->second + "," + value;
    else
        responseHeaders[name] = value;
    return bytes;
}

int CCURLHelper::onSSLContext(SSL_CTX* context)
{
    // The certificate goes into the store of each new TLS context; without a certificate or
    // context the store is left untouched.
    if (caCertificate && context)
        X509_STORE_add_cert(SSL_CTX_get_cert_store(context), caCertificate);
    return 0;
}

int CCURLHelper::onVerify(int preverified, X509_STORE_CTX*)
{
    return preverified;
}

int CCURLHelper::verifyTrampoline(int preverified, X509_STORE_CTX* store)
{
    // Verification fails with 0 unless the chain store → SSL → SSL_CTX → helper at sslContextIndex
    // is complete.
    if (sslContextIndex < 0 || !store)
        return 0;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    SSL_CTX* context = ssl ? SSL_get_SSL_CTX(ssl) : nullptr;
    auto* helper = context ? static_cast<CCURLHelper*>(SSL_CTX_get_ex_data(context, sslContextIndex)) : nullptr;
    return helper ? helper->onVerify(preverified, store) : 0;
}

void CCURLHelper::init()
{
    // The counters reset on every call, including through setURL and getHandle, so they cover only
    // the transfer after the latest one.
    received = 0;
    contentLength = 0;
    bodyTooLong = false;
    if (handle)
        return;
    // The options below are set only when the handle is first made, so a later setConnectTimeout
    // does not reach this handle.
    handle = curl_easy_init();
    if (!handle)
        throw Exception("failed to init curl", -1);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    // Over HTTP/2 header names arrive in lower case and the exact-case look-ups would miss them.
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &dataTrampoline);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &headerTrampoline);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &sslContextTrampoline);
    if (sslContextIndex < 0)
        sslContextIndex = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
}

CURL* CCURLHelper::getHandle()
{
    init();
    return handle;
}

void CCURLHelper::setConnectTimeout(long seconds)
{
    connectTimeout = seconds;
}

void CCURLHelper::setURL(const wxString& url)
{
    init();
    curl_easy_setopt(handle, CURLOPT_URL, url.utf8_str().data());
    wxString host;
    int port = 0;
    getSystemProxy(url, useProxy, host, port);
    // useProxy is reset when no proxy applies so that isUsingProxy and errorText describe this URL
    // rather than an earlier one.
    if (useProxy && !isLocalURL(url)) {
        curl_easy_setopt(handle, CURLOPT_PROXY, wxString::Format("%s:%d", host, port).utf8_str().data());
    } else {
        useProxy = false;
        // An empty proxy: none at all, whatever the environment says.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    }
}

void CCURLHelper::setUserAgent(const wxString& agent)
{
    init();
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.utf8_str().data());
}

void CCURLHelper::setRequestHeader(const wxString& name, const wxString& value)
{
    requestHeaders[name] = value;
}

wxString CCURLHelper::getResponseHeader(const wxString& name) const
{
    const TProperties::const_iterator found = responseHeaders.find(name);
    return found != responseHeaders.end() ? found->second : wxString();
}

bool CCURLHelper::hasResponseHeader(const wxString& name) const
{
    return responseHeaders.find(name) != responseHeaders.end();
}

wxString CCURLHelper::escape(const wxString& text)
{
    init();
    char* escaped = curl_easy_escape(handle, text.utf8_str().data(), 0);
    if (!escaped)
        return wxString();
    const wxString result = wxString::FromUTF8(escaped);
    curl_free(escaped);
    return result;
}

int CCURLHelper::perform()
{
    init();
    // Headers of the previous transfer are dropped first, so after a failure only what this
    // transfer received is left.
    responseHeaders.clear();
    curl_slist* headers = nullptr;
    for (TProperties::const_iterator it = requestHeaders.begin(); it != requestHeaders.end(); ++it) {
        const wxString line = it->first + ": " + it->second;
        headers = curl_slist_append(headers, line.utf8_str().data());
    }
    CURLcode result;
    if (headers) {
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        result = curl_easy_perform(handle);
        // The handle must not keep a pointer to the list that is freed now.
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(headers);
    } else {
        result = curl_easy_perform(handle);
    }
    return static_cast<int>(result);
}

int CCURLHelper::perform(wxOutputStream& stream)
{
    // The stream is installed for this transfer only and removed on both the normal and the
    // exception path, so a later perform() drops the body again.
    outputStream = &stream;
    int result = 0;
    try {
        result = perform();
    } catch (...) {
        outputStream = nullptr;
        throw;
    }
    outputStream = nullptr;
    return result;
}

long CCURLHelper::getResponseCode()
{
    if (!handle)
        return -1;
    long code = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return -1;
    return code;
}

wxString CCURLHelper::errorText(int code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return _("Could not resolve proxy server");
    case CURLE_COULDNT_RESOLVE_HOST:
        return _("Could not resolve server host name");
    case CURLE_COULDNT_CONNECT:
        return useProxy ? _("Connection to server or proxy server failed") : _("Connection to server failed");
    case CURLE_OPERATION_TIMEDOUT:
        return _("Connection to server timed out");
    default:
        return wxString::FromUTF8(curl_easy_strerror(static_cast<CURLcode>(code)));
    }
}

} // namespace zelutil
