/*
 * Loads the VISA library at run time and binds the eight functions the tests call, once for the
 * whole program. Session opens a resource manager and an instrument session, and switches between
 * text mode, in which a read ends at '\n' and END is ignored, and binary mode, in which END ends a
 * read. Query and QueryBlock both clear the device before sending; Query reads one line, while
 * QueryBlock parses a "#<n><length><data>" block and then expects a line feed. Failures show as
 * "<status>" text or as a block whose ok is false.
 */
#include "visa_client.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace {

template <typename Fn>
void Bind(void *lib, const char *name, Fn &fn, bool &ok) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    // ok stays false once any one symbol is missing, so loaded is true only when all eight are
    // bound.
    ok = ok && fn != nullptr;
}

VisaLibrary Load() {
    VisaLibrary v;
    // The handle is never closed, so the bound function pointers stay valid for the rest of the
    // program.
    void *lib = dlopen(VARNELO_SIM_VISA_PATH, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        return v;
    }
    bool ok = true;
    Bind(lib, "viOpenDefaultRM", v.openDefaultRM, ok);
    Bind(lib, "viOpen", v.open, ok);
    Bind(lib, "viClose", v.close, ok);
    Bind(lib, "viSetAttribute", v.setAttribute, ok);
    Bind(lib, "viSetBuf", v.setBuf, ok);
    Bind(lib, "viClear", v.clear, ok);
    Bind(lib, "viWrite", v.write, ok);
    Bind(lib, "viRead", v.read, ok);
    v.loaded = ok;
    return v;
}

}  // namespace

const VisaLibrary &Visa() {
    // A function-local static is initialised once, on first use, and that initialisation is
    // thread-safe in C++11 and later.
    static const VisaLibrary lib = Load();
    return lib;
}

Session::Session(const std::string &resource) {
    if (!Visa().loaded || Visa().openDefaultRM(&rm_) != VI_SUCCESS) {
        return;
    }
    openStatus_ = Visa().open(rm_, resource.c_str(), VI_NULL, 0, &vi_);
    // VISA status codes below zero are errors; warnings and success are zero or above.
    if (openStatus_ < 0) {
        vi_ = 0;
        return;
    }
    TextMode();
    Timeout(2000);
}

Session::~Session() {
    // Closing the resource manager also closes the sessions opened through it.
    if (rm_ != 0) {
        Visa().close(rm_);
    }
}

void Session::TextMode() {
    Visa().setAttribute(vi_, VI_ATTR_TERMCHAR_EN, 1);
    Visa().setAttribute(vi_, VI_ATTR_TERMCHAR, '\n');
    Visa().setAttribute(vi_, VI_ATTR_SUPPRESS_END_EN, 1);
}

void Session::BinaryMode() {
    // With the terminator off and END honoured, a read ends at END, at the count or at the
    // timeout.
    Visa().setAttribute(vi_, VI_ATTR_TERMCHAR_EN, 0);
    Visa().setAttribute(vi_, VI_ATTR_SUPPRESS_END_EN, 0);
}

void Session::Timeout(ViUInt32 ms) { Visa().setAttribute(vi_, VI_ATTR_TMO_VALUE, ms); }

ViStatus Session::Send(const std::string &line) {
    const std::string text = line + "\n";
    ViUInt32 sent = 0;
    return Visa().write(vi_, reinterpret_cast<const unsigned char *>(text.data()), static_cast<ViUInt32>(text.size()),
                        &sent);
}

Session::Read Session::ReadUpTo(ViUInt32 count) {
    std::string buf(count, '\0');
    ViUInt32 got = 0;
    const ViStatus status = Visa().read(vi_, reinterpret_cast<unsigned char *>(buf.data()), count, &got);
    buf.resize(got);
    return {status, buf};
}

std::string Session::Query(const std::string &command) {
    // A device clear first, so that an earlier reply left unread is not taken for this command's.
    Visa().clear(vi_);
    Send(command);
    Read r = ReadUpTo(1024);
    // Only a read ended by the terminator counts; a timeout or a reply over 1024 bytes gives
    // "<status>" instead.
    if (r.status != VI_SUCCESS_TERM_CHAR || r.bytes.empty() || r.bytes.back() != '\n') {
        return "<" + std::to_string(r.status) + ">";
    }
    r.bytes.pop_back();
    return r.bytes;
}

// atof gives 0 for text it cannot parse, including a "<status>" reply.
double Session::Number(const std::string &command) { return std::atof(Query(command).c_str()); }

Session::Block Session::QueryBlock(const std::string &command) {
    Block b;
    Visa().clear(vi_);
    BinaryMode();
    Send(command);
    const Read start = ReadUpTo(2);
    // For "#9000001000" the digit '9' asks for nine length digits, which give a length of 1000; a
    // header that is not '#' and 1 to 9 leaves ok false.
    const char digits = start.bytes.size() == 2 ? start.bytes[1] : '\0';
    if (start.bytes.size() == 2 && start.bytes[0] == '#' && digits >= '1' && digits <= '9') {
        const Read count = ReadUpTo(static_cast<ViUInt32>(digits - '0'));
        const auto length = static_cast<std::size_t>(std::strtoull(count.bytes.c_str(), nullptr, 10));
        while (b.data.size() < length) {
            // Reads are capped at 1 MiB each, and an empty read, such as a timeout, stops the
            // loop, leaving the block short.
            const Read chunk = ReadUpTo(static_cast<ViUInt32>(std::min<std::size_t>(length - b.data.size(), 1u << 20)));
            if (chunk.bytes.empty()) {
                break;
            }
            b.data.insert(b.data.end(), chunk.bytes.begin(), chunk.bytes.end());
        }
        // ok needs exactly the announced length and a line feed right after it.
        b.ok = b.data.size() == length && ReadUpTo(1).bytes == "\n";
    }
    // Text mode is restored on every path, so a later Query reads lines again.
    TextMode();
    return b;
}
