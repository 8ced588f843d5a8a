#include "instrument_session.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace visa_sim {
namespace {

constexpr std::size_t kInputBufferSize = std::size_t{4} << 20;
constexpr ViStatus kErrorNsupAttrState = static_cast<ViStatus>(0xBFFF001Eu);
constexpr ViUInt32 kClearBoundMs = 10000;  // longest wait for the instrument's answer to a device clear

// A raw socket carries no END indicator, so END is taken to be a pause: a read in which END
// counts ends once at least one byte has arrived and the line then stays quiet for this long. It
// costs that much extra at the end of every such read (a block's last read), and a sender that
// stalls longer than this in mid-message looks as if it had ended. A read whose count is met
// returns at once. VARNELO_SIM_VISA_QUIET_MS overrides the 10 ms for slow machines.
int QuietIntervalMs() {
    static const int value = [] {
        const char *text = std::getenv("VARNELO_SIM_VISA_QUIET_MS");
        const long v = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
        return v > 0 && v < 60000 ? static_cast<int>(v) : 10;
    }();
    return value;
}

}  // namespace

InstrumentSession::InstrumentSession(net::Handle socket) : socket_(socket), in_(kInputBufferSize) {}

InstrumentSession::~InstrumentSession() { net::CloseSocket(socket_); }

ViStatus InstrumentSession::SetAttribute(ViAttr attr, ViAttrState value) {
    const bool flag = value != 0;
    switch (attr) {
        case VI_ATTR_TERMCHAR_EN: termCharEnabled_ = flag; return VI_SUCCESS;
        case VI_ATTR_TERMCHAR:
            if (value > 0xFF) {
                return kErrorNsupAttrState;
            }
            termChar_ = static_cast<unsigned char>(value);
            return VI_SUCCESS;
        case VI_ATTR_SEND_END_EN:
            sendEnd_ = flag;  // kept for completeness: a socket has no END to send
            return VI_SUCCESS;
        case VI_ATTR_SUPPRESS_END_EN: suppressEnd_ = flag; return VI_SUCCESS;
        case VI_ATTR_TMO_VALUE:
            if (value > 0xFFFFFFFFu) {
                return kErrorNsupAttrState;
            }
            timeoutMs_ = static_cast<ViUInt32>(value);
            return VI_SUCCESS;
        default: return VI_ERROR_NSUP_ATTR;
    }
}

std::optional<InstrumentSession::Clock::time_point> InstrumentSession::Deadline() const {
    if (timeoutMs_ == VI_TMO_INFINITE) {
        return std::nullopt;
    }
    return Clock::now() + std::chrono::milliseconds(timeoutMs_);
}

int InstrumentSession::MsUntil(const std::optional<Clock::time_point> &deadline) {
    if (!deadline) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Takes whatever the socket holds right now into the input buffer, without waiting.
InstrumentSession::Fill InstrumentSession::FillInput() {
    if (head_ == tail_) {
        head_ = tail_ = 0;
    } else if (tail_ == in_.size()) {
        std::memmove(in_.data(), in_.data() + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
    }
    if (tail_ == in_.size()) {
        return Fill::Got;  // full: the reader will make room
    }
    if (awaitingAnswer_) {
        // A device clear gave up before its answer came; what comes before that answer is output
        // the instrument has dropped, not the reply to what was asked since.
        switch (DropOld()) {
            case Old::Answered: break;
            case Old::Dropped:
            case Old::Nothing: return Fill::Nothing;  // the reader waits and comes back, within its own deadline
            case Old::Closed: return Fill::Closed;
            case Old::Failed: return Fill::Failed;
        }
    }
    if (net::AtUrgentMark(socket_) == 1) {
        unsigned char stray = 0;  // an urgent byte nothing waits for would stop every read at its mark
        net::ReceiveUrgent(socket_, stray);
    }
    const auto r = net::ReceiveSome(socket_, in_.data() + tail_, in_.size() - tail_);
    switch (r.state) {
        case net::Io::Ok: tail_ += r.count; return Fill::Got;
        case net::Io::WouldBlock: return Fill::Nothing;
        case net::Io::Closed: peerClosed_ = true; return Fill::Closed;
        case net::Io::Failed: break;
    }
    return Fill::Failed;
}

// One step, without waiting, towards the answer to the last device clear: takes that answer when
// the read position has reached its mark, else drops the old output before it (into the free part
// of the input buffer). An earlier clear's answer, come late, is dropped too: its mark lies before
// the one waited for.
InstrumentSession::Old InstrumentSession::DropOld() {
    if (net::AtUrgentMark(socket_) == 1) {
        unsigned char answer = 0;
        const auto u = net::ReceiveUrgent(socket_, answer);
        if (u.state == net::Io::Ok) {
            if (answer != lastClear_) {
                return Old::Dropped;
            }
            awaitingAnswer_ = false;
            return Old::Answered;
        }
        if (u.state == net::Io::Closed) {
            peerClosed_ = true;
            return Old::Closed;
        }
        if (u.state == net::Io::Failed) {
            return Old::Failed;
        }
        // Not here yet, or the mark of an urgent byte taken before, which a normal read passes.
    }
    const auto r = net::ReceiveSome(socket_, in_.data() + tail_, in_.size() - tail_);
    switch (r.state) {
        case net::Io::Ok: return Old::Dropped;
        case net::Io::WouldBlock: return Old::Nothing;
        case net::Io::Closed: peerClosed_ = true; return Old::Closed;
        case net::Io::Failed: break;
    }
    return Old::Failed;
}

void InstrumentSession::TakeBuffered(unsigned char *dst, std::size_t n) {
    std::memcpy(dst, in_.data() + head_, n);
    head_ += n;
}

ViStatus InstrumentSession::Read(unsigned char *buf, ViUInt32 count, ViUInt32 &received) {
    received = 0;
    const auto until = Deadline();
    for (;;) {
        if (head_ < tail_ && received < count) {
            std::size_t n = std::min<std::size_t>(tail_ - head_, count - received);
            if (termCharEnabled_) {
                const void *hit = std::memchr(in_.data() + head_, termChar_, n);
                if (hit != nullptr) {
                    n = static_cast<std::size_t>(static_cast<const unsigned char *>(hit) - (in_.data() + head_)) + 1;
                    TakeBuffered(buf + received, n);
                    received += static_cast<ViUInt32>(n);
                    return VI_SUCCESS_TERM_CHAR;
                }
            }
            TakeBuffered(buf + received, n);
            received += static_cast<ViUInt32>(n);
        }
        if (received == count) {
            return VI_SUCCESS_MAX_CNT;
        }
        const bool endCounts = !suppressEnd_;
        if (peerClosed_) {
            // The instrument hung up: its last bytes end the message if END counts, else the read fails.
            return endCounts && received > 0 ? VI_SUCCESS : VI_ERROR_CONN_LOST;
        }
        const Fill got = FillInput();
        if (got == Fill::Got || got == Fill::Closed) {
            continue;
        }
        if (got == Fill::Failed) {
            return VI_ERROR_IO;
        }
        const bool pauseEnds = endCounts && received > 0;
        const int left = MsUntil(until);
        if (left == 0) {
            return VI_ERROR_TMO;  // also when old output to drop keeps the socket readable
        }
        int wait = left;
        if (pauseEnds && (wait < 0 || wait > QuietIntervalMs())) {
            wait = QuietIntervalMs();
        }
        const int w = net::WaitReadable(socket_, wait);
        if (w < 0) {
            return VI_ERROR_IO;
        }
        if (w == 0) {
            if (until && Clock::now() >= *until) {
                return VI_ERROR_TMO;
            }
            if (pauseEnds) {
                return VI_SUCCESS;
            }
        }
    }
}

ViStatus InstrumentSession::Write(const unsigned char *buf, ViUInt32 count, ViUInt32 &sent) {
    sent = 0;
    // A hang-up already waiting on the socket shows only on reading; look for it first so that a
    // write to a vanished instrument fails at once instead of vanishing into the socket.
    if (!peerClosed_ && net::WaitReadable(socket_, 0) == 1) {
        FillInput();
    }
    if (peerClosed_) {
        return VI_ERROR_CONN_LOST;
    }
    const auto until = Deadline();
    while (sent < count) {
        const auto r = net::SendSome(socket_, buf + sent, count - sent);
        if (r.state == net::Io::Ok) {
            sent += static_cast<ViUInt32>(r.count);
            continue;
        }
        if (r.state == net::Io::Closed) {
            peerClosed_ = true;
            return VI_ERROR_CONN_LOST;
        }
        if (r.state == net::Io::Failed) {
            return VI_ERROR_IO;
        }
        const int w = net::WaitWritable(socket_, MsUntil(until));
        if (w < 0) {
            return VI_ERROR_IO;
        }
        if (w == 0) {
            return VI_ERROR_TMO;
        }
    }
    return VI_SUCCESS;
}

// A raw socket has no device clear of its own, and the instrument may be in the middle of a long
// reply. So the clear is a handshake on TCP urgent data: one urgent byte asks the instrument to
// drop its pending input and output, and it answers with the same byte as urgent data of its own,
// whose mark in the stream is where its old output ends. Everything before the mark is discarded,
// together with what this session had buffered. Each clear sends a byte of its own, so that the
// answer to an earlier clear that gave up is not taken for this one's: that would end this clear
// before the instrument has seen it and leave the old output in front of the next reply. It costs
// one round trip and waits on no pause; it is bounded by the session timeout (at most
// kClearBoundMs). A peer that never answers gives VI_ERROR_TMO after that bound, and reads drop
// what comes until the answer does.
ViStatus InstrumentSession::Clear() {
    head_ = tail_ = 0;
    if (peerClosed_) {
        return VI_ERROR_CONN_LOST;
    }
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs_ == VI_TMO_INFINITE
                                                                    ? kClearBoundMs
                                                                    : std::min<ViUInt32>(timeoutMs_, kClearBoundMs));
    const auto left = [&until] { return MsUntil(until); };
    const unsigned char request = static_cast<unsigned char>(lastClear_ + 1);
    for (;;) {
        const auto r = net::SendUrgent(socket_, request);
        if (r.state == net::Io::Ok) {
            break;
        }
        if (r.state == net::Io::Closed) {
            peerClosed_ = true;
            return VI_ERROR_CONN_LOST;
        }
        if (r.state == net::Io::Failed || net::WaitWritable(socket_, left()) != 1) {
            return r.state == net::Io::Failed ? VI_ERROR_IO : VI_ERROR_TMO;
        }
    }
    lastClear_ = request;
    awaitingAnswer_ = true;
    for (;;) {
        switch (DropOld()) {
            case Old::Answered: return VI_SUCCESS;
            case Old::Closed: return VI_ERROR_CONN_LOST;
            case Old::Failed: return VI_ERROR_IO;
            case Old::Nothing: {
                const int w = net::WaitReadable(socket_, left());
                if (w <= 0) {
                    return w < 0 ? VI_ERROR_IO : VI_ERROR_TMO;
                }
                break;
            }
            case Old::Dropped: break;
        }
        // Bounded also when the socket keeps reporting readiness or old output keeps coming.
        if (left() == 0) {
            return VI_ERROR_TMO;
        }
    }
}

}  // namespace visa_sim
