// "%g" texts of volt values, remembered by a 32-bit key: the raw sample of a capture, or the bit
// pattern of a stored single-precision sample. A capture holds few distinct values (one per raw
// sample value), so most samples need no formatting at all. Some 24 KiB: owners allocate it with
// their file's output storage, off the stack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/number_text.hpp"

namespace varnelo::common {

class VoltTexts {
public:
    // A text is kept as ",<%g>\n", so that a row takes the part it needs (with or without the
    // comma, with or without the line feed) in one fixed-size copy. "%g" of a double has at most
    // 13 characters ("-1.23457e-100").
    static constexpr std::size_t kRoom = 16;
    static_assert(kRoom >= 1 + 13 + 1, "the comma, the longest \"%g\" and the line feed");
    struct Text {
        std::array<char, kRoom> bytes{};
        std::uint8_t size = 0;  // with the comma and the line feed
    };

    // The text of the value that `key` stands for; `value()` gives it, and is called only when the
    // key's text is not remembered.
    template <typename Value>
    const Text &Get(std::uint32_t key, Value &&value) {
        Slot &s = slots_[SlotOf(key)];
        if (s.key != key) {
            char number[kNumberRoom];
            const std::size_t n = FormatG(value(), number);
            s.key = key;
            s.text.bytes.fill('\0');
            s.text.bytes[0] = ',';
            std::memcpy(s.text.bytes.data() + 1, number, n);
            s.text.bytes[n + 1] = '\n';
            s.text.size = static_cast<std::uint8_t>(n + 2);
        }
        return s.text;
    }

    // Writes the text at p from its comma (kComma) or without it, up to and with its line feed
    // (kLineFeed) or without it; needs kRoom bytes at p. Returns the end of what it wrote.
    enum Part : unsigned { kValue = 0, kComma = 1, kLineFeed = 2 };
    static char *Put(const Text &text, unsigned parts, char *p) {
        const std::size_t skip = (parts & kComma) != 0 ? 0 : 1;
        std::memcpy(p, text.bytes.data() + skip, kRoom - 1);  // fixed size: a whole-register copy
        return p + text.size - skip - ((parts & kLineFeed) != 0 ? 0 : 1);
    }

    // Fibonacci hashing spreads neighbouring keys apart: the 256 raw sample values land in 256
    // different slots, so a capture's texts are made once each.
    static constexpr unsigned kSlotBits = 10;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    static constexpr std::size_t SlotOf(std::uint32_t key) { return (key * kMultiplier) >> (32 - kSlotBits); }

    VoltTexts();

private:
    static constexpr std::uint32_t kMultiplier = 0x9E3779B1u;
    // The multiplier is odd, so it has an inverse modulo 2^32 (Newton's iteration doubles the
    // correct low bits each step).
    static constexpr std::uint32_t kInverse = [] {
        std::uint32_t x = kMultiplier;
        for (int i = 0; i < 5; ++i) x *= 2u - kMultiplier * x;
        return x;
    }();
    static_assert(kMultiplier * kInverse == 1u);
    static constexpr std::uint32_t KeyOfSlot(std::size_t slot) {
        return static_cast<std::uint32_t>(slot << (32 - kSlotBits)) * kInverse;
    }
    static constexpr bool EveryEmptyKeyIsAnotherSlots() {
        for (std::size_t i = 0; i < kSlots; ++i) {
            if (SlotOf(KeyOfSlot((i + 1) % kSlots)) == i) return false;
        }
        return true;
    }

    struct Slot {
        std::uint32_t key;
        Text text;
    };
    std::array<Slot, kSlots> slots_;
};

inline VoltTexts::VoltTexts() {
    // An empty slot holds a key that belongs to another slot, so no lookup can take it for
    // its own: a hit is one comparison.
    static_assert(EveryEmptyKeyIsAnotherSlots());
    for (std::size_t i = 0; i < kSlots; ++i) slots_[i].key = KeyOfSlot((i + 1) % kSlots);
}

}  // namespace varnelo::common
