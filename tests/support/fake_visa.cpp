/*
 * Stands in for the VISA library. The constructor installs an ops table whose functions forward to
 * the live instance through a global pointer, and the destructor removes it. Each call first takes
 * a status queued by FailNext, may then have its final status replaced by StatusAlways, and logs
 * an Event. Writes that match a registered answer queue its pieces as pending output. Reads drain
 * that output, ending at the termination character, an END, the byte count, a stall, or a timeout
 * that advances nowMs.
 */
#include "support/fake_visa.hpp"

#include <cstdio>
#include <cstring>

namespace varnelo::testing {

namespace {

// Set by the constructor and cleared by the destructor; every forwarding function below goes
// through it.
FakeVisa *g_fake = nullptr;

ViStatus VARNELO_VISA_CALL FOpenDefaultRM(ViSession *rm) { return g_fake->DoOpenDefaultRM(rm); }
ViStatus VARNELO_VISA_CALL FOpen(ViSession rm, const char *name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi) {
    return g_fake->DoOpen(rm, name, mode, timeout, vi);
}
ViStatus VARNELO_VISA_CALL FClose(ViObject obj) { return g_fake->DoClose(obj); }
ViStatus VARNELO_VISA_CALL FSetAttribute(ViObject obj, ViAttr attr, ViAttrState value) {
    return g_fake->DoSetAttribute(obj, attr, value);
}
ViStatus VARNELO_VISA_CALL FSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    return g_fake->DoSetBuf(vi, mask, size);
}
ViStatus VARNELO_VISA_CALL FClear(ViSession vi) { return g_fake->DoClear(vi); }
ViStatus VARNELO_VISA_CALL FWrite(ViSession vi, const unsigned char *buf, ViUInt32 count, ViUInt32 *ret) {
    return g_fake->DoWrite(vi, buf, count, ret);
}
ViStatus VARNELO_VISA_CALL FRead(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *ret) {
    return g_fake->DoRead(vi, buf, count, ret);
}

// Positional, so the order must be that of the fields of platform::visa::Ops.
const platform::visa::Ops kFakeOps = {FOpenDefaultRM, FOpen, FClose, FSetAttribute, FSetBuf, FClear, FWrite, FRead};

// An attribute without a name shows as "0x" and eight hex digits; the 16-byte buffer holds those
// ten characters and the zero.
std::string AttrName(ViAttr attr) {
    switch (attr) {
        case VI_ATTR_TERMCHAR_EN: return "TERMCHAR_EN";
        case VI_ATTR_TERMCHAR: return "TERMCHAR";
        case VI_ATTR_SEND_END_EN: return "SEND_END_EN";
        case VI_ATTR_SUPPRESS_END_EN: return "SUPPRESS_END_EN";
        case VI_ATTR_TMO_VALUE: return "TMO_VALUE";
        default: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(attr));
            return buf;
        }
    }
}

// A negative error status prints as the hex of its bits, since the cast to unsigned keeps them.
std::string StatusName(ViStatus status) {
    switch (status) {
        case VI_SUCCESS: return "SUCCESS";
        case VI_SUCCESS_TERM_CHAR: return "TERM_CHAR";
        case VI_SUCCESS_MAX_CNT: return "MAX_CNT";
        case VI_ERROR_TMO: return "TMO";
        default: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(status));
            return buf;
        }
    }
}

}  // namespace

// Keeps logged bytes readable on one line. Line feed, carriage return and backslash get backslash
// escapes, and printable ASCII stays. Every other byte becomes \x and two hex digits, so a zero
// byte reads \x00.
std::string Escape(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

FakeVisa::FakeVisa() {
    g_fake = this;
    platform::visa::UseOps(&kFakeOps);
}

FakeVisa::~FakeVisa() {
    platform::visa::UseOps(nullptr);
    g_fake = nullptr;
}

// end marks the piece's last byte as the end of a message.
void FakeVisa::Queue(std::string bytes, bool end) { output_.push_back({std::move(bytes), end, false}); }

// A piece that ends the read that reaches it, with its stallStatus and no bytes.
void FakeVisa::QueueStall() { output_.push_back({"", false, true}); }

// The key must equal the written bytes exactly, terminator included; a later answer for the same
// line replaces the earlier one.
void FakeVisa::Answer(std::string line, std::vector<Piece> reply) { answers_[std::move(line)] = std::move(reply); }

void FakeVisa::FailNext(Op op, ViStatus status) { failNext_[op].push_back(status); }

// Replaces the final status of every later call of op; DoOpenDefaultRM and DoOpen never consult
// it.
void FakeVisa::StatusAlways(Op op, ViStatus status) { always_[op] = status; }

// Holds only for the next read, which resets it to -1, meaning no limit.
void FakeVisa::LimitNextRead(ViUInt32 n) { readLimit_ = static_cast<long>(n); }

// A value the session set wins. Otherwise the default applies, so a read before any setting uses a
// 2000 ms timeout and a line feed as the termination character.
ViAttrState FakeVisa::Attribute(ViSession vi, ViAttr attr) const {
    auto s = attrs_.find(vi);
    if (s != attrs_.end()) {
        auto a = s->second.find(attr);
        if (a != s->second.end()) return a->second;
    }
    switch (attr) {  // the standard's defaults
        case VI_ATTR_TERMCHAR: return 0x0A;
        case VI_ATTR_TMO_VALUE: return 2000;
        case VI_ATTR_SEND_END_EN: return 1;
        default: return 0;
    }
}

bool FakeVisa::Scripted(Op op, ViStatus &status) {
    auto it = failNext_.find(op);
    if (it == failNext_.end() || it->second.empty()) return false;
    status = it->second.front();
    it->second.pop_front();
    return true;
}

ViStatus FakeVisa::Finish(Op op, ViStatus status) const {
    auto it = always_.find(op);
    return it == always_.end() ? status : it->second;
}

// Any status at or above VI_SUCCESS opens a new manager, so a warning status counts as success
// too.
ViStatus FakeVisa::DoOpenDefaultRM(ViSession *rm) {
    ViStatus status = rmStatus;
    Scripted(Op::OpenDefaultRM, status);
    if (status >= VI_SUCCESS) {
        *rm = nextRm_++;
        open_.insert(*rm);
    }
    events.push_back({Op::OpenDefaultRM, status >= VI_SUCCESS ? *rm : 0, 0, 0, 0, "", status, 0});
    return status;
}

// The new session records its manager as parent, so closing the manager closes it. The event keeps
// the manager in vi, the access mode in value, the timeout in count and the name in bytes.
ViStatus FakeVisa::DoOpen(ViSession rm, const char *name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi) {
    ViStatus status = openStatus;
    Scripted(Op::Open, status);
    ViSession opened = 0;
    if (status >= VI_SUCCESS) {
        opened = nextVi_++;
        open_.insert(opened);
        parent_[opened] = rm;
        *vi = opened;
    }
    Event e{Op::Open, rm, 0, mode, timeout, name ? name : "(null)", status, 0};
    events.push_back(e);
    return status;
}

// A scripted status changes only what is reported: the object is closed whenever it is open.
ViStatus FakeVisa::DoClose(ViObject obj) {
    ViStatus status = open_.count(obj) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
    Scripted(Op::Close, status);
    if (open_.erase(obj)) {
        // Closing a resource manager closes every session opened through it.
        for (auto it = parent_.begin(); it != parent_.end();) {
            if (it->second == obj) {
                open_.erase(it->first);
                it = parent_.erase(it);
            } else {
                ++it;
            }
        }
        parent_.erase(obj);
    }
    status = Finish(Op::Close, status);
    events.push_back({Op::Close, obj, 0, 0, 0, "", status, 0});
    return status;
}

ViStatus FakeVisa::DoSetAttribute(ViObject obj, ViAttr attr, ViAttrState value) {
    ViStatus status = VI_SUCCESS;
    // A scripted failure leaves the attribute unset, while a StatusAlways failure still stores it
    // and reports the error.
    if (!Scripted(Op::SetAttribute, status)) attrs_[obj][attr] = value;
    status = Finish(Op::SetAttribute, status);
    events.push_back({Op::SetAttribute, obj, attr, value, 0, "", status, 0});
    if (onAttribute) onAttribute(attr, value);
    return status;
}

// The mask is logged in value and the size in count, which Traffic prints as "setbuf mask size".
ViStatus FakeVisa::DoSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    ViStatus status = VI_SUCCESS;
    Scripted(Op::SetBuf, status);
    status = Finish(Op::SetBuf, status);
    events.push_back({Op::SetBuf, vi, 0, mask, size, "", status, 0});
    return status;
}

ViStatus FakeVisa::DoClear(ViSession vi) {
    ViStatus status = VI_SUCCESS;
    // On success it discards pending output and the position in its front piece.
    if (!Scripted(Op::Clear, status)) {
        output_.clear();
        frontPos_ = 0;
    }
    status = Finish(Op::Clear, status);
    events.push_back({Op::Clear, vi, 0, 0, 0, "", status, 0});
    return status;
}

ViStatus FakeVisa::DoWrite(ViSession vi, const unsigned char *buf, ViUInt32 count, ViUInt32 *retCount) {
    std::string line(reinterpret_cast<const char *>(buf), count);
    ViStatus status = VI_SUCCESS;
    bool failed = Scripted(Op::Write, status);
    // A scripted failure reports no bytes written and queues no reply; StatusAlways changes only
    // the returned status.
    if (retCount) *retCount = failed ? 0 : count;
    if (!failed) {
        auto it = answers_.find(line);
        if (it != answers_.end()) {
            // A registered answer wins, and onWrite is called only for lines that have none.
            for (const Piece &p : it->second) output_.push_back(p);
        } else if (onWrite) {
            onWrite(line);
        }
    }
    status = Finish(Op::Write, status);
    events.push_back({Op::Write, vi, 0, 0, count, line, status, 0});
    return status;
}

ViStatus FakeVisa::DoRead(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *retCount) {
    // Taken first so that scripted failures are also logged with the timeout.
    ViUInt32 timeout = static_cast<ViUInt32>(Attribute(vi, VI_ATTR_TMO_VALUE));
    ViStatus status = VI_SUCCESS;
    if (Scripted(Op::Read, status)) {
        if (retCount) *retCount = 0;
        events.push_back({Op::Read, vi, 0, 0, count, "", status, timeout});
        return status;
    }
    const bool termEn = Attribute(vi, VI_ATTR_TERMCHAR_EN) != 0;
    const unsigned char term = static_cast<unsigned char>(Attribute(vi, VI_ATTR_TERMCHAR));
    const bool endEnds = Attribute(vi, VI_ATTR_SUPPRESS_END_EN) == 0;
    const long limit = readLimit_;
    readLimit_ = -1;
    ViUInt32 n = 0;
    for (;;) {
        // Tested first, so a read of count 0 returns VI_SUCCESS_MAX_CNT at once.
        if (n == count) {
            status = VI_SUCCESS_MAX_CNT;
            break;
        }
        if (output_.empty() || (limit >= 0 && n == static_cast<ViUInt32>(limit))) {
            status = VI_ERROR_TMO;
            break;
        }
        Piece &p = output_.front();
        if (p.stallBefore) {
            status = p.stallStatus;
            output_.pop_front();
            frontPos_ = 0;
            break;
        }
        // Skips an empty piece without ending the read, even one queued with end set.
        if (frontPos_ >= p.bytes.size()) {
            output_.pop_front();
            frontPos_ = 0;
            continue;
        }
        unsigned char b = static_cast<unsigned char>(p.bytes[frontPos_++]);
        buf[n++] = b;
        // Example: one piece "ab\n" with end set, termination enabled and count 10 gives three
        // bytes and VI_SUCCESS_TERM_CHAR. With count 2 it gives two bytes and VI_SUCCESS_MAX_CNT,
        // and the line feed waits at frontPos_ 2.
        bool exhausted = frontPos_ == p.bytes.size();
        bool lastOfMessage = exhausted && p.end;
        if (exhausted) {
            output_.pop_front();
            frontPos_ = 0;
        }
        // The termination character is tested before END, so a last byte that is both ends the
        // read as TERM_CHAR.
        if (termEn && b == term) {
            status = VI_SUCCESS_TERM_CHAR;
            break;
        }
        if (lastOfMessage && endEnds) {
            status = VI_SUCCESS;
            break;
        }
    }
    // The fake clock advances only for a timeout found here, before StatusAlways can change the
    // status.
    if (status == VI_ERROR_TMO) nowMs += timeout;
    status = Finish(Op::Read, status);
    if (retCount) *retCount = n;
    events.push_back({Op::Read, vi, 0, 0, count, std::string(reinterpret_cast<char *>(buf), n), status, timeout});
    return status;
}

// One line per event, such as "attr TMO_VALUE 10000" or "read 1024 -> TERM_CHAR 'ok\n'", with the
// bytes escaped.
std::vector<std::string> FakeVisa::Traffic() const {
    std::vector<std::string> lines;
    for (const Event &e : events) {
        switch (e.op) {
            case Op::OpenDefaultRM: lines.push_back("openrm"); break;
            case Op::Open: lines.push_back("open " + e.bytes); break;
            case Op::Close: lines.push_back("close " + std::to_string(e.vi)); break;
            case Op::SetAttribute: lines.push_back("attr " + AttrName(e.attr) + " " + std::to_string(e.value)); break;
            case Op::SetBuf:
                lines.push_back("setbuf " + std::to_string(e.value) + " " + std::to_string(e.count));
                break;
            case Op::Clear: lines.push_back("clear"); break;
            case Op::Write: lines.push_back("write " + Escape(e.bytes)); break;
            case Op::Read:
                lines.push_back("read " + std::to_string(e.count) + " -> " + StatusName(e.status) + " '" +
                                Escape(e.bytes) + "'");
                break;
        }
    }
    return lines;
}

}  // namespace varnelo::testing
