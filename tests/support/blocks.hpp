// Building instrument replies that carry a definite-length block.
#pragma once

#include <string>
#include <vector>

#include "support/fake_visa.hpp"

namespace varnelo::testing {

// "#", the digit count, the length digits (as many as `digits`, or as few as the count needs),
// the data and the closing line feed.
inline std::string Block(const std::string &data, int digits = 0) {
    std::string count = std::to_string(data.size());
    if (digits > 0) count.insert(0, static_cast<std::size_t>(digits) - count.size(), '0');
    const char *names = "0123456789AB";
    return std::string("#") + names[count.size()] + count + data + "\n";
}

// The reply cut at the given offsets into pieces that each end with END: over a network a read
// also ends where the line goes quiet for a moment, so every piece comes as a short read.
inline std::vector<Piece> Paused(const std::string &reply, std::vector<std::size_t> cuts) {
    std::vector<Piece> pieces;
    std::size_t from = 0;
    cuts.push_back(reply.size());
    for (std::size_t to : cuts) {
        pieces.push_back({reply.substr(from, to - from)});
        from = to;
    }
    return pieces;
}

// Bytes of every value, in a repeating pattern, line feeds among them.
inline std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return s;
}

}  // namespace varnelo::testing
