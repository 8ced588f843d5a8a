// "%g" texts of single-precision volt samples, remembered by bit pattern: a capture holds few
// distinct values (one per raw sample value), so most samples need no formatting at all.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "commands/number_text.hpp"

namespace varnelo::fileconv {

class VoltTexts {
   public:
    // Writes "%g" of the sample widened to double at p (no zero after it); returns the end.
    // Needs kRoom bytes at p.
    char *Put(std::uint32_t bits, char *p) {
        Entry &e = entries_[(bits * 0x9E3779B1u) >> (32 - kSlotBits)];
        if (e.len == 0 || e.bits != bits) {
            char text[numtext::kNumberRoom];
            float sample;
            std::memcpy(&sample, &bits, sizeof sample);
            const std::size_t n = numtext::FormatG(static_cast<double>(sample), text);
            e.bits = bits;
            e.len = static_cast<std::uint8_t>(n);
            std::memcpy(e.text, text, n);
        }
        std::memcpy(p, e.text, sizeof e.text);  // fixed size: a whole-register copy
        return p + e.len;
    }

    // "%g" of any float is at most 12 characters ("-1.17549e-38").
    static constexpr std::size_t kRoom = 15;

   private:
    static constexpr unsigned kSlotBits = 10;
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t len = 0;  // 0: empty
        char text[kRoom] = {};
    };
    std::array<Entry, std::size_t{1} << kSlotBits> entries_{};
};

}  // namespace varnelo::fileconv
