/*
 * Splits a resource name at each "::", checks the interface field, and sorts the name into a
 * socket resource with host and port, a well-formed INSTR name, or malformed. Every keyword
 * comparison ignores letter case, and the helpers reject odd input rather than normalise it.
 */
#include "resource_name.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace visa_sim {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty name gives one empty field, and "a::" gives "a" and "", so the result always holds at
// least one field.
std::vector<std::string_view> SplitFields(std::string_view name) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto at = name.find("::");
        out.push_back(name.substr(0, at));
        if (at == std::string_view::npos) {
            return out;
        }
        name.remove_prefix(at + 2);
    }
}

// "TCPIP" with an optional decimal board number, any letter case.
bool IsTcpipInterface(std::string_view field) {
    // AllDigits of an empty string is true, so "TCPIP" alone passes, as do "tcpip0" and "TCPIP12",
    // while "TCPIPX" fails.
    return field.size() >= 5 && EqualsNoCase(field.substr(0, 5), "TCPIP") && AllDigits(field.substr(5));
}

bool ValidHost(std::string_view host) {
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c));
    });
}

std::optional<std::uint16_t> ParsePort(std::string_view field) {
    // The five-digit cap keeps value below 100000, so the loop cannot overflow. Leading zeros
    // pass, so "05025" gives 5025, while "0" and "65536" are refused below.
    if (field.empty() || field.size() > 5 || !AllDigits(field)) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : field) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

ParsedName ParseResourceName(std::string_view name) {
    const ParsedName malformed{NameKind::Malformed, {}};
    const auto fields = SplitFields(name);
    if (fields.empty() || !IsTcpipInterface(fields[0])) {
        return malformed;
    }
    // "TCPIP::scope::5025::SOCKET" gives host "scope" and port 5025. A bad port or host in this
    // shape is malformed; it is not tried as INSTR.
    if (fields.size() == 4 && EqualsNoCase(fields[3], "SOCKET")) {
        const auto port = ParsePort(fields[2]);
        if (!ValidHost(fields[1]) || !port) {
            return malformed;
        }
        return {NameKind::Socket, {std::string(fields[1]), *port}};
    }
    // TCPIP[board]::host[::device]::INSTR names the network-instrument protocol, which this
    // stand-in does not speak.
    if ((fields.size() == 3 || fields.size() == 4) && EqualsNoCase(fields.back(), "INSTR") && ValidHost(fields[1])) {
        return {NameKind::OtherTcpip, {}};
    }
    return malformed;
}

}  // namespace visa_sim
