/*
 * Formats a command line into a fixed buffer and passes it to SendCommand. It returns -1 without
 * sending when the handle is refused, a real argument is not finite, or Format reports more than
 * kLineLimit.
 */
#include "commands/command_line.hpp"

#include <algorithm>
#include <cmath>

#include "Varnelo.h"

namespace varnelo::commands {

bool FormatLine(LineBuffer line, std::string_view format, Args args) {
    // Zero-filling first leaves no byte of an earlier line behind what Format writes.
    std::ranges::fill(line, '\0');
    return common::Format(line, format, args) <= kLineLimit;
}

namespace {

// "%g" has no text for these that the instrument would read as a number.
bool AllFinite(Args args) {
    return std::ranges::all_of(
        args, [](const common::Arg &a) { return a.kind != common::Arg::Kind::Real || std::isfinite(a.d); });
}

}  // namespace

int Send(unsigned long instrumentHandle, std::string_view format, Args args) {
    if (session::Refused(instrumentHandle)) return -1;
    if (!AllFinite(args)) return -1;
    char cmBuf[session::kBufferSize];
    if (!FormatLine(cmBuf, format, args)) return -1;
    return SendCommand(instrumentHandle, cmBuf);
}

int SendRow(unsigned long instrumentHandle, const CommandTable &table, int index, Args args) {
    if (session::Refused(instrumentHandle)) return -1;
    if (index >= 0 && static_cast<std::size_t>(index) < table.rows.size()) {
        return Send(instrumentHandle, table.rows[static_cast<std::size_t>(index)], args);
    }
    // An out-of-range index sends an empty line only when outside is ClearThenRefuse, and then
    // returns SendCommand's result.
    if (table.outside == Outside::ClearThenRefuse) return SendCommand(instrumentHandle, "");
    return -1;
}

}  // namespace varnelo::commands
