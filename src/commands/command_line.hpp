// One way to build and send a setting's command line: formatted into a zeroed line buffer with the
// locale-free number text, then handed to SendCommand.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "common/number_text.hpp"
#include "session/session.hpp"

namespace varnelo::commands {

using Args = std::initializer_list<common::Arg>;
using LineBuffer = std::span<char, session::kBufferSize>;

// The longest line before its line feed that SendCommand takes (line feed and zero byte follow).
inline constexpr std::size_t kLineLimit = session::kBufferSize - 2;

// Zeroes `line` and formats into it; false when the text is longer than kLineLimit (it is cut).
bool FormatLine(LineBuffer line, std::string_view format, Args args);

// A setting: handle check; -1 for a real argument that is infinite or not a number, and for a
// line over the limit, both with nothing sent; otherwise SendCommand's status.
int Send(unsigned long instrumentHandle, std::string_view format, Args args = {});

// What an indexed setter does with an index that matches no row of its table.
enum class Outside {
    Refuse,           // -1 at once, nothing sent
    ClearThenRefuse,  // the empty line goes to SendCommand: one device clear, then its -1
};

struct CommandTable {
    std::span<const char *const> rows;  // the line of each index, from 0
    Outside outside;
};

// An indexed setting: the row `index` of `table` formatted with `args` and sent as by Send.
int SendRow(unsigned long instrumentHandle, const CommandTable &table, int index, Args args = {});

}  // namespace varnelo::commands
