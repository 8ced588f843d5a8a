// Reading the header records of a waveform file: the record scan of a binary file, the key search
// and the value copy. Both file readers use these, so a record means the same to each.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/file.hpp"
#include "common/wave_layout.hpp"

namespace varnelo::fileconv {

// One record line, zero-filled before it is read: at most 99 bytes, so a zero always follows.
inline constexpr std::size_t kLineRoom = 100;
inline constexpr std::size_t kLineMax = kLineRoom - 1;
using LineBuffer = std::array<char, kLineRoom>;

// A value is always copied as this many bytes, from the first byte after "<key>,".
inline constexpr std::size_t kValueBytes = 20;

// The bytes of a binary waveform file before its data region, as far as the file has them. Every
// record line lies inside: the last record starts at offs[15] and is at most 99 bytes.
struct HeaderImage {
    std::array<char, common::kDataOffset> bytes{};
    std::size_t size = 0;

    // Reads from the file's current position (the start of a freshly opened file).
    void Load(common::File &file);
};
static_assert(common::offs.back() + kLineMax <= common::kDataOffset);

// Record k (below offs.size()): its bytes from offs[k] up to and including the first CR or LF, at most 99,
// fewer where the file ends, into the zero-filled line; a CR ending the line's text becomes LF.
// Returns the number of bytes taken, the line end included.
std::size_t ScanRecord(const HeaderImage &image, std::size_t k, LineBuffer &line);

// The line's text: up to its first zero byte.
std::string_view LineText(const LineBuffer &line);

// A CR, or a CR LF, that ends the line's text becomes LF, so CR LF records read like LF records
// (the record scan stops at the CR; a text line arrives with both).
void NormalizeLineEnd(LineBuffer &line);

// The key occurs anywhere in the line's text (exact, case-sensitive).
bool HasKey(const LineBuffer &line, std::string_view key);

// The kValueBytes bytes of the line that follow "<key>," when the key begins the line. The
// position is fixed by the key's length, wherever the key was found. The key is one of the
// readers' own, short enough that the 20 bytes lie inside the line buffer.
const char *ValueOf(const LineBuffer &line, std::string_view key);

}  // namespace varnelo::fileconv
