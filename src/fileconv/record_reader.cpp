/*
 * Extracts header record lines from a loaded image of the bytes before the data region, normalises
 * their line ends, and locates keys and value bytes in them; Load must run before ScanRecord,
 * whose zero-filled line then feeds HasKey and ValueOf.
 */
#include "fileconv/record_reader.hpp"

#include <algorithm>
#include <cstring>

namespace varnelo::fileconv {

void HeaderImage::Load(common::File &file) {
    bytes.fill('\0');
    size = file.Read(bytes.data(), bytes.size());
}

std::size_t ScanRecord(const HeaderImage &image, std::size_t k, LineBuffer &line) {
    line.fill('\0');
    const std::size_t start = static_cast<std::size_t>(common::offs[k]);
    // A record that starts past the end of the file stays an empty line and takes 0 bytes.
    if (start >= image.size) return 0;
    const std::size_t avail = std::min(image.size - start, kLineMax);
    const char *first = image.bytes.data() + start;
    const char *end = std::find_if(first, first + avail, [](char c) { return c == '\r' || c == '\n'; });
    // Without a CR or LF in range, all the available bytes are taken; otherwise the line end is
    // included, so "X_ORG,1e-3\r" at offs[k] gives a count of 11.
    const std::size_t count = end == first + avail ? avail : static_cast<std::size_t>(end - first) + 1;
    std::memcpy(line.data(), first, count);
    NormalizeLineEnd(line);
    return count;
}

std::string_view LineText(const LineBuffer &line) {
    return {line.data(), static_cast<std::size_t>(std::find(line.begin(), line.end(), '\0') - line.begin())};
}

void NormalizeLineEnd(LineBuffer &line) {
    const std::size_t n = LineText(line).size();
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
        // A text line read where the stream does not translate line ends.
        line[n - 2] = '\n';
        line[n - 1] = '\0';
    } else if (n > 0 && line[n - 1] == '\r') {
        line[n - 1] = '\n';
    }
}

bool HasKey(const LineBuffer &line, std::string_view key) { return LineText(line).find(key) != std::string_view::npos; }

const char *ValueOf(const LineBuffer &line, std::string_view key) { return line.data() + key.size() + 1; }

}  // namespace varnelo::fileconv
