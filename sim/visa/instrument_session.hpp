// One open instrument session: its socket, its attributes and the bytes received but not yet read.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/visa_types.h"
#include "socket.hpp"

namespace visa_sim {

class InstrumentSession {
public:
    explicit InstrumentSession(net::Handle socket);
    ~InstrumentSession();
    InstrumentSession(const InstrumentSession &) = delete;
    InstrumentSession &operator=(const InstrumentSession &) = delete;

    ViStatus SetAttribute(ViAttr attr, ViAttrState value);
    ViStatus Read(unsigned char *buf, ViUInt32 count, ViUInt32 &received);
    ViStatus Write(const unsigned char *buf, ViUInt32 count, ViUInt32 &sent);
    ViStatus Clear();

private:
    using Clock = std::chrono::steady_clock;
    enum class Fill { Got, Nothing, Closed, Failed };
    enum class Old { Answered, Dropped, Nothing, Closed, Failed };

    std::optional<Clock::time_point> Deadline() const;
    static int MsUntil(const std::optional<Clock::time_point> &deadline);
    Fill FillInput();
    Old DropOld();
    void TakeBuffered(unsigned char *dst, std::size_t n);

    net::Handle socket_;
    bool termCharEnabled_ = false;
    unsigned char termChar_ = '\n';
    bool sendEnd_ = true;
    bool suppressEnd_ = false;
    ViUInt32 timeoutMs_ = 2000;
    bool peerClosed_ = false;
    // The urgent byte of the last device clear (the instrument answers with the same byte), and
    // whether that answer is still to come: until it has, what arrives is old output to drop.
    unsigned char lastClear_ = 0;
    bool awaitingAnswer_ = false;
    // Socket input is taken in large gulps so that a block read in small pieces costs one recv per
    // gulp instead of one per piece.
    std::vector<unsigned char> in_;
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
};

}  // namespace visa_sim
