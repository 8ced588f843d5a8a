// The instrument's side of the connection: a loopback TCP server taking clients one after another.
#pragma once

#include <csignal>
#include <cstdint>

#include "output.hpp"

namespace scope_sim {

struct ServerOptions {
    std::uint16_t port = 5025;  // 0: any free port
    BlockFaults faults;
    // Test option: a sleep before each call on a client's socket, to stand for a slow or loaded
    // machine on which the host's next request arrives while the server is still busy.
    unsigned slowUs = 0;
};

// Serves until stopRequested becomes non-zero. Prints the port that it listens on, on a line of
// its own, before it takes the first client. Returns the process exit status.
int RunServer(const ServerOptions &options, const volatile std::sig_atomic_t &stopRequested);

}  // namespace scope_sim
