// The instrument's screen image, in the type that the file name's extension names, written
// unchanged into that file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "Varnelo.h"
#include "platform/visa.hpp"
#include "session/session.hpp"
#include "waveform/block.hpp"
#include "waveform/wave_layout.hpp"

using namespace varnelo;

namespace {

constexpr std::size_t kMaxImageType = 49;
constexpr ViUInt32 kChunk = 1024;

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
    std::string_view extension = wavefile::Extension(filename).substr(0, kMaxImageType);
    if (!SafeImageType(extension)) return -1;
    char imageType[kMaxImageType + 1] = {};
    extension.copy(imageType, kMaxImageType);

    block::BinaryModeScope binary(instrumentHandle);
    char cmBuf[session::kBufferSize];
    block::SendBlockQuery(instrumentHandle, cmBuf, sizeof cmBuf, ":WAVeform:IMAGe? %s", imageType);
    block::Header header = block::ReadBlockHeader(instrumentHandle, reinterpret_cast<unsigned char *>(cmBuf), false);
    if (!header.ok) return -1;

    // The first read comes before the file is opened, whatever the count.
    unsigned char dataBuff[kChunk] = {};
    ViStatus status = VI_SUCCESS;
    ViUInt32 got = block::ReadData(instrumentHandle, dataBuff, kChunk, status);
    std::int64_t getNum = got;
    const std::int64_t length = header.length;
    std::int64_t written = 0;
    bool fileOk = false;
    if (std::FILE *fp = std::fopen(filename, "wb")) {
        fileOk = true;
        // Only the bytes within the block's count reach the file, never the terminator.
        auto write = [&](ViUInt32 n) {
            std::int64_t take = std::clamp<std::int64_t>(length - written, 0, n);
            if (take > 0 && std::fwrite(dataBuff, 1, static_cast<std::size_t>(take), fp) != static_cast<std::size_t>(take))
                fileOk = false;
            written += take;
        };
        write(got);
        while (getNum < length && got > 0) {
            std::fill(std::begin(dataBuff), std::end(dataBuff), 0);
            got = block::ReadData(instrumentHandle, dataBuff, kChunk, status);
            getNum += got;
            write(got);
        }
        if (std::fclose(fp) != 0) fileOk = false;
    }
    // Discards what is left of the reply: the terminator, or the rest of a block not read.
    visa::Clear(session::Vi(instrumentHandle));
    if (!fileOk) return -1;
    // A short image is a lost one, whatever the last read reported.
    if (written < length) return status < VI_SUCCESS ? status : -1;
    return status;
}
