// The loopback HTTPS update server of the tests.
#include "tests/updateserver/LoopbackUpdateServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <openssl/err.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace updatetest {

namespace {

// Reason phrase for the status line. Codes not listed, such as 503, get the generic "Status".
const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Each byte goes through unsigned char so that bytes above 127 do not reach tolower as negative
// values.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The client's offer is recorded, and HTTP/1.1 chosen when offered (h2 would leave the exchange unreadable).
int selectProtocol(SSL* ssl, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
                   unsigned int inLength, void*)
{
    // The per-connection string that serve registers as app data; when it is null, the offer is
    // not recorded.
    auto* offered = static_cast<std::string*>(SSL_get_app_data(ssl));
    int choice = -1;
    // The ALPN list is length-prefixed. For example, "\x02h2\x08http/1.1" has h2 at offset 0 and
    // http/1.1 at offset 3, and the recorded offer becomes "h2,http/1.1".
    for (unsigned int i = 0; i < inLength;) {
        const unsigned int length = in[i];
        const std::string name(reinterpret_cast<const char*>(in + i + 1), length);
        if (offered) {
            if (!offered->empty())
                *offered += ",";
            *offered += name;
        }
        if (name == "http/1.1")
            choice = static_cast<int>(i);
        i += 1 + length;
    }
    // With no http/1.1 offered, NOACK lets the handshake go on without a selected protocol instead
    // of failing.
    if (choice < 0)
        return SSL_TLSEXT_ERR_NOACK;
    *out = in + choice + 1;
    *outLength = in[choice];
    return SSL_TLSEXT_ERR_OK;
}

// Reads until `buffer` holds `needed` bytes; false when the connection ended first.
bool readAtLeast(SSL* ssl, std::string& buffer, size_t needed)
{
    char chunk[4096];
    while (buffer.size() < needed) {
        // A zero or negative result means the peer closed the connection or the read failed.
        const int got = SSL_read(ssl, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

// Reads until the buffer contains the blank line ending the head. headEnd is its offset, and bytes
// after it (body or a next request) stay in the buffer.
bool readHead(SSL* ssl, std::string& buffer, size_t& headEnd)
{
    char chunk[4096];
    for (;;) {
        // Searched before every read, since an earlier read may already hold a whole head.
        headEnd = buffer.find("\r\n\r\n");
        if (headEnd != std::string::npos)
            return true;
        const int got = SSL_read(ssl, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(got));
    }
}

// Splits the request line into method, path and version. Each header line is recorded with leading
// spaces of its value removed; name case is kept, and duplicates are kept in order.
void parseHead(const std::string& head, RecordedRequest& request)
{
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t space1 = first.find(' ');
    const size_t space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    request.path = first.substr(space1 + 1, space2 - space1 - 1);
    request.version = first.substr(space2 + 1);
    // Skips the CRLF that ends the request line.
    size_t start = lineEnd + 2;
    while (start < head.size()) {
        lineEnd = head.find("\r\n", start);
        if (lineEnd == std::string::npos)
            lineEnd = head.size();
        const std::string line = head.substr(start, lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            request.headers.emplace_back(line.substr(0, colon), line.substr(value));
        }
        start = lineEnd + 2;
    }
}

// Splits a multipart/form-data body into its parts and keeps the "call" part.
void parseForm(const std::string& contentType, const std::string& body, RecordedRequest& request)
{
    // The boundary runs from after "boundary=" to the end of the header. For example,
    // "multipart/form-data; boundary=XYZ" gives the delimiter "--XYZ".
    const size_t at = contentType.find("boundary=");
    if (at == std::string::npos)
        return;
    const std::string delimiter = "--" + contentType.substr(at + 9);
    size_t position = body.find(delimiter);
    while (position != std::string::npos) {
        position += delimiter.size();
        // "--" right after a delimiter marks the closing delimiter.
        if (body.compare(position, 2, "--") == 0)
            break;
        position += 2; // CRLF after the delimiter
        const size_t headEnd = body.find("\r\n\r\n", position);
        const size_t next = body.find("\r\n" + delimiter, position);
        // A part needs a blank line before the next delimiter; otherwise parsing stops with the
        // parts found so far.
        if (headEnd == std::string::npos || next == std::string::npos || headEnd > next)
            break;
        const std::string head = body.substr(position, headEnd - position);
        const std::string data = body.substr(headEnd + 4, next - headEnd - 4);
        std::string disposition;
        size_t lineStart = 0;
        while (lineStart < head.size()) {
            size_t lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos)
                lineEnd = head.size();
            const std::string line = head.substr(lineStart, lineEnd - lineStart);
            // Header names in a part compare case-insensitively, hence the lowercase prefix test.
            if (lower(line).rfind("content-disposition:", 0) == 0)
                disposition = line.substr(line.find(':') + 1);
            lineStart = lineEnd + 2;
        }
        std::string name;
        const size_t nameAt = disposition.find("name=\"");
        if (nameAt != std::string::npos)
            name = disposition.substr(nameAt + 6, disposition.find('"', nameAt + 6) - nameAt - 6);
        // Every part name is recorded in order, an unnamed part as an empty string.
        request.partNames.push_back(name);
        if (name == "call") {
            request.callDisposition = disposition;
            request.call = data;
            // decoded stays false when the call part is not a valid request message; call keeps
            // its raw bytes either way.
            request.decoded = request.request.ParseFromString(data);
        }
        // Skips the CRLF so that position lands on the next delimiter again.
        position = next + 2;
    }
}

bool writeAll(SSL* ssl, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // SSL_write may write only part of the data, so the loop continues from where it stopped.
        const int put = SSL_write(ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (put <= 0)
            return false;
        sent += static_cast<size_t>(put);
    }
    return true;
}

} // namespace

// Deterministic filler: byte i is i*31 + i/256 truncated to a char, so a body of any length can be
// regenerated and compared.
std::string pattern(size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 31 + i / 256);
    return bytes;
}

// Returns the first header whose name matches exactly, case included. An absent header gives an
// empty string, which hasHeader tells apart from an empty value.
std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& entry : headers)
        if (entry.first == name)
            return entry.second;
    return std::string();
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    for (const auto& entry : headers)
        if (entry.first == name)
            return true;
    return false;
}

// The Set-Cookie header is added only for a non-empty cookie. SerializePartial serialises even
// when required fields are missing.
ScriptedReply ScriptedReply::message(const qorcode::pbResponse& reply, const std::string& cookie)
{
    ScriptedReply made;
    made.headers.emplace_back("Content-Type", "application/x-protobuf");
    if (!cookie.empty())
        made.headers.emplace_back("Set-Cookie", cookie);
    made.body = reply.SerializePartialAsString();
    return made;
}

ScriptedReply ScriptedReply::file(const std::string& name, const std::string& bytes)
{
    ScriptedReply made;
    made.headers.emplace_back("Content-Type", "application/octet-stream");
    made.headers.emplace_back("fn", name);
    made.body = bytes;
    return made;
}

ScriptedReply ScriptedReply::raw(int status, Headers headers, std::string body)
{
    ScriptedReply made;
    made.status = status;
    made.headers = std::move(headers);
    made.body = std::move(body);
    return made;
}

// The body is not stored: answer generates it from pattern() while sending. announced chooses
// between Content-Length and ending the body by closing.
ScriptedReply ScriptedReply::large(size_t length, bool announced)
{
    ScriptedReply made;
    made.headers.emplace_back("Content-Type", "application/x-protobuf");
    made.generated = length;
    made.announceLength = announced;
    return made;
}

ScriptedReply ScriptedReply::stall()
{
    ScriptedReply made;
    made.kind = Kind::Stall;
    return made;
}

ScriptedReply ScriptedReply::trickle(const std::string& name, const std::string& bytes, size_t piece,
                                     int everyMillis, size_t stopAfter)
{
    ScriptedReply made = file(name, bytes);
    // A piece of at least one byte keeps trickleBody advancing.
    made.pieceBytes = std::max<size_t>(piece, 1);
    made.pieceMillis = everyMillis;
    made.stopAfter = stopAfter;
    return made;
}

ScriptedReply ScriptedReply::close()
{
    ScriptedReply made;
    made.kind = Kind::Close;
    return made;
}

LoopbackUpdateServer::LoopbackUpdateServer(ServerIdentity identity)
{
    // Each server its own CA name, so that one server's CA is plainly not another's issuer.
    static std::atomic<int> servers{0};
    const std::string caName = "vucan loopback test ca " + std::to_string(++servers);
    testsupport::makeTestCertificate(ca, caName.c_str(), nullptr, 1);
    testsupport::CertificateTerms terms;
    if (identity == ServerIdentity::Expired) {
        // Valid from two days ago until one day ago, so the certificate is already expired.
        terms.validFromSeconds = -2 * 86400;
        terms.validToSeconds = -86400;
    } else if (identity == ServerIdentity::OtherHost) {
        terms.names = "DNS:update.example.com";
    }
    if (identity == ServerIdentity::SelfSigned)
        testsupport::makeTestCertificate(server, "127.0.0.1", nullptr, 2);
    else
        testsupport::makeTestCertificate(server, "127.0.0.1", &ca, 2, terms);

    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/vucan-update-ca-XXXXXX.pem";
    // The suffix length 4 keeps ".pem" after the randomised XXXXXX.
    const int file = ::mkstemps(&pattern[0], 4);
    const std::string pem = ca.pem();
    if (file >= 0) {
        const ssize_t written = ::write(file, pem.data(), pem.size());
        (void)written;
        ::close(file);
        // Set only when the file was created; the destructor unlinks only a set path.
        caPath = pattern;
    }

    context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, server.certificate);
    SSL_CTX_use_PrivateKey(context, server.key);
    // The callback argument is null because selectProtocol finds its string through each
    // connection's app data.
    SSL_CTX_set_alpn_select_cb(context, &selectProtocol, nullptr);
    // Started last, once the context is complete, since connection threads use it.
    acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackUpdateServer::~LoopbackUpdateServer()
{
    // Stops and joins every thread before the context they use is freed.
    stop();
    SSL_CTX_free(context);
    if (!caPath.empty())
        ::unlink(caPath.c_str());
}

void LoopbackUpdateServer::stop()
{
    // Makes stop idempotent, so an explicit stop followed by the destructor's call is harmless.
    if (stopped)
        return;
    stopped = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        // Shutting the sockets down makes blocked SSL_read calls in connection threads return.
        for (int socket : openSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // Wakes connections waiting in a stall, in a cut-off trickle or in pause.
    wake.notify_all();
    // Closing the listener makes accept fail, which ends acceptLoop.
    listener.close();
    acceptor.join();
    for (std::thread& connection : connections)
        connection.join();
}

void LoopbackUpdateServer::script(const std::vector<ScriptedReply>& replies)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Replies are appended and taken in order by whichever request arrives next, on any
    // connection.
    pending.insert(pending.end(), replies.begin(), replies.end());
}

std::string LoopbackUpdateServer::url() const
{
    return "https://127.0.0.1:" + std::to_string(port()) + "/vucan/rpvucan";
}

std::vector<RecordedRequest> LoopbackUpdateServer::requests()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy taken under the lock, so callers may read it while connections keep
    // recording.
    return received;
}

void LoopbackUpdateServer::acceptLoop()
{
    // A client that gives up closes its end while a reply or handshake is being written: that must end the
    // connection with an error, not the test process by SIGPIPE. Connection threads inherit the mask.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        const int socket = listener.accept();
        if (socket < 0)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        // A connection accepted while stop runs is closed instead of served, so no thread starts
        // after stop's joins.
        if (stopping) {
            ::close(socket);
            return;
        }
        openSockets.push_back(socket);
        // Sockets and threads are recorded under the mutex, which stop also holds while shutting
        // them down.
        connections.emplace_back([this, socket] { serve(socket); });
    }
}

void LoopbackUpdateServer::serve(int socket)
{
    std::string offered;
    SSL* ssl = SSL_new(context);
    // selectProtocol fills this string during SSL_accept, and each request on the connection
    // records it.
    SSL_set_app_data(ssl, &offered);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) != 1) {
        // A client that does not trust the certificate ends here.
        ERR_clear_error();
    } else {
        std::string buffer;
        size_t headEnd = 0;
        // Several requests may come over one kept-alive connection.
        while (readHead(ssl, buffer, headEnd)) {
            RecordedRequest request;
            request.alpn = offered;
            parseHead(buffer.substr(0, headEnd), request);
            buffer.erase(0, headEnd + 4);
            const std::string length = request.header("Content-Length");
            // Without Content-Length the body is taken as empty.
            const size_t bodyLength = length.empty() ? 0 : std::stoul(length);
            if (!readAtLeast(ssl, buffer, bodyLength))
                break;
            parseForm(request.header("Content-Type"), buffer.substr(0, bodyLength), request);
            buffer.erase(0, bodyLength);

            // Once the script is used up, a request gets an empty 404.
            ScriptedReply reply = ScriptedReply::raw(404, {}, "");
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Recorded before any stall, so requests() shows a stalled request while it waits.
                received.push_back(request);
                if (!pending.empty()) {
                    reply = pending.front();
                    pending.pop_front();
                }
                // The wait releases the mutex and holds the reply back until stop.
                if (reply.kind == ScriptedReply::Kind::Stall)
                    wake.wait(lock, [this] { return stopping; });
            }
            // Stall and Close replies end the connection, as does a failed write or a reply
            // without length.
            if (reply.kind != ScriptedReply::Kind::Answer || !answer(ssl, reply))
                break;
        }
    }
    SSL_free(ssl);
    // Closing the socket and marking its entry -1 under the mutex keeps stop from shutting down a
    // closed or reused descriptor.
    std::lock_guard<std::mutex> lock(mutex);
    ::close(socket);
    for (int& open : openSockets)
        if (open == socket)
            open = -1;
}

bool LoopbackUpdateServer::answer(SSL* ssl, const ScriptedReply& reply)
{
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    for (const auto& header : reply.headers)
        text += header.first + ": " + header.second + "\r\n";
    // A generated length takes precedence over the stored body.
    const size_t length = reply.generated ? reply.generated : reply.body.size();
    if (reply.announceLength)
        text += "Content-Length: " + std::to_string(length) + "\r\n";
    else
        text += "Connection: close\r\n";
    text += "\r\n";
    // Trickled replies send the head at once and the body slowly.
    if (reply.pieceBytes)
        return writeAll(ssl, text) && trickleBody(ssl, reply);
    if (!reply.generated)
        text += reply.body;
    if (!writeAll(ssl, text))
        return false;
    for (size_t made = 0; made < reply.generated;) {
        const std::string piece = pattern(std::min<size_t>(reply.generated - made, 1 << 16));
        if (!writeAll(ssl, piece))
            return false;
        made += piece.size();
    }
    // Without a length the body ends with the connection.
    if (!reply.announceLength)
        SSL_shutdown(ssl);
    // A reply without length returns false, ending serve's loop, since its body ended with the
    // connection.
    return reply.announceLength;
}

bool LoopbackUpdateServer::trickleBody(SSL* ssl, const ScriptedReply& reply)
{
    // stopAfter cuts the body short. For example, with a 10-byte body, 4-byte pieces and stopAfter
    // 6, pieces of 4 and 2 bytes are sent, then the connection waits for stop.
    const size_t end = std::min(reply.body.size(), reply.stopAfter);
    for (size_t sent = 0; sent < end; sent += reply.pieceBytes) {
        if (!pause(reply.pieceMillis) ||
            !writeAll(ssl, reply.body.substr(sent, std::min(reply.pieceBytes, end - sent))))
            return false;
    }
    // A cut-short body never completes; the connection waits until the server stops.
    if (end < reply.body.size()) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stopping; });
        return false;
    }
    return true;
}

// False when the server stops meanwhile.
bool LoopbackUpdateServer::pause(int millis)
{
    std::unique_lock<std::mutex> lock(mutex);
    // wait_for with a predicate returns true when stopping became true, so the pause reports false
    // then.
    return !wake.wait_for(lock, std::chrono::milliseconds(millis), [this] { return stopping; });
}

} // namespace updatetest
