// Number text as the instrument and the waveform files expect it: "%g", "%d", atof and atoi with
// "." as the decimal point whatever locale the host has set, and never reading past a buffer.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace varnelo::common {

// Room for the longest "%g" or "%d" text, its terminating zero included.
inline constexpr std::size_t kNumberRoom = 32;

// Writes v as "%g" writes it (six significant digits, trailing zeros removed, exponent form
// outside 1e-4 <= |v| < 1e6) followed by a zero byte; returns the length without the zero.
std::size_t FormatG(double v, char *out);

// Writes v in decimal with a leading "-" when negative, then a zero byte; returns the length.
std::size_t FormatD(int v, char *out);

// atof of the text in the first `size` bytes of `text`, which ends earlier at a zero byte:
// leading white space, then the longest decimal number (sign, digits, ".", exponent); 0.0 when
// the text does not begin with one.
double ParseDouble(const char *text, std::size_t size);

// atoi of the same text: leading white space, a sign and the longest run of digits; 0 when none.
// A value outside int is clamped to INT_MIN or INT_MAX.
int ParseInt(const char *text, std::size_t size);

// The same with a 64-bit result (clamped to its range), for callers that must tell a count too
// large for int from one that fits.
long long ParseLong(const char *text, std::size_t size);

// One argument of Format: "%d" takes an int, "%g" a double, "%s" a text.
struct Arg {
    enum class Kind { Int, Real, Text } kind;
    int i = 0;
    double d = 0.0;
    const char *s = nullptr;
    Arg(int v) : kind(Kind::Int), i(v) {}
    Arg(double v) : kind(Kind::Real), d(v) {}
    Arg(const char *v) : kind(Kind::Text), s(v) {}
};

// printf-style formatting limited to "%d", "%g" and "%s", locale-free. Writes at most
// out.size() - 1 characters and a terminating zero (nothing when out is empty); returns the length
// that the whole text has, as snprintf does, so a caller can tell that it was cut.
std::size_t Format(std::span<char> out, std::string_view fmt, std::initializer_list<Arg> args);

}  // namespace varnelo::common
