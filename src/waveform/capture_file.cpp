// A channel's waveform, or its screen waveform, captured into a waveform file while it arrives.
// The two exports share one sequence; the table of rules says where they differ.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Varnelo.h"
#include "platform/visa.hpp"
#include "session/session.hpp"
#include "waveform/block.hpp"
#include "waveform/wave_file.hpp"

using namespace varnelo;

namespace {

// Both read on through short reads until the block's data have arrived, or a read delivers
// nothing: over a network a read also ends when the line goes quiet for a moment.
enum class EndRule {
    UntilLength,      // until the count has arrived; a read that fails after some bytes is followed by another
    UntilTerminator,  // also the terminator after a last full chunk; a failed read ends the transfer
};

struct CaptureRules {
    const char *query;
    bool timeoutFromDepth;  // choose the timeout from the memory depth, and set the default after
    bool clearAtEnd;        // a device clear discards what the transfer did not read
    EndRule endRule;
};

constexpr CaptureRules kWaveform{":WAVeform:DATA? C%d", true, true, EndRule::UntilLength};
constexpr CaptureRules kScreen{":WAVeform:TRACe? C%d", false, false, EndRule::UntilTerminator};

// Deep memories take long to transfer. The thresholds are single-precision constants, compared
// with the depth as the query's atof read it.
constexpr ViUInt32 kDeepMemoryTimeoutMs = 80000;
ViUInt32 TimeoutForDepth(double depth) {
    if (depth <= 160000.0f) return session::kDefaultTimeoutMs;
    if (depth <= 16000000.0f) return kDeepMemoryTimeoutMs;
    return VI_TMO_INFINITE;
}

bool ReadAgain(EndRule rule, std::int64_t length, std::int64_t received, ViUInt32 got, ViStatus status) {
    if (got == 0) return false;
    if (received < length) return rule == EndRule::UntilLength || status >= VI_SUCCESS;
    // All data are in. The screen capture takes the terminator as data; after a full chunk it may
    // not have come yet.
    return rule == EndRule::UntilTerminator && got == waveform::kChunk && received == length;
}

int Capture(unsigned long instrumentHandle, const char *filename, int SelectChannel, const char *modelType,
            const DataHead *headStruct, const CaptureRules &rules) {
    if (session::Refused(instrumentHandle)) return -1;
    if (filename == nullptr || headStruct == nullptr) return -1;
    // The writer's memory, had before anything is sent: without it the call fails.
    auto buffers = waveform::WaveFileWriter::AllocateBuffers();
    if (buffers == nullptr) return -1;
    const ViSession vi = session::Vi(instrumentHandle);
    if (rules.timeoutFromDepth) {
        double dMdepth = 0.0;
        QueryAcquireMdepth(instrumentHandle, &dMdepth);
        platform::visa::SetAttribute(vi, VI_ATTR_TMO_VALUE, TimeoutForDepth(dMdepth));
    }
    SetWaveForm(instrumentHandle, 0);
    waveform::BinaryModeScope binary(instrumentHandle, rules.timeoutFromDepth
                                                           ? waveform::BinaryModeScope::Timeout::RestoreDefault
                                                           : waveform::BinaryModeScope::Timeout::Keep);
    char cmBuf[session::kBufferSize];
    waveform::SendBlockQuery(instrumentHandle, cmBuf, sizeof cmBuf, rules.query, SelectChannel);
    waveform::Header header =
        waveform::ReadBlockHeader(instrumentHandle, reinterpret_cast<unsigned char *>(cmBuf), true);
    if (!header.ok) return -1;

    // Within the binary-mode scope: however the call ends, the file is closed before the session
    // leaves binary mode.
    waveform::WaveFileWriter writer(filename, *headStruct, modelType != nullptr ? modelType : "", SelectChannel,
                                    std::move(buffers));
    if (!writer.Create()) {
        if (rules.clearAtEnd) platform::visa::Clear(vi);
        return -1;  // reported, where a silent success would lose the capture unnoticed
    }
    writer.WriteHeader(header.length);

    // One chunk at a time: memory stays the same whatever the block's size.
    const std::int64_t length = header.length;
    std::int64_t received = 0;
    std::int64_t converted = 0;
    ViStatus status = VI_SUCCESS;
    unsigned char dataBuff[waveform::kChunk];
    for (;;) {
        std::memset(dataBuff, 0, sizeof dataBuff);
        ViUInt32 got = waveform::ReadData(instrumentHandle, dataBuff, waveform::kChunk, status);
        // Only the block's own bytes are samples; the terminator after them is not.
        std::int64_t take = std::clamp<std::int64_t>(length - converted, 0, got);
        writer.WriteChunk(dataBuff, static_cast<std::size_t>(take));
        converted += take;
        received += got;
        if (!ReadAgain(rules.endRule, length, received, got, status)) break;
    }
    if (rules.clearAtEnd) platform::visa::Clear(vi);
    if (!writer.Finish()) return -1;
    return waveform::TransferResult(converted, length, status);
}

}  // namespace

extern "C" int GetWaveformDataToFile(unsigned long instrumentHandle, const char *filename, int SelectChannel,
                                     const char *modelType, const struct dataHead *headStruct) {
    return Capture(instrumentHandle, filename, SelectChannel, modelType, headStruct, kWaveform);
}

extern "C" int GetScreenWaveformDataToFile(unsigned long instrumentHandle, const char *filename, int SelectChannel,
                                           const char *modelType, const struct dataHead *headStruct) {
    return Capture(instrumentHandle, filename, SelectChannel, modelType, headStruct, kScreen);
}
