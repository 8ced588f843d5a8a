// The header values that the file readers take from record lines: which key, which DataHead
// field, and how the 20-byte value becomes the field's value.
#pragma once

#include <span>
#include <string_view>

#include "Varnelo.h"
#include "fileconv/record_reader.hpp"

namespace varnelo::fileconv {

struct HeaderKey {
    std::string_view key;
    // Exactly one of these names the field: a text field receives the value bytes as they are,
    // a number field what atof or atoi makes of them.
    char (DataHead::*text)[50] = nullptr;
    double DataHead::*real = nullptr;
    int DataHead::*integer = nullptr;
};

inline constexpr HeaderKey kAcquireMode{"Acquire Mode", &DataHead::AcqType};
inline constexpr HeaderKey kHorizontalScale{"Horizontal Scale", &DataHead::TimeBase};
inline constexpr HeaderKey kTimeOrigin{"X_ORG", nullptr, &DataHead::TimeOrg};
inline constexpr HeaderKey kTimeIncrement{"X_INC", nullptr, &DataHead::TimeIncre};
inline constexpr HeaderKey kPointCount{"NumPoints", nullptr, nullptr, &DataHead::PointNumber};
inline constexpr HeaderKey kVerticalScale{"Vertical Scale", &DataHead::VerScale};

// Writes the key's field from the line's value bytes (only the first 20 bytes of a text field).
void ApplyValue(const HeaderKey &key, const LineBuffer &line, DataHead &head);

// Every key that the line holds sets its field, in table order.
void ApplyEveryKey(std::span<const HeaderKey> keys, const LineBuffer &line, DataHead &head);

// Only the first key of the chain that the line holds sets its field.
void ApplyFirstKey(std::span<const HeaderKey> chain, const LineBuffer &line, DataHead &head);

}  // namespace varnelo::fileconv
