/*
 * Reads SCPI command lines in two steps: ParseLine cuts a line into header nodes, a query flag and
 * comma-separated parameters, and HeaderMatches then walks those nodes against a pattern, one
 * pattern node per header node, using the short/long mnemonic rule and the digit suffix split. The
 * parameter helpers turn single parameter strings into choices, numbers, booleans or channel
 * numbers, and each returns nullopt on text it does not accept. The views in a CommandLine point
 * into the line given to ParseLine, so that text must outlive them.
 */
#include "scpi.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace scope_sim {
namespace {

std::string_view Trim(std::string_view s) {
    // The cast to unsigned char is needed because isspace and toupper are undefined for negative
    // char values other than EOF.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "CHANnel" accepts CHAN and CHANNEL in any letter case.
bool MnemonicMatches(std::string_view pattern, std::string_view word) {
    // The short form is the run of leading characters that are not lower case: 4 for "CHANnel",
    // but the whole length for "OFF" or "C", where both forms are then the same.
    std::size_t shortLength = 0;
    while (shortLength < pattern.size() && !std::islower(static_cast<unsigned char>(pattern[shortLength]))) {
        ++shortLength;
    }
    const auto same = [&](std::size_t n) {
        if (word.size() != n) {
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (Upper(word[i]) != Upper(pattern[i])) {
                return false;
            }
        }
        return true;
    };
    // A word matches only at exactly one of the two lengths: for "CHANnel", "chan" and "CHANNEL"
    // match, but "chann" does not.
    return same(shortLength) || same(pattern.size());
}

// A node splits into its mnemonic and its digits; a node with other characters after the digits
// (":chan-1") is not a node.
bool SplitSuffix(std::string_view node, std::string_view &word, std::optional<int> &suffix) {
    std::size_t letters = 0;
    // Letters are everything before the first digit, so a node that starts with a digit leaves
    // word empty and is refused.
    while (letters < node.size() && !IsDigit(node[letters])) {
        ++letters;
    }
    word = node.substr(0, letters);
    const std::string_view digits = node.substr(letters);
    suffix.reset();
    if (digits.empty()) {
        return !word.empty();
    }
    // At most three digits keep value within 999, so the running sum cannot overflow an int.
    if (digits.size() > 3) {
        return false;
    }
    int value = 0;
    for (const char c : digits) {
        // Any non-digit after the first digit, as in "chan1a", rejects the node.
        if (!IsDigit(c)) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    suffix = value;
    return !word.empty();
}

std::vector<std::string_view> SplitParams(std::string_view text) {
    std::vector<std::string_view> out;
    text = Trim(text);
    if (text.empty()) {
        return out;
    }
    bool quoted = false;
    std::size_t start = 0;
    // Running on to i == size flushes the last parameter, which has no comma after it. A comma
    // inside double quotes does not split, so a,"b,c" gives a and "b,c" with its quotes kept.
    // Empty fields between commas are kept as empty views.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '"') {
            quoted = !quoted;
        } else if (i == text.size() || (text[i] == ',' && !quoted)) {
            out.push_back(Trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

bool ParseLine(std::string_view line, CommandLine &out) {
    line = Trim(line);
    std::size_t end = 0;
    // The header ends at the first whitespace; the rest of the line is parameters.
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) {
        ++end;
    }
    std::string_view header = line.substr(0, end);
    // Reset before filling, so that nodes from an earlier call are not carried over.
    out = CommandLine{};
    out.params = SplitParams(line.substr(end));
    // The '?' comes off before the leading ':', so ":CHAN1:SCAL?" gives the nodes CHAN1 and SCAL
    // with query set.
    if (!header.empty() && header.back() == '?') {
        out.query = true;
        header.remove_suffix(1);
    }
    if (!header.empty() && header.front() == ':') {
        header.remove_prefix(1);
    }
    if (header.empty()) {
        return false;
    }
    // Each ':'-separated node is checked character by character. An empty node, as from "A::B",
    // has no characters to fail on and is kept.
    for (;;) {
        const auto colon = header.find(':');
        const std::string_view node = header.substr(0, colon);
        for (const char c : node) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '*' && c != '-' && c != '_') {
                return false;
            }
        }
        out.nodes.push_back(node);
        if (colon == std::string_view::npos) {
            return true;
        }
        header.remove_prefix(colon + 1);
    }
}

bool HeaderMatches(std::string_view pattern, const CommandLine &line, int &suffix) {
    suffix = 0;
    if (!pattern.empty() && pattern.front() == ':') {
        pattern.remove_prefix(1);
    }
    // Each header node consumes one pattern node. A header longer than the pattern fails at the
    // empty-pattern check, and a shorter one fails at the final check.
    for (const std::string_view node : line.nodes) {
        if (pattern.empty()) {
            return false;
        }
        const auto colon = pattern.find(':');
        std::string_view want = pattern.substr(0, colon);
        pattern = colon == std::string_view::npos ? std::string_view{} : pattern.substr(colon + 1);
        // A trailing '#' demands digits and its absence forbids them. So ":CHANnel#:SCALe" matches
        // "chan2:scal" with suffix 2, but matches neither "chan:scal" nor "chan2:scal3".
        const bool wantsSuffix = !want.empty() && want.back() == '#';
        if (wantsSuffix) {
            want.remove_suffix(1);
        }
        std::string_view word;
        std::optional<int> number;
        if (!SplitSuffix(node, word, number) || !MnemonicMatches(want, word) || wantsSuffix != number.has_value()) {
            return false;
        }
        // When several nodes carry numbers, the value of the last one is kept.
        if (number) {
            suffix = *number;
        }
    }
    return pattern.empty();
}

std::optional<int> ParseChoice(std::span<const Choice> choices, std::string_view text) {
    // The first matching entry wins, so the order of the entries matters when patterns overlap.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (MnemonicMatches(choices[i].pattern, text)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<double> ParseReal(std::string_view text) {
    // strtod needs a terminated string, hence the copy. Trailing characters, as in "1V", are
    // refused, and so are infinities and NaN.
    const std::string copy(Trim(text));
    if (copy.empty()) {
        return std::nullopt;
    }
    char *end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<bool> ParseBool(std::string_view text) {
    // OFF/ON and 0/1 alternate, so an odd index means true.
    static constexpr Choice kWords[] = {{"OFF", ""}, {"ON", ""}, {"0", ""}, {"1", ""}};
    const auto i = ParseChoice(kWords, text);
    if (!i) {
        return std::nullopt;
    }
    return *i % 2 == 1;
}

std::optional<int> ParseChannel(std::string_view text, int channels) {
    std::string_view word;
    std::optional<int> number;
    // The suffix must be in 1..channels. A bare number such as "2" has no letters and is refused
    // by SplitSuffix.
    if (!SplitSuffix(Trim(text), word, number) || !number || *number < 1 || *number > channels) {
        return std::nullopt;
    }
    // The short form of "C" is the whole word, so C2, CHAN2 and CHANNEL2 are accepted in any
    // letter case, but CH2 is not.
    if (!MnemonicMatches("C", word) && !MnemonicMatches("CHANnel", word)) {
        return std::nullopt;
    }
    return number;
}

std::string RealText(double value) {
    char text[40];
    // %.6E gives one mantissa digit and six decimals; 40 bytes holds even the longest case, a
    // negative value with a three-digit exponent.
    std::snprintf(text, sizeof text, "%.6E", value);
    return text;
}

}  // namespace scope_sim
