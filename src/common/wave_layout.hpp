// The waveform file as its writer and its readers both see it: the file kind by extension, where
// the 16 header records start, where the data region starts, whether samples come as pairs, and
// the column title lines.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Varnelo.h"

namespace varnelo::common {

enum class FileKind { Bin, Wfm, Csv, Txt, Other };

// The text after the last "." of the name; empty when the name has no ".". A dot in a directory
// name counts like any other, so "dir.d/wave" has the extension "d/wave".
std::string_view Extension(const char *filename);

// "bin", "wfm", "csv" or "txt" compared whole and case-sensitively; anything else is Other.
FileKind KindOf(const char *filename);

// Offsets of the 16 header records in the binary layouts, in record order.
inline constexpr std::array<std::int32_t, 16> offs{0,   32,  64,  128, 160, 192, 256, 320,
                                                   384, 416, 512, 544, 576, 608, 640, 656};

// Every layout with a data region starts it here.
inline constexpr long kDataOffset = 1024;

// The text of a DataHead text field: up to its first zero byte, or the whole array when the
// caller left it unterminated.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return {field, static_cast<std::size_t>(std::find(field, field + N, '\0') - field)};
}

// AcqType is exactly "Peak" or "Enve": samples then come as (low, high) pairs. Reads no further
// than the 50-byte field, terminated or not.
bool IsPairedAcquisition(const DataHead &head);

// The line above the data rows of a text layout: with the time column ("csv", and the converter's
// output) or without it ("txt"), for single samples or for (low, high) pairs.
std::string_view ColumnTitle(bool timed, bool paired);

}  // namespace varnelo::common
