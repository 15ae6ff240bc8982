#pragma once
// A real HTTPS update server on 127.0.0.1 for the tests: its own CA and certificate made for the run, scripted
// replies in order, and every request recorded with its "call" part decoded.
#include "rpc/updaterpc.pb.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/TestCertificates.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <openssl/ssl.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace updatetest {

/// `length` bytes of a pattern that repeats neither every 128 nor every 256 bytes, for test images and files.
std::string pattern(size_t length);

/// Header lines as sent, names in their exact case.
using Headers = std::vector<std::pair<std::string, std::string>>;

/// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string version;      ///< "HTTP/1.1"
    Headers headers;          ///< in the order received
    std::string alpn;         ///< protocols the client offered in the TLS handshake, comma separated
    std::vector<std::string> partNames;  ///< names of the multipart parts, in order
    std::string callDisposition;         ///< Content-Disposition of the "call" part
    std::string call;                    ///< bytes of the "call" part
    bool decoded = false;                ///< the "call" part parsed as a complete request
    qorcode::pbRequest request;          ///< the decoded request

    /// The value of the first header of exactly that name, or "".
    std::string header(const std::string& name) const;
    /// Whether a header of exactly that name was sent.
    bool hasHeader(const std::string& name) const;
};

/// What the server does with one request.
struct ScriptedReply {
    enum class Kind { Answer, Stall, Close };
    Kind kind = Kind::Answer;
    int status = 200;
    Headers headers;
    std::string body;
    size_t generated = 0;         ///< when not 0: a body of this many pattern bytes, made as it is sent
    bool announceLength = true;   ///< false: no Content-Length; the body ends when the connection closes
    size_t pieceBytes = 0;        ///< when not 0: the body goes out in pieces of this many bytes
    int pieceMillis = 0;          ///< the pause before each piece
    size_t stopAfter = std::string::npos; ///< no body byte beyond this many is sent (until the server stops)

    /// A message reply ("Content-Type: application/x-protobuf"), with a Set-Cookie when given.
    static ScriptedReply message(const qorcode::pbResponse& reply, const std::string& cookie = "");
    /// A file reply: "Content-Type: application/octet-stream" and the "fn" header.
    static ScriptedReply file(const std::string& name, const std::string& bytes);
    /// Any status, headers and body.
    static ScriptedReply raw(int status, Headers headers, std::string body);
    /// A message-typed reply of `length` pattern bytes that the server never holds whole, with or without its
    /// Content-Length.
    static ScriptedReply large(size_t length, bool announced);
    /// Reads the request and never answers (until the server stops or the client gives up).
    static ScriptedReply stall();
    /// A file reply whose body goes out in pieces of `piece` bytes, each after a pause of `everyMillis`; past
    /// `stopAfter` bytes nothing more comes (until the server stops or the client gives up).
    static ScriptedReply trickle(const std::string& name, const std::string& bytes, size_t piece, int everyMillis,
                                 size_t stopAfter = std::string::npos);
    /// Reads the request and closes the connection without a word.
    static ScriptedReply close();
};

/// The certificate the server shows: sound, or failing verification in one way.
enum class ServerIdentity { Sound, SelfSigned, Expired, OtherHost };

/// Serves POST requests over TLS on an ephemeral loopback port, one thread per connection.
class LoopbackUpdateServer {
public:
    /// A fresh CA and a server certificate for 127.0.0.1 signed by it (or as `identity` says: its own signature,
    /// expired yesterday, or made out to another host; the CA file stays the CA's).
    explicit LoopbackUpdateServer(ServerIdentity identity = ServerIdentity::Sound);
    /// Stops serving (see stop).
    ~LoopbackUpdateServer();
    LoopbackUpdateServer(const LoopbackUpdateServer&) = delete;
    LoopbackUpdateServer& operator=(const LoopbackUpdateServer&) = delete;

    /// Appends replies to the script; a request that finds the script empty gets status 404.
    void script(const std::vector<ScriptedReply>& replies);
    /// The update URL on this server: https://127.0.0.1:<port>/vucan/rpvucan.
    std::string url() const;
    /// A PEM file (in the test's temporary folder) holding the CA that signed the server's certificate.
    std::string caFile() const { return caPath; }
    /// Requests received so far, in order.
    std::vector<RecordedRequest> requests();
    /// The listening port.
    int port() const { return listener.port(); }
    /// Wakes stalled replies, closes every connection and waits for the threads; what was received stays readable.
    void stop();

private:
    void acceptLoop();
    void serve(int socket);
    bool answer(SSL* ssl, const ScriptedReply& reply);
    bool trickleBody(SSL* ssl, const ScriptedReply& reply);
    bool pause(int millis);

    testsupport::TestCertificate ca;
    testsupport::TestCertificate server;
    std::string caPath;
    SSL_CTX* context = nullptr;
    testsupport::LoopbackListener listener;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool stopped = false;
    std::deque<ScriptedReply> pending;
    std::vector<RecordedRequest> received;
    std::vector<int> openSockets;
    std::vector<std::thread> connections;
    std::thread acceptor;
};

} // namespace updatetest
