#include "commands/query_sequence.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Varnelo.h"

namespace varnelo::commands::query {

namespace {

struct Reply {
    char text[session::kBufferSize];  // zeroed; ReadBuf fills it only after a complete read
    unsigned long count = 0;          // what ReadBuf reported, at most the buffer's size
    int status = 0;
};

// Everything before the hand-over; false when the handle check refused.
bool Ask(unsigned long instrumentHandle, std::string_view format, Args args, Reply &reply) {
    if (session::Refused(instrumentHandle)) return false;
    FormatLine(reply.text, format, args);  // the fixed query lines are far below the limit
    ClearBuf(instrumentHandle);
    SendCommand(instrumentHandle, reply.text);  // the read follows whatever the write did
    std::memset(reply.text, 0, sizeof reply.text);
    reply.status = ReadBuf(instrumentHandle, reply.text, &reply.count);
    return true;
}

}  // namespace

int Text(unsigned long instrumentHandle, std::string_view format, Args args, char *out) {
    Reply reply;
    if (!Ask(instrumentHandle, format, args, reply)) return -1;
    if (out != nullptr) std::memcpy(out, reply.text, std::min<std::size_t>(reply.count, sizeof reply.text));
    return reply.status;
}

int Real(unsigned long instrumentHandle, std::string_view format, Args args, double *out) {
    Reply reply;
    if (!Ask(instrumentHandle, format, args, reply)) return -1;
    if (out != nullptr) *out = common::ParseDouble(reply.text, sizeof reply.text);
    return reply.status;
}

int Count(unsigned long instrumentHandle, std::string_view format, Args args, unsigned long *out) {
    Reply reply;
    if (!Ask(instrumentHandle, format, args, reply)) return -1;
    // Two's complement for a negative count, as a 32-bit store gives it.
    if (out != nullptr) *out = static_cast<std::uint32_t>(common::ParseInt(reply.text, sizeof reply.text));
    return reply.status;
}

}  // namespace varnelo::commands::query
