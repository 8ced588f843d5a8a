#include "server.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands.hpp"

namespace scope_sim {
namespace {

constexpr int kPollMs = 100;                            // how soon a stop request is seen
constexpr std::size_t kMaxLine = std::size_t{1} << 20;  // an endless line is dropped, not kept

class Connection {
public:
    Connection(int fd, Instrument &instrument, unsigned slowUs) : fd_(fd), instrument_(instrument), slowUs_(slowUs) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Connection() { close(fd_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void Serve(const volatile std::sig_atomic_t &stopRequested) {
        while (open_ && stopRequested == 0) {
            const int pauseLeft = PauseLeftMs();
            const bool sending = ackPending_ || (pauseLeft == 0 && (!replies_.empty() || at_ < piece_.size()));
            pollfd p{fd_, static_cast<short>(POLLIN | POLLPRI | (sending ? POLLOUT : 0)), 0};
            Pace();
            const int r = poll(&p, 1, pauseLeft == 0 ? kPollMs : std::min(kPollMs, pauseLeft));
            if (r < 0 && errno != EINTR) {
                return;
            }
            if (r <= 0) {
                continue;
            }
            if ((p.revents & POLLPRI) != 0) {
                DeviceClear();
                // The readiness seen above is out of date now: the host may have sent its next clear
                // meanwhile, and only a fresh poll tells.
                continue;
            }
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && Receive() == Input::AtMark) {
                continue;  // a clear has come in; the next poll reports it
            }
            if ((p.revents & POLLOUT) != 0) {
                Flush();
            }
        }
    }

private:
    enum class Input { Got, Nothing, AtMark, Closed };

    // The host's device clear arrives as one TCP urgent byte. The command lines complete before its
    // mark are carried out, as they would have been on arrival; then the rest of the input and all
    // pending output are dropped, and the same byte goes back as urgent data whose mark tells the
    // host where the dropped output ends (and, by its value, which clear it answers).
    void DeviceClear() {
        for (;;) {
            const Input in = Receive();
            if (in == Input::AtMark) {
                break;
            }
            if (in != Input::Got) {
                return;  // closed, or the bytes before the mark still on their way: poll reports them
            }
        }
        unsigned char request = 0;
        Pace();
        if (recv(fd_, &request, 1, MSG_OOB) != 1) {
            return;  // not here yet: poll reports it
        }
        input_.clear();
        DropOutput();
        answer_ = request;
        ackPending_ = true;
        Flush();
    }

    void DropOutput() {
        replies_.clear();
        piece_.clear();
        at_ = 0;
        pauseAfterPiece_ = std::chrono::milliseconds(0);
        resumeAt_.reset();
    }

    // Whether the host's urgent byte waits at the read position. A mark whose byte has been taken
    // already stays "at the mark" for sockatmark until a read moves on, and reads skip that byte.
    bool UrgentWaitsHere() const {
        Pace();
        if (sockatmark(fd_) != 1) {
            return false;
        }
        unsigned char byte = 0;
        Pace();
        const ssize_t n = recv(fd_, &byte, 1, MSG_OOB | MSG_PEEK);
        return n == 1 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));  // EAGAIN: on its way
    }

    // Takes the bytes that have arrived before the next urgent mark and carries out the complete
    // lines. A plain read that starts at the mark would skip the urgent byte and lose that clear, so
    // it only ever takes what a peek has shown, and nothing when the urgent byte waits.
    Input Receive() {
        if (UrgentWaitsHere()) {
            return Input::AtMark;
        }
        char buf[65536];
        Pace();
        ssize_t n = recv(fd_, buf, sizeof buf, MSG_PEEK);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            open_ = false;
            return Input::Closed;
        }
        if (n < 0) {
            return Input::Nothing;
        }
        // An urgent byte that reached the read position while the peek ran was passed by it.
        if (UrgentWaitsHere()) {
            return Input::AtMark;
        }
        Pace();
        n = recv(fd_, buf, static_cast<std::size_t>(n), MSG_TRUNC);  // the peeked bytes, not copied again
        if (n <= 0) {
            return Input::Nothing;
        }
        input_.append(buf, static_cast<std::size_t>(n));
        for (auto end = input_.find('\n'); end != std::string::npos && open_; end = input_.find('\n')) {
            std::string line = input_.substr(0, end);
            input_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Replies queue up behind one another; only a device clear drops them.
            if (auto reply = Execute(instrument_, line)) {
                replies_.push_back(std::move(reply));
            }
            Flush();
        }
        if (input_.size() > kMaxLine) {
            input_.clear();
        }
        return Input::Got;
    }

    // Sends what the socket takes now, making the reply's next pieces as it goes, and keeps the
    // line quiet while a piece's pause lasts.
    void Flush() {
        if (ackPending_) {
            Pace();
            const ssize_t n = send(fd_, &answer_, 1, MSG_OOB | MSG_NOSIGNAL);
            if (n != 1) {
                open_ = open_ && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
                return;
            }
            ackPending_ = false;
        }
        while (open_ && PauseLeftMs() == 0) {
            if (at_ == piece_.size()) {
                if (HostIsTalking()) {
                    return;  // a clear or a new command first; the main loop takes it
                }
                at_ = 0;
                piece_.clear();
                if (replies_.empty()) {
                    return;
                }
                if (!replies_.front()->Next(piece_)) {
                    replies_.pop_front();
                    continue;
                }
                pauseAfterPiece_ = replies_.front()->PauseAfterPiece();
                continue;
            }
            Pace();
            const ssize_t n = send(fd_, piece_.data() + at_, piece_.size() - at_, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    open_ = false;
                }
                return;
            }
            at_ += static_cast<std::size_t>(n);
            if (at_ == piece_.size() && pauseAfterPiece_.count() > 0) {
                resumeAt_ = std::chrono::steady_clock::now() + pauseAfterPiece_;
                pauseAfterPiece_ = std::chrono::milliseconds(0);
            }
        }
    }

    // Milliseconds left of the current pause in the output, 0 when there is none. Only the output
    // waits: input and device clears are taken as ever.
    int PauseLeftMs() {
        if (!resumeAt_) {
            return 0;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*resumeAt_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            resumeAt_.reset();
            return 0;
        }
        return static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    }

    bool HostIsTalking() const {
        pollfd p{fd_, POLLIN | POLLPRI, 0};
        Pace();
        return poll(&p, 1, 0) > 0;
    }

    // The --slow-us test option: a sleep before each call on the socket.
    void Pace() const {
        if (slowUs_ != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(slowUs_));
        }
    }

    int fd_;
    Instrument &instrument_;
    unsigned slowUs_;
    bool open_ = true;
    bool ackPending_ = false;
    unsigned char answer_ = 0;
    std::string input_;
    std::deque<std::unique_ptr<Output>> replies_;
    std::vector<unsigned char> piece_;
    std::size_t at_ = 0;
    std::chrono::milliseconds pauseAfterPiece_{0};
    std::optional<std::chrono::steady_clock::time_point> resumeAt_;
};

int ListenLoopback(std::uint16_t port, std::uint16_t &bound) {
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

}  // namespace

int RunServer(const ServerOptions &options, const volatile std::sig_atomic_t &stopRequested) {
    std::uint16_t port = 0;
    const int listener = ListenLoopback(options.port, port);
    if (listener < 0) {
        std::fprintf(stderr, "varnelo-scope-sim: cannot listen on 127.0.0.1:%u: %s\n", options.port,
                     std::strerror(errno));
        return 1;
    }
    std::printf("%u\n", port);
    std::fflush(stdout);
    Instrument instrument;  // the settings outlive a client, as an instrument's do
    instrument.faults = options.faults;
    while (stopRequested == 0) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) {
            continue;
        }
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            Connection(client, instrument, options.slowUs).Serve(stopRequested);
        }
    }
    close(listener);
    return 0;
}

}  // namespace scope_sim
