// The update jobs' base: HTTP client set-up, progress events and one request to the update server.
#include "update/CRPCFuture.h"
#include "update/ServerText.h"
#include "update/UpdateServer.h"
#include "util/IOException.h"
#include "util/SystemUtils.h"

#include <cstdio>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <vector>
#include <wx/intl.h>
#include <wx/log.h>

wxString CRPCFuture::s_sessionCookie;

namespace {

uint32_t now32()
{
    return static_cast<uint32_t>(zelutil::currentMillis());
}

// One certificate from a PEM file, or null (logged) when the file cannot be read.
X509* loadCertificate(const wxString& path)
{
    FILE* file = std::fopen(path.utf8_str().data(), "rb");
    X509* certificate = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file)
        std::fclose(file);
    if (!certificate)
        wxLogError("Cannot read the update server's CA certificate %s", path);
    return certificate;
}

// The TLS handshake failed on the server's certificate: no request was sent.
bool IsIdentityFailure(int result)
{
    return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_ISSUER_ERROR ||
           result == CURLE_SSL_PINNEDPUBKEYNOTMATCH || result == CURLE_SSL_INVALIDCERTSTATUS;
}

wxString UnrecognizedResponseText()
{
    return wxString::Format(_("The server returned an unrecognized response.<br>Please try again, and if the "
                              "problem persists, contact %s."),
                            update::ContactAddress());
}

} // namespace

CRPCFuture::CRPCFuture()
{
    m_curl.setUserAgent("vuCANConfigTool");
    // Firmware reaches a controller that drives brake lights: the server must prove who it is.
    CURL* handle = m_curl.getHandle();
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    const wxString caFile = update::ExtraCAFile();
    if (!caFile.empty()) {
        m_extraCA = loadCertificate(caFile);
        m_curl.caCertificate = m_extraCA;
    }
    m_curl.notifier = this;
    m_curl.maxBodyLength = kMaxReplyBody;
    m_url = update::ServerURL();
    m_curl.setURL(m_url);
}

CRPCFuture::~CRPCFuture()
{
    m_curl.caCertificate = nullptr;
    if (m_extraCA)
        X509_free(m_extraCA);
}

void CRPCFuture::PostProgress(const wxString& text, int position, long maximum)
{
    if (!m_progressTarget)
        return;
    wxCommandEvent event(wxEVT_BUTTON, m_progressId);
    event.SetString(text);
    event.SetInt(position);
    event.SetExtraLong(maximum);
    m_progressTarget->AddPendingEvent(event);
}

void CRPCFuture::byteTxed()
{
    ++m_position;
    const uint32_t now = now32();
    if (now - m_lastPost < 11)
        return;
    PostProgress(m_statusText + " ", static_cast<int>(m_position), static_cast<long>(m_maximum));
    m_lastPost = now;
}

void CRPCFuture::setRange(int maximum)
{
    m_maximum = static_cast<uint32_t>(maximum);
    m_position = 0;
    m_lastPost = now32();
}

void CRPCFuture::setValue(int position)
{
    m_position = static_cast<uint32_t>(position);
}

void CRPCFuture::setPulse(bool) {}

void CRPCFuture::setMessage(const wxString& text)
{
    const uint32_t now = now32();
    if (now - m_lastPost < 1001)
        return;
    PostProgress(m_statusText + "<br>" + text, 0, 0);
    m_lastPost = now;
}

void CRPCFuture::SendRequest(const qorcode::pbRequest& request, qorcode::pbResponse& reply, wxMemoryOutputStream& body)
{
    // A request without its required type would be refused by the server; say so here instead.
    std::vector<unsigned char> bytes(request.ByteSizeLong());
    if (!request.IsInitialized() || !request.SerializeToArray(bytes.data(), static_cast<int>(bytes.size())))
        throw zelutil::IOException("Failed to serialize request", -1);

    if (!s_sessionCookie.empty()) {
        m_curl.setRequestHeader("Cookie", s_sessionCookie);
    } else {
        // A new exchange: the system's proxy setting may have changed since the last one.
        m_curl.setURL(m_url);
        m_curl.setRequestHeader("Cookie", "");
    }

    CURL* handle = m_curl.getHandle();
    curl_mime* form = curl_mime_init(handle);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "call");
    curl_mime_data(part, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, m_connectTimeoutMs);
    // No limit on the whole transfer: an image that keeps coming over a slow link must arrive, or the controller,
    // already switched to its bootloader, is left without firmware. Only a reply that stalls is given up.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, m_stallTimeoutSeconds);
    m_curl.setRequestHeader("Expect", "");

    int result = 0;
    try {
        result = m_curl.perform(body);
    } catch (...) {
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr));
        curl_mime_free(form);
        throw;
    }
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr));
    curl_mime_free(form);

    if (m_curl.isBodyTooLong()) {
        wxLogError("ERROR: reply body above %llu bytes refused", static_cast<unsigned long long>(kMaxReplyBody));
        throw zelutil::IOException(UnrecognizedResponseText(), -1);
    }
    if (result != 0) {
        wxString text = m_curl.errorText(result);
        wxLogError("ERROR: %s", text);
        if (IsIdentityFailure(result))
            throw zelutil::IOException(
                wxString::Format(_("The identity of the update server could not be verified, so nothing was sent "
                                   "to it.<br>Please try again later, and if the problem persists, contact %s."),
                                 update::ContactAddress()),
                -1);
        if (result == CURLE_COULDNT_CONNECT)
            text = _("Server is currently unavailable");
        throw zelutil::IOException(
            wxString::Format(_("Failed to connect to server: %s<br>Please check that your internet connection is "
                               "functioning normally and try again."),
                             text),
            -1);
    }

    AcceptReply(m_curl.getResponseCode(), reply, body);
}

void CRPCFuture::AcceptReply(long status, qorcode::pbResponse& reply, wxMemoryOutputStream& body)
{
    if (status != 200 && status != 201)
        throw zelutil::IOException(
            wxString::Format(_("The server experienced an error while handling the request (%ld).<br>Please try "
                               "again, and if the problem persists, contact %s."),
                             status, update::ContactAddress()),
            -1);

    if (m_curl.getResponseHeader("Content-Type") == "application/octet-stream")
        return;

    // Parsed where it was received: a second copy of a large body would double what the reply costs.
    const size_t length = body.GetLength();
    const void* bytes = length ? body.GetOutputStreamBuffer()->GetBufferStart() : nullptr;
    if (length > kMaxReplyBody || !reply.ParseFromArray(bytes, static_cast<int>(length)))
        throw zelutil::IOException(UnrecognizedResponseText(), -1);

    const wxString cookie = m_curl.getResponseHeader("Set-Cookie");
    if (!cookie.empty())
        s_sessionCookie = cookie;

    if (reply.type() == qorcode::pbResponse::ERROR)
        throw zelutil::IOException(update::ServerText(reply.error_text()), -1);
}
