// The one writer of waveform files: 16 header records, then the data bytes of a block as they
// arrive, in the layout that the file's extension selects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Varnelo.h"
#include "common/file.hpp"
#include "common/volt_texts.hpp"
#include "common/wave_layout.hpp"

namespace varnelo::waveform {

// Use: Create(), WriteHeader(length) once, WriteChunk() for every read of the block in arrival
// order, Finish(). The file name and the model text must stay valid until Finish(); the DataHead
// is copied. The buffers (some 43 KiB, too much for the stack of a host's thread) are one
// allocation, which the writer owns; a caller that must know it has them before the writer can be
// made allocates them first.
class WaveFileWriter {
public:
    struct Buffers;
    // Null when the memory cannot be had.
    static std::unique_ptr<Buffers> AllocateBuffers();

    WaveFileWriter(const char *filename, const DataHead &head, const char *modelType, int channel,
                   std::unique_ptr<Buffers> buffers = AllocateBuffers());
    WaveFileWriter(const WaveFileWriter &) = delete;
    WaveFileWriter &operator=(const WaveFileWriter &) = delete;
    ~WaveFileWriter();

    // False when the buffers could not be allocated; Create() then fails too.
    bool HasBuffers() const { return buffers_ != nullptr; }

    // Creates the file, or truncates an existing one, as a binary stream. False when it cannot.
    bool Create();

    // The 16 header records (and the column title line in "csv" and "txt"); the point count comes
    // from the block length, halved in peak and envelope acquisition.
    void WriteHeader(std::int32_t length);

    // The data bytes of one read of the block. In peak and envelope acquisition a pair split
    // between two calls is put together; a byte left unpaired at the end of the block gets no row
    // in "csv" and "txt", so the rows agree with the recorded point count.
    void WriteChunk(const unsigned char *data, std::size_t n);

    // Writes what is pending and closes the file. False when any write or the close failed, or
    // when no file was open; the file is closed either way.
    bool Finish();

private:
    // Header image: the binary layouts place every record below the data region; the other
    // layouts put the records back to back, far shorter than 16 cut records of 99 bytes.
    static constexpr std::size_t kHeaderRoom = 16 * 99;
    static_assert(kHeaderRoom >= static_cast<std::size_t>(common::kDataOffset),
                  "StartDataRegion() copies the image up to the data region");

    double VoltOf(unsigned char raw) const;
    template <bool kTimed>
    void PutSampleRows(const unsigned char *data, std::size_t n);
    template <bool kTimed, bool kPaired>
    void PutRows(const unsigned char *data, std::size_t n);
    void PutVolts(const unsigned char *data, std::size_t n);
    void StartDataRegion();
    bool HasDataRegion() const {
        return kind_ == common::FileKind::Bin || kind_ == common::FileKind::Wfm || kind_ == common::FileKind::Other;
    }

    const char *filename_;
    const char *model_;
    DataHead head_;
    int channel_;
    common::FileKind kind_;
    bool paired_;
    double offset_;  // the number in the OffsSet text

    bool dataStarted_ = false;
    bool lowPending_ = false;  // a pair's low byte that came at the end of a chunk
    unsigned char pendingLow_ = 0;
    std::int64_t row_ = 0;  // data rows so far, over all chunks: the time index

    std::unique_ptr<Buffers> buffers_;  // null when the allocation failed
    std::size_t headerLen_ = 0;

    common::File file_;  // declared after the buffers, so it is closed before its storage goes
};

struct WaveFileWriter::Buffers {
    // The volt texts of the raw samples, keyed by the raw byte, and the little-endian bytes of
    // each raw sample's single-precision volt sample.
    common::VoltTexts volts;
    std::array<std::array<unsigned char, 4>, 256> voltBytes;
    std::array<char, kHeaderRoom> header;
    common::File::Storage out;
};

}  // namespace varnelo::waveform
