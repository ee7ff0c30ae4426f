/*
 * Sends one fixed byte string to each client on a loopback port, whatever the request says. The
 * constructor opens the socket and starts a thread, where Serve takes clients one at a time, reads
 * up to the end of the headers, writes the reply and closes. Nothing is added, so any status line
 * or headers have to be in the string.
 */
#include "server/RawReplyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvan::tools {

RawReplyServer::RawReplyServer(std::string reply) : reply_(std::move(reply))
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname reads the choice back for Url.
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { Serve(); });
}

RawReplyServer::~RawReplyServer()
{
    // Set before the shutdown that ends a waiting accept, so Serve returns instead of taking
    // another client.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
}

std::string RawReplyServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void RawReplyServer::Serve()
{
    while (!stop_) {
        int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return;
        if (stop_) {
            ::close(client);
            return;
        }
        char buffer[4096];
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // Large replies go out in as many sends as the socket takes.
        size_t sent = 0;
        while (sent < reply_.size()) {
            // MSG_NOSIGNAL turns a client that hung up into an error here, not a SIGPIPE that ends
            // the process.
            ssize_t n = ::send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }
}

} // namespace korvan::tools
