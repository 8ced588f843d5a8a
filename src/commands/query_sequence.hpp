// The one sequence of every text and numeric query: handle check, the command formatted into a
// zeroed buffer, a device clear, SendCommand (a second clear and the line), the buffer zeroed
// again, one ReadBuf, then the hand-over, whatever the read's status. Each returns -1 from the
// handle check (output untouched) or the read's status. A null output address is never written.
#pragma once

#include <string_view>

#include "commands/command_line.hpp"

namespace varnelo::commands::query {

// Copies the reply bytes that ReadBuf counted, without a terminator.
int Text(unsigned long instrumentHandle, std::string_view format, Args args, char *out);

// Stores the reply converted as atof does; 0.0 when no reply text arrived.
int Real(unsigned long instrumentHandle, std::string_view format, Args args, double *out);

// Stores the reply converted as atoi does (clamped to int) as an unsigned 32-bit value.
int Count(unsigned long instrumentHandle, std::string_view format, Args args, unsigned long *out);

}  // namespace varnelo::commands::query
