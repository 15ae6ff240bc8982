#pragma once
// A listening TCP socket on 127.0.0.1 with an ephemeral port, for the tests' HTTP and HTTPS servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

/// Listens on 127.0.0.1 at a port the system picks; closing it wakes a blocked accept.
class LoopbackListener {
public:
    LoopbackListener()
    {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket, 16);
        socklen_t length = sizeof address;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        portNumber = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    /// The next connection, or -1 once the listener is closed.
    int accept() { return ::accept(socket, nullptr, nullptr); }
    /// Stops listening; a blocked accept returns -1.
    void close()
    {
        if (socket < 0)
            return;
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        socket = -1;
    }
    /// The listening port.
    int port() const { return portNumber; }

private:
    int socket = -1;
    int portNumber = 0;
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

} // namespace testsupport
