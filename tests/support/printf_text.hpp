// Number text as the C library's printf writes it, the model that the library's own formatting is
// held to (the tests run in the "C" locale).
#pragma once

#include <cstdio>
#include <string>

namespace varnelo::testing {

inline std::string PrintfG(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace varnelo::testing
