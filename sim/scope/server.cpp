#include "server.h"

#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace scope_sim {
namespace {

constexpr int kPollMs = 100;                       // how soon a stop request is seen
constexpr std::size_t kMaxLine = std::size_t{1} << 20; // an endless line is dropped, not kept

class Connection {
public:
  Connection(int fd, Instrument &instrument) : fd_(fd), instrument_(instrument) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Connection() { close(fd_); }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  void serve(const volatile std::sig_atomic_t &stopRequested) {
    while (open_ && stopRequested == 0) {
      const bool sending = ackPending_ || !replies_.empty() || at_ < piece_.size();
      pollfd p{fd_, static_cast<short>(POLLIN | POLLPRI | (sending ? POLLOUT : 0)), 0};
      const int r = poll(&p, 1, kPollMs);
      if (r < 0 && errno != EINTR) {
        return;
      }
      if (r <= 0) {
        continue;
      }
      if ((p.revents & POLLPRI) != 0) {
        deviceClear();
      }
      if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        receive();
      }
      if ((p.revents & POLLOUT) != 0) {
        flush();
      }
    }
  }

private:
  // The host's device clear arrives as one TCP urgent byte. The command lines complete before its
  // mark are carried out, as they would have been on arrival; then the rest of the input and all
  // pending output are dropped, and an urgent byte goes back whose mark tells the host where the
  // dropped output ends.
  void deviceClear() {
    while (open_ && sockatmark(fd_) == 0) {
      if (!receive()) { // normal reads stop at the mark
        break;
      }
    }
    char request = 0;
    if (!open_ || recv(fd_, &request, 1, MSG_OOB) != 1) {
      return; // not at the mark yet: poll reports it again
    }
    input_.clear();
    dropOutput();
    ackPending_ = true;
    flush();
  }

  void dropOutput() {
    replies_.clear();
    piece_.clear();
    at_ = 0;
  }

  // Takes what has arrived and carries out the complete lines; false when nothing was there.
  bool receive() {
    char buf[65536];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      open_ = false;
      return false;
    }
    if (n < 0) {
      return false;
    }
    input_.append(buf, static_cast<std::size_t>(n));
    for (auto end = input_.find('\n'); end != std::string::npos && open_; end = input_.find('\n')) {
      std::string line = input_.substr(0, end);
      input_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      // Replies queue up behind one another; only a device clear drops them.
      if (auto reply = execute(instrument_, line)) {
        replies_.push_back(std::move(reply));
      }
      flush();
    }
    if (input_.size() > kMaxLine) {
      input_.clear();
    }
    return true;
  }

  // Sends what the socket takes now, making the reply's next pieces as it goes.
  void flush() {
    if (ackPending_) {
      const char answer = 'A';
      const ssize_t n = send(fd_, &answer, 1, MSG_OOB | MSG_NOSIGNAL);
      if (n != 1) {
        open_ = open_ && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        return;
      }
      ackPending_ = false;
    }
    while (open_) {
      if (at_ == piece_.size()) {
        if (hostIsTalking()) {
          return; // a clear or a new command first; the main loop takes it
        }
        at_ = 0;
        piece_.clear();
        if (replies_.empty()) {
          return;
        }
        if (!replies_.front()->next(piece_)) {
          replies_.pop_front();
        }
        continue;
      }
      const ssize_t n = send(fd_, piece_.data() + at_, piece_.size() - at_, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          open_ = false;
        }
        return;
      }
      at_ += static_cast<std::size_t>(n);
    }
  }

  bool hostIsTalking() const {
    pollfd p{fd_, POLLIN | POLLPRI, 0};
    return poll(&p, 1, 0) > 0;
  }

  int fd_;
  Instrument &instrument_;
  bool open_ = true;
  bool ackPending_ = false;
  std::string input_;
  std::deque<std::unique_ptr<Output>> replies_;
  std::vector<unsigned char> piece_;
  std::size_t at_ = 0;
};

int listenLoopback(std::uint16_t port, std::uint16_t &bound) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
    close(fd);
    return -1;
  }
  bound = ntohs(addr.sin_port);
  return fd;
}

} // namespace

int runServer(const ServerOptions &options, const volatile std::sig_atomic_t &stopRequested) {
  std::uint16_t port = 0;
  const int listener = listenLoopback(options.port, port);
  if (listener < 0) {
    std::fprintf(stderr, "varnelo-scope-sim: cannot listen on 127.0.0.1:%u: %s\n", options.port, std::strerror(errno));
    return 1;
  }
  std::printf("%u\n", port);
  std::fflush(stdout);
  Instrument instrument; // the settings outlive a client, as an instrument's do
  instrument.faults = options.faults;
  while (stopRequested == 0) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) {
      continue;
    }
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
      Connection(client, instrument).serve(stopRequested);
    }
  }
  close(listener);
  return 0;
}

} // namespace scope_sim
