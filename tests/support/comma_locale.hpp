// Switches the C library to a locale whose decimal separator is a comma, for the checks that the
// library's number text does not follow the host's locale.
#pragma once

#include <clocale>

namespace varnelo::testing {

// The name of the locale now in force, or nullptr when none is installed (the locale is then
// unchanged). POSIX names first, then the Windows C run-time's.
inline const char *UseCommaLocale() {
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"})
        if (std::setlocale(LC_ALL, name) != nullptr) return name;
    return nullptr;
}

}  // namespace varnelo::testing
