// Reading SCPI command lines: the header against a pattern such as ":CHANnel#:SCALe" (short form
// = the capitals, long form = the whole word, any letter case; "#" = a numeric suffix), and the
// parameters.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scope_sim {

struct CommandLine {
    std::vector<std::string_view> nodes;  // mnemonics with their suffix digits, e.g. "chan1"
    bool query = false;
    std::vector<std::string_view> params;
};

// Splits a line (without its line feed) into header nodes and comma-separated parameters; false
// for a line that is not a command (empty, or a header of other characters).
bool ParseLine(std::string_view line, CommandLine &out);

// True when the line's header is the pattern; suffix receives the numeric suffix of the pattern's
// "#" node (0 when it has none).
bool HeaderMatches(std::string_view pattern, const CommandLine &line, int &suffix);

// One word of an enumerated parameter: pattern in short/long form, and the word a query answers.
struct Choice {
    std::string_view pattern;
    std::string_view reply;
};

std::optional<int> ParseChoice(std::span<const Choice> choices, std::string_view text);
std::optional<double> ParseReal(std::string_view text);                // finite numbers only
std::optional<bool> ParseBool(std::string_view text);                  // ON, OFF, 1, 0
std::optional<int> ParseChannel(std::string_view text, int channels);  // C<n> or CHANnel<n>

std::string RealText(double value);  // "1.000000E+03"

}  // namespace scope_sim
