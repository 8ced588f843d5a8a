// Winsock for the stand-in VISA library.
//
// The device clear's urgent-byte handshake needs two things of the socket layer: sending and
// taking one urgent byte (MSG_OOB works on Winsock as on POSIX), and knowing where the peer's
// urgent byte sits in the stream. Winsock cannot tell the second: with urgent data taken out of
// band, SIOCATMARK only says whether an urgent byte is waiting, not whether the read position has
// reached it (and under wine it reports the host's mark inverted, a third meaning). So the mark
// is placed by what the instrument does instead: it sends its urgent answer after it has dropped
// its old output and then sends nothing until the next command, which the host writes only once
// the clear has returned. Everything readable before the answer is therefore old output, and
// "at the mark" here means: the urgent byte is waiting and no normal byte is readable. The clear
// drains normal bytes until that holds, then takes the urgent byte.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

#include "socket.hpp"
#include "socket_connect.hpp"

namespace visa_sim::net {
namespace {

// Winsock is started on first use and left running: DllMain must not start it, and the library
// may be unloaded while a host still uses Winsock itself.
bool StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET Sock(Handle h) { return static_cast<SOCKET>(h); }

timeval *ToTimeval(int timeoutMs, timeval &tv) {
    if (timeoutMs < 0) {
        return nullptr;
    }
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    return &tv;
}

// select() on one socket: readable (urgent data included, through the exception set), writable,
// or both of a connect's outcomes. 1 ready, 0 time is up, -1 failure.
int WaitFor(Handle h, bool read, bool write, int timeoutMs) {
    fd_set readSet;
    fd_set writeSet;
    fd_set exceptSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&exceptSet);
    if (read) {
        FD_SET(Sock(h), &readSet);
    }
    if (write) {
        FD_SET(Sock(h), &writeSet);
    }
    // Urgent data, and a failed connect, show in the exception set.
    FD_SET(Sock(h), &exceptSet);
    timeval tv{};
    const int r = select(0, &readSet, &writeSet, &exceptSet, ToTimeval(timeoutMs, tv));
    if (r == SOCKET_ERROR) {
        return -1;
    }
    // An exception when only writing means a failed connect or a reset: the transfer that follows
    // reports it.
    return r == 0 ? 0 : 1;
}

bool SetNonBlocking(SOCKET s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

// One non-blocking connect attempt to one address, bounded by deadline.
Handle ConnectToAddress(const addrinfo *ai, std::chrono::steady_clock::time_point deadline) {
    const SOCKET s = WSASocketW(ai->ai_family, ai->ai_socktype, ai->ai_protocol, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        return kInvalid;
    }
    if (!SetNonBlocking(s)) {
        closesocket(s);
        return kInvalid;
    }
    if (connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            closesocket(s);
            return kInvalid;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int soError = 0;
        int len = sizeof soError;
        if (left.count() <= 0 || WaitFor(static_cast<Handle>(s), false, true, static_cast<int>(left.count())) != 1 ||
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&soError), &len) != 0 || soError != 0) {
            closesocket(s);
            return kInvalid;
        }
    }
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
    return static_cast<Handle>(s);
}

bool IsClosedError(int error) {
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN || error == WSAENETRESET;
}

IoResult ReceiveWith(Handle h, unsigned char *buf, std::size_t size, int flags) {
    const int n = recv(Sock(h), reinterpret_cast<char *>(buf), static_cast<int>(size), flags);
    if (n > 0) {
        return {Io::Ok, static_cast<std::size_t>(n)};
    }
    if (n == 0) {
        return {Io::Closed, 0};
    }
    const int error = WSAGetLastError();
    // WSAEINVAL: urgent data asked for before any has come.
    if (error == WSAEWOULDBLOCK || (error == WSAEINVAL && (flags & MSG_OOB) != 0)) {
        return {Io::WouldBlock, 0};
    }
    return {IsClosedError(error) ? Io::Closed : Io::Failed, 0};
}

IoResult SendWith(Handle h, const unsigned char *buf, std::size_t size, int flags) {
    // Winsock raises no signal for a peer that went away; the error comes back here.
    const int n = send(Sock(h), reinterpret_cast<const char *>(buf), static_cast<int>(size), flags);
    if (n >= 0) {
        return {Io::Ok, static_cast<std::size_t>(n)};
    }
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
        return {Io::WouldBlock, 0};
    }
    return {IsClosedError(error) ? Io::Closed : Io::Failed, 0};
}

}  // namespace

Handle ConnectTcp(const std::string &host, std::uint16_t port, int timeoutMs, ConnectError &error) {
    if (!StartWinsock()) {
        error = ConnectError::Unreachable;
        return kInvalid;
    }
    return ConnectFirstAddress(host, port, timeoutMs, error, ConnectToAddress);
}

void CloseSocket(Handle h) {
    if (h != kInvalid) {
        closesocket(Sock(h));
    }
}

int WaitReadable(Handle h, int timeoutMs) { return WaitFor(h, true, false, timeoutMs); }
int WaitWritable(Handle h, int timeoutMs) { return WaitFor(h, false, true, timeoutMs); }

IoResult ReceiveSome(Handle h, unsigned char *buf, std::size_t size) {
    const IoResult shown = ReceiveWith(h, buf, size, MSG_PEEK);
    return shown.state == Io::Ok ? ReceiveWith(h, buf, shown.count, 0) : shown;
}

IoResult SendSome(Handle h, const unsigned char *buf, std::size_t size) { return SendWith(h, buf, size, 0); }

IoResult SendUrgent(Handle h, unsigned char byte) { return SendWith(h, &byte, 1, MSG_OOB); }

// See the top of this file: an urgent byte waits and nothing before it is left to read.
int AtUrgentMark(Handle h) {
    fd_set readSet;
    fd_set exceptSet;
    FD_ZERO(&readSet);
    FD_ZERO(&exceptSet);
    FD_SET(Sock(h), &readSet);
    FD_SET(Sock(h), &exceptSet);
    timeval now{};
    if (select(0, &readSet, nullptr, &exceptSet, &now) == SOCKET_ERROR) {
        return -1;
    }
    return FD_ISSET(Sock(h), &exceptSet) && !FD_ISSET(Sock(h), &readSet) ? 1 : 0;
}

IoResult ReceiveUrgent(Handle h, unsigned char &byte) { return ReceiveWith(h, &byte, 1, MSG_OOB); }

}  // namespace visa_sim::net
