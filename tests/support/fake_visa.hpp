// A scripted fake of the eight VISA operations: it records every call with its arguments and
// result, and plays an instrument whose output is a queue of messages. Tests state the exact
// traffic an export must cause.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/visa.hpp"

namespace varnelo::testing {

enum class Op { OpenDefaultRM, Open, Close, SetAttribute, SetBuf, Clear, Write, Read };

struct Event {
    Op op;
    ViSession vi = 0;
    ViAttr attr = 0;        // SetAttribute
    ViAttrState value = 0;  // SetAttribute value, SetBuf mask
    ViUInt32 count = 0;     // Read: count asked; Write: bytes; SetBuf: size
    std::string bytes;      // Write: bytes sent; Read: bytes delivered; Open: resource name
    ViStatus status = 0;
    ViUInt32 timeout = 0;  // Read: the timeout in force
};

// One piece of instrument output. `end` marks the last byte with END; a stall makes the read
// that reaches it time out with what it has so far (the bytes after it come on the next read),
// or end with `stallStatus` instead, such as a VISA library that reports success for nothing.
struct Piece {
    std::string bytes;
    bool end = true;
    bool stallBefore = false;
    ViStatus stallStatus = VI_ERROR_TMO;
};

class FakeVisa {
public:
    FakeVisa();   // puts itself in place of the VISA library
    ~FakeVisa();  // and goes away again
    FakeVisa(const FakeVisa &) = delete;
    FakeVisa &operator=(const FakeVisa &) = delete;

    // Instrument output, now.
    void Queue(std::string bytes, bool end = true);
    void QueueStall();  // the next read that gets here times out with what it has
    // When a line equal to `line` (its line feed included) is written, the pieces are queued.
    void Answer(std::string line, std::vector<Piece> reply);
    void Answer(std::string line, std::string reply, bool end = true) {
        Answer(std::move(line), std::vector<Piece>{{std::move(reply), end, false}});
    }
    // Any other write goes to this handler, when one is set.
    std::function<void(const std::string &line)> onWrite;
    // Called after every SetAttribute call, when set.
    std::function<void(ViAttr attr, ViAttrState value)> onAttribute;

    // The next call of `op` returns `status` (and does nothing else; a read delivers nothing).
    void FailNext(Op op, ViStatus status);
    // Every call of `op` returns `status` after doing its work (a write still "sends").
    void StatusAlways(Op op, ViStatus status);
    // The next read delivers at most n bytes (then times out if it wanted more).
    void LimitNextRead(ViUInt32 n);

    ViStatus rmStatus = VI_SUCCESS;    // what viOpenDefaultRM returns
    ViStatus openStatus = VI_SUCCESS;  // what viOpen returns (negative: no session)

    // What happened.
    std::vector<Event> events;
    std::vector<std::string> Traffic() const;  // one readable line per event
    void ClearLog() { events.clear(); }
    bool SessionOpen(ViSession vi) const { return open_.count(vi) != 0; }
    ViAttrState Attribute(ViSession vi, ViAttr attr) const;
    std::uint64_t nowMs = 0;  // simulated clock: a timeout advances it

    // Entry points of the table (public for the table only).
    ViStatus DoOpenDefaultRM(ViSession *rm);
    ViStatus DoOpen(ViSession rm, const char *name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi);
    ViStatus DoClose(ViObject obj);
    ViStatus DoSetAttribute(ViObject obj, ViAttr attr, ViAttrState value);
    ViStatus DoSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size);
    ViStatus DoClear(ViSession vi);
    ViStatus DoWrite(ViSession vi, const unsigned char *buf, ViUInt32 count, ViUInt32 *retCount);
    ViStatus DoRead(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *retCount);

private:
    bool Scripted(Op op, ViStatus &status);
    ViStatus Finish(Op op, ViStatus status) const;

    std::deque<Piece> output_;
    std::map<std::string, std::vector<Piece>> answers_;
    std::map<Op, std::deque<ViStatus>> failNext_;
    std::map<Op, ViStatus> always_;
    std::map<ViSession, std::map<ViAttr, ViAttrState>> attrs_;
    std::set<ViSession> open_;
    std::map<ViSession, ViSession> parent_;  // instrument session -> resource manager
    ViSession nextRm_ = 0x100;
    ViSession nextVi_ = 1;
    long readLimit_ = -1;
    std::size_t frontPos_ = 0;  // bytes of the front piece already read
};

// Renders bytes readably: printable ASCII as is, \n, \r and other bytes as escapes.
std::string Escape(std::string_view bytes);

}  // namespace varnelo::testing
