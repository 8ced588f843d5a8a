// SaveWaveform: the path travels inside a quoted string of the command line, so it must neither
// end that string nor end the line.
#include <span>

#include "Varnelo.h"
#include "commands/command_line.hpp"

using namespace varnelo;

namespace {

// A byte that would end the line or upset the instrument's parser inside string data.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Writes `path` into `out` as the contents of IEEE 488.2 string data: each double quote doubled,
// every other byte as it is, then a zero byte. False for a control byte, or when it does not fit.
bool QuotePath(const char *path, std::span<char> out) {
    std::size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 >= out.size()) return false;
        out[n++] = c;
        return true;
    };
    for (const char *p = path; *p != '\0'; ++p) {
        if (IsControl(static_cast<unsigned char>(*p))) return false;
        if (*p == '"' && !put('"')) return false;
        if (!put(*p)) return false;
    }
    out[n] = '\0';
    return true;
}

}  // namespace

extern "C" int SaveWaveform(unsigned long instrumentHandle, int SelectChannel, const char *path) {
    if (session::Refused(instrumentHandle)) return -1;
    char quoted[session::kBufferSize];
    if (path == nullptr || !QuotePath(path, quoted)) return -1;
    // Send refuses a line over the limit before anything goes out.
    return commands::Send(instrumentHandle, ":SAVE:WAVE C%d,CSV,\"%s\"", {SelectChannel, quoted});
}
