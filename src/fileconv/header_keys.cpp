/*
 * Turns record lines into DataHead field writes: a key entry names its field by member pointer,
 * ApplyValue copies or parses the 20 value bytes, and the two apply functions decide which of a
 * line's keys may write.
 */
#include "fileconv/header_keys.hpp"

#include <algorithm>
#include <cstring>

#include "common/number_text.hpp"

namespace varnelo::fileconv {

constexpr HeaderKey kAllKeys[] = {kAcquireMode,   kHorizontalScale, kTimeOrigin,
                                  kTimeIncrement, kPointCount,      kVerticalScale};
// The longest key, "Horizontal Scale" (16 bytes), plus its comma and 20 value bytes reaches byte
// 37, inside the 100-byte line.
static_assert(std::ranges::all_of(kAllKeys,
                                  [](const HeaderKey &k) { return k.key.size() + 1 + kValueBytes <= kLineRoom; }),
              "every value copy stays inside the line buffer");
// The 20 copied bytes fit the 50-byte text fields that the member pointers name.
static_assert(kValueBytes <= sizeof(DataHead::AcqType));

void ApplyValue(const HeaderKey &key, const LineBuffer &line, DataHead &head) {
    const char *value = ValueOf(line, key.key);
    if (key.text != nullptr) {
        std::memcpy(head.*key.text, value, kValueBytes);
    } else if (key.real != nullptr) {
        head.*key.real = common::ParseDouble(value, kValueBytes);
    } else if (key.integer != nullptr) {
        head.*key.integer = common::ParseInt(value, kValueBytes);
    }
}

void ApplyEveryKey(std::span<const HeaderKey> keys, const LineBuffer &line, DataHead &head) {
    for (const HeaderKey &key : keys) {
        if (HasKey(line, key.key)) ApplyValue(key, line, head);
    }
}

void ApplyFirstKey(std::span<const HeaderKey> chain, const LineBuffer &line, DataHead &head) {
    const auto hit = std::find_if(chain.begin(), chain.end(), [&](const HeaderKey &k) { return HasKey(line, k.key); });
    if (hit != chain.end()) ApplyValue(*hit, line, head);
}

}  // namespace varnelo::fileconv
