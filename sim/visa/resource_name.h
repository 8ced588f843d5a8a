// Parsing of the one resource form the stand-in serves: TCPIP[board]::host::port::SOCKET.
#ifndef VARNELO_SIM_VISA_RESOURCE_NAME_H
#define VARNELO_SIM_VISA_RESOURCE_NAME_H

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

ParsedName parseResourceName(std::string_view name);

} // namespace visa_sim

#endif
