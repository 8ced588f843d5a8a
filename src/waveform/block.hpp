// Reading an IEEE 488.2 definite-length block: "#", a digit-count character, that many length
// digits, the data, and the line feed that ends the response message. Shared by every block
// transfer, together with the switch between text mode and binary mode around it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/visa_types.h"

namespace varnelo::waveform {

// Binary mode: a line feed among the data must not end a read, and END must.
void EnterBinaryMode(unsigned long instrumentHandle);
// Text mode again, as Open left it.
void RestoreTextMode(unsigned long instrumentHandle);

// The transfers into files read the data this many bytes at a time: memory stays the same whatever
// the block's size.
inline constexpr ViUInt32 kChunk = 1024;

// Switches to binary mode for its lifetime, so that no exit of a transfer can skip the return
// to text mode (and, when asked, to the default timeout that Open sets).
class BinaryModeScope {
public:
    enum class Timeout { Keep, RestoreDefault };
    explicit BinaryModeScope(unsigned long instrumentHandle, Timeout timeout = Timeout::Keep);
    ~BinaryModeScope();
    BinaryModeScope(const BinaryModeScope &) = delete;
    BinaryModeScope &operator=(const BinaryModeScope &) = delete;

private:
    unsigned long handle_;
    Timeout timeout_;
};

struct Header {
    bool ok = false;
    std::int32_t length = 0;  // the data byte count
};

// Reads the header into `cmBuf` (at least 12 bytes). "A" (10 digits) and "B" (11 digits) are
// accepted only with acceptLongCounts. Length digits that arrive over several reads are put
// together; a digit that is not 0-9, digits that stop coming, or a count that does not fit 32
// bits make the header malformed.
Header ReadBlockHeader(unsigned long instrumentHandle, unsigned char *cmBuf, bool acceptLongCounts);

struct Terminator {
    bool ok = false;
    ViStatus status = VI_SUCCESS;
};

// Reads the one byte after the data; ok when it is the line feed.
Terminator ReadBlockTerminator(unsigned long instrumentHandle, unsigned char *cmBuf);

// Formats the block query (one "%d" or "%s" argument) into the zeroed `cmBuf` and sends it after
// a device clear; SendCommand clears once more. Neither result decides anything: the bytes that
// arrive do.
void SendBlockQuery(unsigned long instrumentHandle, char *cmBuf, std::size_t size, const char *format, int channel);
void SendBlockQuery(unsigned long instrumentHandle, char *cmBuf, std::size_t size, const char *format,
                    const char *text);

// One data read of at most `count` bytes; the count delivered, never more than asked.
ViUInt32 ReadData(unsigned long instrumentHandle, unsigned char *buf, ViUInt32 count, ViStatus &status);

// Reads until `count` bytes have arrived, each read asking for the bytes still missing: over a
// network a read also ends when the line goes quiet for a moment. A read that delivers nothing
// ends it, and with OnFailedRead::Stop so does one that fails. Returns the bytes that arrived;
// `status` is that of the last read.
enum class OnFailedRead { ReadOn, Stop };
ViUInt32 ReadAll(unsigned long instrumentHandle, unsigned char *buf, ViUInt32 count, ViStatus &status,
                 OnFailedRead onFailed);

// The result of a transfer whose last data read returned `status`: a block that ended short of its
// announced length is a failure, that read's own failure status where it had one, else -1.
inline int TransferResult(std::int64_t dataBytes, std::int64_t length, ViStatus status) {
    if (dataBytes < length) return status < VI_SUCCESS ? status : -1;
    return status;
}

}  // namespace varnelo::waveform
