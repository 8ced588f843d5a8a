// The address loop of ConnectTcp, shared by socket_posix.cpp and socket_win32.cpp; each passes its
// own attempt.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <string>

#include "socket.hpp"

namespace visa_sim::net {

// Tries each address of host:port in turn, all within timeoutMs; connectOne(address, deadline)
// gives a connected socket or kInvalid.
template <typename ConnectOne>
Handle ConnectFirstAddress(const std::string &host, std::uint16_t port, int timeoutMs, ConnectError &error,
                           ConnectOne connectOne) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *list = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
        error = ConnectError::Unresolved;
        return kInvalid;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Handle h = kInvalid;
    for (const addrinfo *ai = list; ai != nullptr && h == kInvalid; ai = ai->ai_next) {
        h = connectOne(ai, deadline);
    }
    freeaddrinfo(list);
    error = h == kInvalid ? ConnectError::Unreachable : ConnectError::None;
    return h;
}

}  // namespace visa_sim::net
