// Block transfers into the caller's memory: the waveform or the screen waveform of a channel, as
// bytes or as 16-bit words, unconverted.
#include <algorithm>
#include <cstdint>

#include "Varnelo.h"
#include "session/session.hpp"
#include "waveform/block.hpp"

using namespace varnelo;

namespace {

enum Format { kByte = 0, kWord = 1 };

constexpr const char *kDataQuery = ":WAVeform:DATA? C%d";
constexpr const char *kTraceQuery = ":WAVeform:TRACe? C%d";
// The working buffer of these transfers: the query, then the header and the terminator.
constexpr std::size_t kWorkSize = 12800;

// The steps every transfer into memory shares: handle check, transfer format, binary mode for the
// rest of the call, the query, the header; then `body` reads the data and the terminator.
template <typename Body>
int Transfer(unsigned long instrumentHandle, int SelectChannel, Format format, const char *query, bool haveRoom,
             Body body) {
    if (session::Refused(instrumentHandle)) return -1;
    SetWaveForm(instrumentHandle, format);
    waveform::BinaryModeScope binary(instrumentHandle);
    char cmBuf[kWorkSize];
    waveform::SendBlockQuery(instrumentHandle, cmBuf, sizeof cmBuf, query, SelectChannel);
    auto *work = reinterpret_cast<unsigned char *>(cmBuf);
    waveform::Header header = waveform::ReadBlockHeader(instrumentHandle, work, true);
    if (!header.ok) return -1;
    if (header.length > 0 && !haveRoom) return -1;  // nowhere to put the block
    return body(header.length, work);
}

int ByteTransfer(unsigned long instrumentHandle, int SelectChannel, unsigned char *data, int *byteLength,
                 const char *query) {
    return Transfer(
        instrumentHandle, SelectChannel, kByte, query, data != nullptr, [&](std::int32_t length, unsigned char *work) {
            // The first read asks for the whole block, straight into the caller's memory;
            // each further read for exactly the rest. A read that delivers nothing ends it.
            ViStatus status = VI_SUCCESS;
            const auto count = static_cast<ViUInt32>(length);  // never negative: the digits are digits
            if (waveform::ReadAll(instrumentHandle, data, count, status, waveform::OnFailedRead::ReadOn) != count) {
                return -1;
            }
            if (byteLength != nullptr) *byteLength = length;
            waveform::Terminator end = waveform::ReadBlockTerminator(instrumentHandle, work);
            return end.ok ? end.status : -1;
        });
}

}  // namespace

extern "C" int GetWaveFormData(unsigned long instrumentHandle, int SelectChannel, unsigned char *data,
                               int *byteLength) {
    return ByteTransfer(instrumentHandle, SelectChannel, data, byteLength, kDataQuery);
}

extern "C" int SaveScreenWaveformByte(unsigned long instrumentHandle, int SelectChannel, char *data, int *byteLength) {
    return ByteTransfer(instrumentHandle, SelectChannel, reinterpret_cast<unsigned char *>(data), byteLength,
                        kTraceQuery);
}

extern "C" int SaveScreenWaveformWord(unsigned long instrumentHandle, int SelectChannel, unsigned short *data,
                                      int *byteLength) {
    return Transfer(instrumentHandle, SelectChannel, kWord, kTraceQuery, data != nullptr,
                    [&](std::int32_t length, unsigned char *work) {
                        // One 2-byte read per word, low byte first. A word whose bytes come in two
                        // reads is put together from both; the last word of an odd count has one
                        // byte, so no read reaches past the block. A read that delivers nothing
                        // ends the transfer (the instrument has stopped sending); what arrived
                        // stays stored, a lone low byte as a word of its own.
                        std::int64_t readLength = 0;
                        bool complete = true;
                        for (std::int64_t i = 0; complete && 2 * i < length; ++i) {
                            const auto wordBytes = static_cast<ViUInt32>(std::min<std::int64_t>(2, length - 2 * i));
                            work[0] = 0;
                            work[1] = 0;
                            ViStatus status = VI_SUCCESS;
                            const ViUInt32 got = waveform::ReadAll(instrumentHandle, work, wordBytes, status,
                                                                   waveform::OnFailedRead::ReadOn);
                            readLength += got;
                            if (got > 0) data[i] = static_cast<unsigned short>(work[0] + 256 * work[1]);
                            complete = got == wordBytes;
                        }
                        if (byteLength != nullptr) *byteLength = static_cast<int>(readLength);
                        if (!complete) return -1;  // no terminator read: nothing more is coming
                        waveform::Terminator end = waveform::ReadBlockTerminator(instrumentHandle, work);
                        return end.ok ? 0 : -1;
                    });
}
