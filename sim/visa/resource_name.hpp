// Parsing of the one resource form the stand-in serves: TCPIP[board]::host::port::SOCKET.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace visa_sim {

struct SocketResource {
    std::string host;
    std::uint16_t port;
};

enum class NameKind {
    Socket,      // TCPIP[board]::host::port::SOCKET
    OtherTcpip,  // a well-formed TCPIP name of another kind (INSTR): valid, but nothing serves it here
    Malformed,
};

struct ParsedName {
    NameKind kind;
    SocketResource socket;
};

ParsedName ParseResourceName(std::string_view name);

}  // namespace visa_sim
