/*
 * Classifies waveform files by the text after their last dot, tells from the acquisition type
 * whether samples come in pairs, and picks a column title line from a two-by-two table; the
 * functions share no state and can be called in any order.
 */
#include "common/wave_layout.hpp"

#include <cstring>
#include <utility>

namespace varnelo::common {

std::string_view Extension(const char *filename) {
    if (filename == nullptr) return {};
    const char *dot = std::strrchr(filename, '.');
    // For a name ending in "." such as "wave.", dot + 1 is the terminating zero, so the extension
    // is empty.
    return dot == nullptr ? std::string_view{} : std::string_view{dot + 1};
}

FileKind KindOf(const char *filename) {
    static constexpr std::pair<std::string_view, FileKind> kKinds[] = {
        {"bin", FileKind::Bin}, {"wfm", FileKind::Wfm}, {"csv", FileKind::Csv}, {"txt", FileKind::Txt}};
    const std::string_view ext = Extension(filename);
    for (const auto &[name, kind] : kKinds) {
        if (ext == name) return kind;
    }
    return FileKind::Other;
}

bool IsPairedAcquisition(const DataHead &head) {
    const std::string_view acq = FieldText(head.AcqType);
    return acq == "Peak" || acq == "Enve";
}

std::string_view ColumnTitle(bool timed, bool paired) {
    static constexpr std::string_view kTitles[2][2] = {
        {"Volt(V)\n", "Volt_L(V),Volt_H(V)\n"},
        {"Time(s),Volt(V)\n", "Time(s),Volt_L(V),Volt_H(V)\n"},
    };
    // Each bool indexes as 0 or 1, so timed and paired give row 1, column 1,
    // "Time(s),Volt_L(V),Volt_H(V)\n".
    return kTitles[timed][paired];
}

}  // namespace varnelo::common
