// The one writer of waveform files: 16 header records, then the data bytes of a block as they
// arrive, in the layout that the file's extension selects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Varnelo.h"
#include "waveform/wave_layout.hpp"

namespace varnelo::wavefile {

// Use: Create(), WriteHeader(length) once, WriteChunk() for every read of the block in arrival
// order, Finish(). The file name and the model text must stay valid until Finish(); the DataHead
// is copied. Nothing is allocated: output is gathered in a fixed buffer and written in large
// blocks; the object is meant to live on the stack of one export call.
class WaveFileWriter {
   public:
    WaveFileWriter(const char *filename, const DataHead &head, const char *modelType, int channel);
    WaveFileWriter(const WaveFileWriter &) = delete;
    WaveFileWriter &operator=(const WaveFileWriter &) = delete;
    ~WaveFileWriter();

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

    Kind kind() const { return kind_; }

   private:
    // Output gathers here and goes to the file in blocks of this size; the slack behind it takes
    // one whole row, so a row is never split by a flush check.
    static constexpr std::size_t kOutSize = 16 * 1024;
    static constexpr std::size_t kOutSlack = 128;
    // Header image: the binary layouts place every record below the data region; the other
    // layouts put the records back to back, far shorter than 16 cut records of 99 bytes.
    static constexpr std::size_t kHeaderRoom = 16 * 99;
    // One volt text as ",<%g>\n"; the longest "%g" of a double has 13 characters.
    static constexpr std::size_t kVoltTextRoom = 16;

    template <bool kTimed>
    void PutSampleRows(const unsigned char *data, std::size_t n);
    template <bool kTimed, bool kPaired>
    void PutRows(const unsigned char *data, std::size_t n);
    void PutVolts(const unsigned char *data, std::size_t n);
    void Put(const void *bytes, std::size_t n);
    void StartDataRegion();
    void Flush();
    bool HasDataRegion() const { return kind_ == Kind::Bin || kind_ == Kind::Wfm || kind_ == Kind::Other; }

    const char *filename_;
    const char *model_;
    DataHead head_;
    int channel_;
    Kind kind_;
    bool paired_;

    std::FILE *fp_ = nullptr;
    bool ok_ = true;
    bool dataStarted_ = false;
    bool lowPending_ = false;        // a pair's low byte that came at the end of a chunk
    unsigned char pendingLow_ = 0;
    std::int64_t row_ = 0;         // data rows so far, over all chunks: the time index

    // The 256 possible raw samples, converted once: as ",<volt>\n" text with its length, and as
    // the little-endian bytes of the single-precision volt sample.
    std::array<std::array<char, kVoltTextRoom>, 256> voltText_;
    std::array<unsigned char, 256> voltLen_;
    std::array<std::array<unsigned char, 4>, 256> voltBytes_;

    std::array<char, kHeaderRoom> header_;
    std::size_t headerLen_ = 0;

    std::array<char, kOutSize + kOutSlack> out_;
    std::size_t pos_ = 0;
};

}  // namespace varnelo::wavefile
