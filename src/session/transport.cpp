// The raw transport under every instrument export: device clear, one command line, one reply.
#include <cstring>

#include "Varnelo.h"
#include "platform/visa.hpp"
#include "session/session.hpp"

using namespace varnelo;

namespace {

constexpr char kLineFeed = '\n';

// A line, its line feed and a terminating zero fit the 1024-byte line buffer.
bool FitsLineLimit(const char *text, std::size_t length) {
    if (length <= session::kBufferSize - 2) return true;
    return length == session::kBufferSize - 1 && text[length - 1] == kLineFeed;
}

}  // namespace

extern "C" int ClearBuf(unsigned long instrumentHandle) {
    if (session::Refused(instrumentHandle)) return -1;
    return platform::visa::Clear(session::Vi(instrumentHandle)) == VI_SUCCESS ? 1 : 0;
}

extern "C" int SendCommand(unsigned long instrumentHandle, const char *cCommand) {
    if (session::Refused(instrumentHandle)) return -1;
    ClearBuf(instrumentHandle);  // the device is cleared before the command is looked at
    if (cCommand == nullptr) return -1;
    std::size_t length = strnlen(cCommand, session::kBufferSize);
    // An empty text is refused; so is one over the line limit, rather than sent cut.
    if (length == 0 || !FitsLineLimit(cCommand, length)) return -1;
    unsigned char cmBuf[session::kBufferSize] = {};
    std::memcpy(cmBuf, cCommand, length);
    if (cmBuf[length - 1] != kLineFeed) cmBuf[length++] = kLineFeed;
    ViUInt32 retCnt = 0;
    return platform::visa::Write(session::Vi(instrumentHandle), cmBuf, static_cast<ViUInt32>(length), &retCnt);
}

extern "C" int ReadBuf(unsigned long instrumentHandle, char *buf, unsigned long *byteLength) {
    if (session::Refused(instrumentHandle)) return -1;
    unsigned char cmBuf[session::kBufferSize] = {};
    ViUInt32 retCnt = 0;
    ViStatus status = platform::visa::Read(session::Vi(instrumentHandle), cmBuf, sizeof cmBuf, &retCnt);
    if (retCnt > sizeof cmBuf) retCnt = sizeof cmBuf;  // a VISA library that over-reports
    std::size_t copy = 0;
    if (status == VI_SUCCESS) {
        copy = retCnt;
    } else if (status == VI_SUCCESS_TERM_CHAR) {
        // Ended on the termination character, so the reply must end in its line feed.
        if (retCnt == 0 || cmBuf[retCnt - 1] != kLineFeed) return -1;
        copy = --retCnt;
    }
    if (buf != nullptr) std::memcpy(buf, cmBuf, copy);
    if (byteLength != nullptr) *byteLength = retCnt;
    return status;
}

extern "C" int IDN(unsigned long instrumentHandle, char *idn) {
    if (session::Refused(instrumentHandle)) return -1;
    char cmBuf[session::kBufferSize] = "*IDN?\n";
    ClearBuf(instrumentHandle);
    SendCommand(instrumentHandle, cmBuf);
    std::memset(cmBuf, 0, sizeof cmBuf);
    unsigned long retCnt = 0;
    int status = ReadBuf(instrumentHandle, cmBuf, &retCnt);
    if (status == VI_SUCCESS_TERM_CHAR && idn != nullptr) std::memcpy(idn, cmBuf, retCnt);
    return status;
}
