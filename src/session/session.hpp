// Process-wide session state and the handle check that every instrument export runs first.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/visa_types.h"

namespace varnelo::session {

// The resource-manager session of the last Open; never set back to 0.
extern ViUInt32 rmSession;
// The last message text, zero-terminated; written, never read, by the library.
inline constexpr std::size_t kMessageSize = 1024;
extern char strErrMsg[kMessageSize];

// The reply and command buffer size of the transport.
inline constexpr std::size_t kBufferSize = 1024;

// The timeout of every operation that Open sets, and that a transfer with a timeout of its own
// sets again at its end.
inline constexpr ViUInt32 kDefaultTimeoutMs = 10000;

enum class Message { AlreadyOpen, NoResourceManager, NoInstrument, ClosedOrFailed };

// Writes a message into strErrMsg; `insert` goes after the text of NoInstrument (the resource
// name). The whole text is cut to fit the buffer.
void SetMessage(Message message, const char *insert = nullptr);

// The handle check: true (and the message written) when the handle is 0, or wider than a VISA
// session where unsigned long has more than 32 bits.
bool Refused(unsigned long instrumentHandle);

// The VISA session that an exported handle stands for.
inline ViSession Vi(unsigned long instrumentHandle) { return static_cast<ViSession>(instrumentHandle); }

}  // namespace varnelo::session
