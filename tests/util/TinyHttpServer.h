#pragma once
// A one-thread HTTP server on 127.0.0.1 for the HTTP helper's tests: answers each connection with the next
// canned response and keeps the request head it received.

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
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
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        portNumber = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }

    ~TinyHttpServer()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        worker.join();
    }

    /// The listening port.
    int port() const { return portNumber; }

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
            const int connection = ::accept(listener, nullptr, nullptr);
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
    int listener = -1;
    int portNumber = 0;
    std::mutex mutex;
    std::vector<std::string> received;
    std::thread worker;
};

/// A port on 127.0.0.1 where nothing listens (bound, then closed).
inline int closedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

} // namespace utiltest
