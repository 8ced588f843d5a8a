#include "waveform/block.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "Varnelo.h"
#include "common/number_text.hpp"
#include "platform/visa.hpp"
#include "session/session.hpp"

namespace varnelo::waveform {

namespace {

void SetMode(unsigned long instrumentHandle, ViAttrState on) {
    ViSession vi = session::Vi(instrumentHandle);
    platform::visa::SetAttribute(vi, VI_ATTR_TERMCHAR_EN, on);
    platform::visa::SetAttribute(vi, VI_ATTR_SUPPRESS_END_EN, on);
}

// The number of length digits that a digit-count character announces; 0 when it is refused.
// "0" would start an indefinite-length block, which these transfers cannot delimit.
int LengthDigits(unsigned char c, bool acceptLongCounts) {
    if (c >= '1' && c <= '9') return c - '0';
    if (acceptLongCounts && c == 'A') return 10;
    if (acceptLongCounts && c == 'B') return 11;
    return 0;
}

template <typename Arg>
void Send(unsigned long instrumentHandle, char *cmBuf, std::size_t size, const char *format, Arg arg) {
    std::memset(cmBuf, 0, size);
    common::Format(std::span<char>(cmBuf, size), format, {arg});
    ClearBuf(instrumentHandle);
    SendCommand(instrumentHandle, cmBuf);
}

}  // namespace

ViUInt32 ReadData(unsigned long instrumentHandle, unsigned char *buf, ViUInt32 count, ViStatus &status) {
    ViUInt32 got = 0;
    status = platform::visa::Read(session::Vi(instrumentHandle), buf, count, &got);
    return got > count ? count : got;  // a VISA library that over-reports must not move us past the buffer
}

ViUInt32 ReadAll(unsigned long instrumentHandle, unsigned char *buf, ViUInt32 count, ViStatus &status,
                 OnFailedRead onFailed) {
    ViUInt32 got = 0;
    while (got < count) {
        const ViUInt32 n = ReadData(instrumentHandle, buf + got, count - got, status);
        got += n;
        if (n == 0 || (onFailed == OnFailedRead::Stop && status < VI_SUCCESS)) break;
    }
    return got;
}

void EnterBinaryMode(unsigned long instrumentHandle) { SetMode(instrumentHandle, 0); }

void RestoreTextMode(unsigned long instrumentHandle) { SetMode(instrumentHandle, 1); }

BinaryModeScope::BinaryModeScope(unsigned long instrumentHandle, Timeout timeout)
    : handle_(instrumentHandle), timeout_(timeout) {
    EnterBinaryMode(handle_);
}

BinaryModeScope::~BinaryModeScope() {
    RestoreTextMode(handle_);
    if (timeout_ == Timeout::RestoreDefault)
        platform::visa::SetAttribute(session::Vi(handle_), VI_ATTR_TMO_VALUE, session::kDefaultTimeoutMs);
}

Header ReadBlockHeader(unsigned long instrumentHandle, unsigned char *cmBuf, bool acceptLongCounts) {
    constexpr std::size_t kHeaderRoom = 12;  // 11 length digits and the zero after them
    ViStatus status = VI_SUCCESS;
    std::memset(cmBuf, 0, kHeaderRoom);
    ReadData(instrumentHandle, cmBuf, 1, status);
    if (cmBuf[0] != '#') return {};
    ReadData(instrumentHandle, cmBuf, 1, status);  // a read that delivers nothing leaves the "#"
    const int digits = LengthDigits(cmBuf[0], acceptLongCounts);
    if (digits == 0) return {};
    std::memset(cmBuf, 0, kHeaderRoom);
    // One read asks for all the digits; the rest is asked for only when they come in pieces. A
    // read that delivers nothing, or fails, leaves the header incomplete.
    const auto count = static_cast<ViUInt32>(digits);
    if (ReadAll(instrumentHandle, cmBuf, count, status, OnFailedRead::Stop) != count) return {};
    // Decimal digits only: a sign or a blank would make the count mean something else than the
    // instrument sent.
    if (!std::all_of(cmBuf, cmBuf + digits, [](unsigned char c) { return c >= '0' && c <= '9'; })) return {};
    // Ten or eleven digits can exceed the count's 32 bits.
    const long long length = common::ParseLong(reinterpret_cast<const char *>(cmBuf), kHeaderRoom);
    if (length > INT32_MAX) return {};
    return {true, static_cast<std::int32_t>(length)};
}

Terminator ReadBlockTerminator(unsigned long instrumentHandle, unsigned char *cmBuf) {
    ViStatus status = VI_SUCCESS;
    cmBuf[0] = 0;
    ReadData(instrumentHandle, cmBuf, 1, status);
    return {cmBuf[0] == '\n', status};
}

void SendBlockQuery(unsigned long instrumentHandle, char *cmBuf, std::size_t size, const char *format, int channel) {
    Send(instrumentHandle, cmBuf, size, format, channel);
}

void SendBlockQuery(unsigned long instrumentHandle, char *cmBuf, std::size_t size, const char *format,
                    const char *text) {
    Send(instrumentHandle, cmBuf, size, format, text);
}

}  // namespace varnelo::waveform
