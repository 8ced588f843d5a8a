/*
 * Finds a file name's extension and the file kind it selects, and tells from the acquisition type
 * whether samples come as pairs.
 */
#include "waveform/wave_layout.hpp"

#include <cstring>
#include <utility>

namespace varnelo::wavefile {

std::string_view Extension(const char *filename) {
    if (filename == nullptr) return {};
    // The last dot counts, so "a.b.csv" gives "csv"; a name without a dot gives an empty view.
    const char *dot = std::strrchr(filename, '.');
    return dot == nullptr ? std::string_view{} : std::string_view{dot + 1};
}

Kind KindOf(const char *filename) {
    static constexpr std::pair<std::string_view, Kind> kKinds[] = {
        {"bin", Kind::Bin}, {"wfm", Kind::Wfm}, {"csv", Kind::Csv}, {"txt", Kind::Txt}};
    const std::string_view ext = Extension(filename);
    for (const auto &[name, kind] : kKinds) {
        // The match is exact and case-sensitive: "CSV" falls through to Other.
        if (ext == name) return kind;
    }
    return Kind::Other;
}

bool IsPairedAcquisition(const DataHead &head) {
    const std::string_view acq = FieldText(head.AcqType);
    return acq == "Peak" || acq == "Enve";
}

}  // namespace varnelo::wavefile
