// The instrument's screen image, in the type that the file name's extension names, written
// unchanged into that file.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "Varnelo.h"
#include "common/file.hpp"
#include "common/wave_layout.hpp"
#include "platform/visa.hpp"
#include "session/session.hpp"
#include "waveform/block.hpp"

using namespace varnelo;

namespace {

constexpr std::size_t kMaxImageType = 49;

// The image type goes into the command unquoted: a control character would end the line and a
// ";" would start another command, so neither may reach the instrument.
bool SafeImageType(std::string_view type) {
    return std::none_of(type.begin(), type.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || c == ';';
    });
}

}  // namespace

extern "C" int GetWaveformImage(unsigned long instrumentHandle, const char *filename) {
    if (session::Refused(instrumentHandle)) return -1;
    if (filename == nullptr) return -1;
    std::string_view extension = common::Extension(filename).substr(0, kMaxImageType);
    if (!SafeImageType(extension)) return -1;
    char imageType[kMaxImageType + 1] = {};
    extension.copy(imageType, kMaxImageType);
    // The file's output storage, allocated before anything is sent: without it the call fails.
    const std::unique_ptr<common::File::Storage> out(new (std::nothrow) common::File::Storage);
    if (out == nullptr) return -1;

    waveform::BinaryModeScope binary(instrumentHandle);
    char cmBuf[session::kBufferSize];
    waveform::SendBlockQuery(instrumentHandle, cmBuf, sizeof cmBuf, ":WAVeform:IMAGe? %s", imageType);
    waveform::Header header =
        waveform::ReadBlockHeader(instrumentHandle, reinterpret_cast<unsigned char *>(cmBuf), false);
    if (!header.ok) return -1;

    // The first read comes before the file is opened, whatever the count.
    unsigned char dataBuff[waveform::kChunk] = {};
    ViStatus status = VI_SUCCESS;
    ViUInt32 got = waveform::ReadData(instrumentHandle, dataBuff, waveform::kChunk, status);
    std::int64_t getNum = got;
    const std::int64_t length = header.length;
    std::int64_t written = 0;
    common::File file;
    const bool opened = file.OpenToWrite(filename, common::File::Stream::Binary, *out);
    if (opened) {
        // Only the bytes within the block's count reach the file, never the terminator.
        auto write = [&](ViUInt32 n) {
            const std::int64_t take = std::clamp<std::int64_t>(length - written, 0, n);
            file.Put(dataBuff, static_cast<std::size_t>(take));
            written += take;
        };
        write(got);
        while (getNum < length && got > 0) {
            std::fill(std::begin(dataBuff), std::end(dataBuff), 0);
            got = waveform::ReadData(instrumentHandle, dataBuff, waveform::kChunk, status);
            getNum += got;
            write(got);
        }
    }
    const bool fileOk = opened && file.Finish();
    // Discards what is left of the reply: the terminator, or the rest of a block not read.
    platform::visa::Clear(session::Vi(instrumentHandle));
    if (!fileOk) return -1;
    return waveform::TransferResult(written, length, status);
}
