// Six header values of a saved waveform file read back into the caller's DataHead.
#include "Varnelo.h"
#include "common/file.hpp"
#include "common/wave_layout.hpp"
#include "fileconv/header_keys.hpp"
#include "fileconv/record_reader.hpp"

namespace varnelo::fileconv {
namespace {

// On each record line only the first of these keys that the line holds counts.
constexpr HeaderKey kHeadChain[] = {kAcquireMode,   kHorizontalScale, kTimeOrigin,
                                    kTimeIncrement, kPointCount,      kVerticalScale};

// The text layouts hold every key of the chain within records 0 to 11, one line each.
constexpr int kTextHeaderLines = 12;

// Both readers return false when the file yields no record at all (empty, or unreadable such as a
// directory), so that the caller can tell it from a file that holds none of the keys.
bool ReadBinaryHeader(common::File &file, DataHead &head) {
    HeaderImage image;
    image.Load(file);
    if (image.size == 0) return false;
    LineBuffer line;
    for (std::size_t k = 0; k < common::offs.size(); ++k) {
        ScanRecord(image, k, line);
        ApplyFirstKey(kHeadChain, line, head);
    }
    return true;
}

bool ReadTextHeader(common::File &file, DataHead &head) {
    LineBuffer line;
    for (int i = 0; i < kTextHeaderLines; ++i) {
        // A line longer than the buffer arrives in pieces, each counting as a line; past the
        // end of the file a line is empty and matches nothing.
        line.fill('\0');
        if (!file.ReadLine(line.data(), static_cast<int>(line.size()))) {
            if (i == 0) return false;
            line.fill('\0');
        }
        NormalizeLineEnd(line);
        ApplyFirstKey(kHeadChain, line, head);
    }
    return true;
}

}  // namespace
}  // namespace varnelo::fileconv

extern "C" int GetDataHead(const char *filename, struct dataHead *headStruct) {
    using namespace varnelo;
    using common::FileKind;
    if (filename == nullptr || headStruct == nullptr) return -1;
    const FileKind kind = common::KindOf(filename);
    const bool binary = kind == FileKind::Bin || kind == FileKind::Wfm;
    const bool text = kind == FileKind::Csv || kind == FileKind::Txt;
    if (!binary && !text) return -1;
    // Nothing is ever written to the file: a read-only one is read like any other.
    common::File file;
    if (!file.OpenToRead(filename, binary ? common::File::Stream::Binary : common::File::Stream::Text)) return -1;
    const bool read =
        binary ? fileconv::ReadBinaryHeader(file, *headStruct) : fileconv::ReadTextHeader(file, *headStruct);
    return read ? 0 : -1;
}
