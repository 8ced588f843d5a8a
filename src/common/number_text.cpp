/*
 * Converts numbers to and from text without depending on the host's locale. FormatG and FormatD
 * write through std::to_chars, and Format builds a printf-style line from Arg values using those
 * two. ParseDouble, ParseLong and ParseInt follow atof and atoi. Each parse first goes through
 * Trimmed, which stops at the first zero byte or at `size`, so no parse reads past the buffer.
 * ParseInt is ParseLong clamped to int, and ParseDouble uses DecimalMagnitude only when from_chars
 * reports a result out of range.
 */
#include "common/number_text.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace varnelo::common {

// `out` needs kNumberRoom bytes; to_chars gets one byte less, so the zero byte always fits behind
// the text.
std::size_t FormatG(double v, char *out) {
    // to_chars with a precision is specified as printf in the "C" locale, so this is "%g" with
    // "." whatever the host's locale says.
    auto res = std::to_chars(out, out + kNumberRoom - 1, v, std::chars_format::general, 6);
    *res.ptr = '\0';
    return static_cast<std::size_t>(res.ptr - out);
}

// The longest text is "-2147483648", 11 characters, well inside kNumberRoom.
std::size_t FormatD(int v, char *out) {
    auto res = std::to_chars(out, out + kNumberRoom - 1, v);
    *res.ptr = '\0';
    return static_cast<std::size_t>(res.ptr - out);
}

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text that atof or atoi would see: white space skipped, ended by the first zero byte or the
// end of the buffer.
std::string_view Trimmed(const char *text, std::size_t size) {
    // A null text reads as empty, so every parse of it gives 0.
    if (text == nullptr) return {};
    std::size_t n = 0;
    while (n < size && text[n] != '\0') ++n;
    // IsSpace accepts the space and '\t' through '\r', the same set as isspace in the "C" locale.
    std::size_t i = 0;
    while (i < n && IsSpace(text[i])) ++i;
    return {text + i, n - i};
}

// The power of ten of the first non-zero digit of a decimal number (digits, ".", exponent).
long long DecimalMagnitude(std::string_view number) {
    // Example: "0.00123e-5" has its point at 1 and its exponent at 7. The first digit that is not
    // zero is at 4, giving -(4 - 1) = -3, and adding -5 gives -8, since the value is 1.23e-8.
    std::size_t point = number.find('.');
    std::size_t expAt = number.find_first_of("eE");
    std::string_view mantissa = number.substr(0, expAt);
    // A point that is missing, or that only appears after the 'e', counts as if it stood at the
    // end of the mantissa.
    if (point == std::string_view::npos || point > mantissa.size()) point = mantissa.size();
    long long magnitude = 0;
    std::size_t first = mantissa.find_first_not_of("0.");
    if (first != std::string_view::npos) {
        magnitude = first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    }
    if (expAt != std::string_view::npos) {
        std::string_view e = number.substr(expAt + 1);
        bool minus = !e.empty() && e.front() == '-';
        if (!e.empty() && (e.front() == '+' || e.front() == '-')) e.remove_prefix(1);
        long long exponent = 0;
        // Clamping at 2^40 keeps a long run of exponent digits from overflowing, while the sign
        // still decides between HUGE_VAL and zero.
        for (char c : e) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1LL << 40);
        magnitude += minus ? -exponent : exponent;
    }
    return magnitude;
}

}  // namespace

double ParseDouble(const char *text, std::size_t size) {
    std::string_view s = Trimmed(text, size);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Only a decimal number counts; from_chars would also take "inf" and "nan".
    std::size_t i = 0;
    // Digits on both sides of the point are counted, so "." or "-.e5" alone gives 0.0.
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        // The exponent counts only when a digit follows it, so "1e" and "1e+" both parse as 1.
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) ++j;
            i = j;
        }
    }
    double value = 0.0;
    // The sign is already removed and the span is checked, so out of range is the only failure
    // left to handle.
    auto res = std::from_chars(s.data(), s.data() + i, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // strtod gives HUGE_VAL for an overflow and zero for an underflow.
        value = DecimalMagnitude(s.substr(0, i)) < 0 ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

long long ParseLong(const char *text, std::size_t size) {
    std::string_view s = Trimmed(text, size);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // 2^63 is the magnitude of LLONG_MIN, so "-9223372036854775808" is read exactly, while the
    // same digits without a sign clamp to LLONG_MAX.
    constexpr unsigned long long kLimit = static_cast<unsigned long long>(LLONG_MAX) + 1;
    unsigned long long value = 0;
    for (char c : s) {
        if (!IsDigit(c)) break;
        auto digit = static_cast<unsigned long long>(c - '0');
        // This tests value * 10 + digit > kLimit without overflowing. A value that reaches kLimit
        // stops the loop and is then clamped.
        if (value > (kLimit - digit) / 10) {
            value = kLimit;  // beyond the range: clamped below
            break;
        }
        value = value * 10 + digit;
    }
    if (negative) return value >= kLimit ? LLONG_MIN : -static_cast<long long>(value);
    return value >= kLimit ? LLONG_MAX : static_cast<long long>(value);
}

int ParseInt(const char *text, std::size_t size) {
    long long value = ParseLong(text, size);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::size_t Format(std::span<char> out, std::string_view fmt, std::initializer_list<Arg> args) {
    std::size_t total = 0;
    // Copies only what fits before the last byte, but `total` still counts every byte, so the
    // return value shows the text's full length.
    auto put = [&](const char *p, std::size_t n) {
        if (!out.empty() && total < out.size() - 1) {
            std::size_t room = out.size() - 1 - total;
            std::memcpy(out.data() + total, p, n < room ? n : room);
        }
        total += n;
    };
    const Arg *arg = args.begin();
    char number[kNumberRoom];
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        // A '%' as the last character of the format is written as it stands.
        if (c != '%' || i + 1 == fmt.size()) {
            put(&c, 1);
            continue;
        }
        char conv = fmt[++i];
        if (conv == '%') {
            put(&conv, 1);
            continue;
        }
        // The rest of the format, literal text included, is dropped.
        if (arg == args.end()) break;  // a format with more conversions than arguments stops here
        const Arg &a = *arg++;
        switch (conv) {
            // An argument of the wrong kind formats as zero: "%d" with 2.5 writes "0".
            case 'd': put(number, FormatD(a.kind == Arg::Kind::Int ? a.i : 0, number)); break;
            case 'g': put(number, FormatG(a.kind == Arg::Kind::Real ? a.d : 0.0, number)); break;
            case 's': {
                const char *t = (a.kind == Arg::Kind::Text && a.s) ? a.s : "";
                put(t, std::strlen(t));
                break;
            }
            // An unknown conversion such as "%x" writes "x" and still uses up one argument.
            default: put(&conv, 1); break;
        }
    }
    // The zero byte goes right after the text, or into the last byte when the text was cut.
    if (!out.empty()) out[total < out.size() ? total : out.size() - 1] = '\0';
    return total;
}

}  // namespace varnelo::common
