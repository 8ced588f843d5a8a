// The few socket operations the stand-in VISA library needs, behind one small interface:
// socket_posix.cpp on Linux, socket_win32.cpp (Winsock) on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace visa_sim::net {

using Handle = std::intptr_t;
inline constexpr Handle kInvalid = -1;

enum class ConnectError { None, Unresolved, Unreachable };

// Connects to host:port (a name or an address) within timeoutMs; the socket comes back
// non-blocking with TCP_NODELAY set.
Handle ConnectTcp(const std::string &host, std::uint16_t port, int timeoutMs, ConnectError &error);
void CloseSocket(Handle h);

// Wait until the socket can be read (urgent data included) / written: 1 ready, 0 time is up, -1 failure.
// timeoutMs < 0 waits without limit.
int WaitReadable(Handle h, int timeoutMs);
int WaitWritable(Handle h, int timeoutMs);

// Non-blocking transfer of what the socket can take or give right now. ReceiveSome never moves
// the read position past the peer's urgent mark: a normal read that passes it drops the urgent
// byte, also one that starts just as the urgent byte arrives at the read position. So it takes
// only what a peek has shown, a peek stops at the mark once it holds a byte, and where the urgent
// byte waits at the read position it takes nothing (WouldBlock; the socket reads as ready and
// ReceiveUrgent takes the byte).
enum class Io { Ok, WouldBlock, Closed, Failed };
struct IoResult {
    Io state;
    std::size_t count;
};
IoResult ReceiveSome(Handle h, unsigned char *buf, std::size_t size);
IoResult SendSome(Handle h, const unsigned char *buf, std::size_t size);

// TCP urgent data, the device clear's signal: one byte out of band, whether the read position has
// reached the peer's urgent mark (1 yes, 0 no, -1 failure; on POSIX also 1 at the mark of an urgent
// byte taken already, until a read moves on), and taking the peer's urgent byte (WouldBlock when
// none waits). Winsock cannot locate the mark; socket_win32.cpp says what it takes the mark to be.
IoResult SendUrgent(Handle h, unsigned char byte);
int AtUrgentMark(Handle h);
IoResult ReceiveUrgent(Handle h, unsigned char &byte);

}  // namespace visa_sim::net
