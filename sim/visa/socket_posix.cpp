// POSIX sockets for the stand-in VISA library.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "socket.hpp"
#include "socket_connect.hpp"

namespace visa_sim::net {
namespace {

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int WaitFor(Handle h, short events, int timeoutMs) {
    pollfd p{static_cast<int>(h), events, 0};
    for (;;) {
        const int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) {
            continue;  // a signal of the host's; the caller recomputes its deadline on the next round
        }
        if (r < 0) {
            return -1;
        }
        // Hang-up and error count as "ready": the following transfer reports what happened.
        return r == 0 ? 0 : 1;
    }
}

// One non-blocking connect attempt to one address, bounded by deadline.
Handle ConnectToAddress(const addrinfo *ai, std::chrono::steady_clock::time_point deadline) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
        return kInvalid;
    }
    if (!SetNonBlocking(fd)) {
        close(fd);
        return kInvalid;
    }
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            close(fd);
            return kInvalid;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int soError = 0;
        socklen_t len = sizeof soError;
        if (left.count() <= 0 || WaitFor(fd, POLLOUT, static_cast<int>(left.count())) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
            close(fd);
            return kInvalid;
        }
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace

Handle ConnectTcp(const std::string &host, std::uint16_t port, int timeoutMs, ConnectError &error) {
    return ConnectFirstAddress(host, port, timeoutMs, error, ConnectToAddress);
}

void CloseSocket(Handle h) {
    if (h != kInvalid) {
        close(static_cast<int>(h));
    }
}

int WaitReadable(Handle h, int timeoutMs) { return WaitFor(h, POLLIN | POLLPRI, timeoutMs); }
int WaitWritable(Handle h, int timeoutMs) { return WaitFor(h, POLLOUT, timeoutMs); }

namespace {

IoResult ReceiveWith(Handle h, unsigned char *buf, std::size_t size, int flags) {
    for (;;) {
        const ssize_t r = recv(static_cast<int>(h), buf, size, flags);
        if (r > 0) {
            return {Io::Ok, static_cast<std::size_t>(r)};
        }
        if (r == 0) {
            return {Io::Closed, 0};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {Io::WouldBlock, 0};
        }
        // EINVAL: urgent data asked for before any has come.
        if (errno == EINVAL && (flags & MSG_OOB) != 0) {
            return {Io::WouldBlock, 0};
        }
        return {errno == ECONNRESET ? Io::Closed : Io::Failed, 0};
    }
}

IoResult SendWith(Handle h, const unsigned char *buf, std::size_t size, int flags) {
    for (;;) {
        // MSG_NOSIGNAL: a peer that went away gives EPIPE here instead of killing the host process.
        const ssize_t r = send(static_cast<int>(h), buf, size, flags | MSG_NOSIGNAL);
        if (r >= 0) {
            return {Io::Ok, static_cast<std::size_t>(r)};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {Io::WouldBlock, 0};
        }
        return {(errno == EPIPE || errno == ECONNRESET) ? Io::Closed : Io::Failed, 0};
    }
}

// Whether the peer's urgent byte waits at the read position, there or on its way. sockatmark alone
// cannot tell: it stays 1 after the urgent byte has been taken, until a read moves on (and reads
// skip that byte).
bool UrgentWaitsHere(Handle h) {
    if (sockatmark(static_cast<int>(h)) != 1) {
        return false;
    }
    unsigned char byte = 0;
    const ssize_t r = recv(static_cast<int>(h), &byte, 1, MSG_OOB | MSG_PEEK);
    return r == 1 || (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

}  // namespace

IoResult ReceiveSome(Handle h, unsigned char *buf, std::size_t size) {
    if (UrgentWaitsHere(h)) {
        return {Io::WouldBlock, 0};
    }
    const IoResult shown = ReceiveWith(h, buf, size, MSG_PEEK);
    // A peek that starts just as the urgent byte reaches the read position passes it; then the
    // bytes it showed lie beyond the mark and stay where they are.
    if (shown.state != Io::Ok || UrgentWaitsHere(h)) {
        return shown.state == Io::Ok ? IoResult{Io::WouldBlock, 0} : shown;
    }
    // The peek has the bytes in buf already; MSG_TRUNC takes them off the socket without a second
    // copy, which would double the cost of every byte of a deep capture.
    return ReceiveWith(h, buf, shown.count, MSG_TRUNC);
}

IoResult SendSome(Handle h, const unsigned char *buf, std::size_t size) { return SendWith(h, buf, size, 0); }

IoResult SendUrgent(Handle h, unsigned char byte) { return SendWith(h, &byte, 1, MSG_OOB); }

int AtUrgentMark(Handle h) { return sockatmark(static_cast<int>(h)); }

IoResult ReceiveUrgent(Handle h, unsigned char &byte) { return ReceiveWith(h, &byte, 1, MSG_OOB); }

}  // namespace visa_sim::net
