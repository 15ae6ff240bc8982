#pragma once
// A one-thread HTTP server on 127.0.0.1 for the HTTP helper's tests: answers each connection with the next
// canned response and keeps the request head it received.

#include "tests/support/LoopbackListener.h"

#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace utiltest {

class TinyHttpServer {
public:
    /// Listens on an ephemeral port and answers up to responses.size() connections in order.
    explicit TinyHttpServer(std::vector<std::string> responses) : responses(std::move(responses))
    {
        worker = std::thread([this] { serve(); });
    }

    ~TinyHttpServer()
    {
        listener.close();
        worker.join();
    }

    /// The listening port.
    int port() const { return listener.port(); }

    /// Request heads received so far (request line and headers, CRLF separated).
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

private:
    void serve()
    {
        for (const std::string& response : responses) {
            const int connection = listener.accept();
            if (connection < 0)
                return;
            std::string head;
            char chunk[1024];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                head.append(chunk, static_cast<size_t>(got));
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                received.push_back(head);
            }
            size_t sent = 0;
            while (sent < response.size()) {
                const ssize_t put = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += static_cast<size_t>(put);
            }
            ::shutdown(connection, SHUT_WR);
            while (::recv(connection, chunk, sizeof chunk, 0) > 0) {
            }
            ::close(connection);
        }
    }

    std::vector<std::string> responses;
    testsupport::LoopbackListener listener;
    std::mutex mutex;
    std::vector<std::string> received;
    std::thread worker;
};

using testsupport::closedPort;

} // namespace utiltest
