// DataHead records for the tests: filling text fields, a record that shows which fields a call
// writes, and the one sample record of the waveform file tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "Varnelo.h"

namespace varnelo::testing {

// Copies the text into the field and zero-fills the rest; a text as long as the field, or longer,
// fills it to the end without a terminating zero (cut at the field's size).
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

// What GetDataHead writes into a text field: exactly 20 bytes, the value and zeros behind it; the
// rest of the field keeps what it held.
template <std::size_t N>
void SetValueCopy(char (&field)[N], std::string_view text) {
    static_assert(N >= 20);
    std::memset(field, 0, 20);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 20));
}

// Every byte 0x5A: the fields that a call writes show against it.
inline DataHead SentinelHead() {
    DataHead h;
    std::memset(&h, 0x5A, sizeof h);
    return h;
}

// Values whose records and rows are easy to follow: volt = 0.5 x raw + 1.0 + 0.25, exact in
// single precision too. The time origin has more than six digits, so that its record
// ("X_ORG,-5e-06") and what a reader takes back from it differ from the value itself.
inline DataHead SampleHead(std::string_view acq = "Normal") {
    DataHead h{};
    SetField(h.AcqType, acq);
    SetField(h.TimeBase, "1.000us");
    h.SkewVal = -2.5e-08;
    h.TimeOrg = -5.0000004e-06;
    h.TimeIncre = 1e-09;
    h.Vorigin = 1.0;
    h.VoltIncre = 0.5;
    h.ProbeRation = 10;
    SetField(h.VerScale, "1.00V");
    SetField(h.OffsSet, "0.25V");
    SetField(h.SheetDate, "2024-05-01");
    SetField(h.SheetTime, "12:00:00");
    h.PointNumber = 12345;  // never written to a file
    return h;
}

}  // namespace varnelo::testing
