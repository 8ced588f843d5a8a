// Arbitrary file bytes read back by GetDataHead as each of the four file types. The record lives
// on the heap at its exact size, so a write past it is caught; the fields it never fills must
// keep what was there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Varnelo.h"
#include "fuzz_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using varnelo::fuzz::ScratchFile;
    static const std::string kNames[] = {ScratchFile("head.bin"), ScratchFile("head.wfm"), ScratchFile("head.csv"),
                                         ScratchFile("head.txt")};
    for (const std::string &name : kNames) {
        varnelo::fuzz::WriteBytes(name, data, size);
        auto head = std::make_unique<DataHead>();
        std::memset(head.get(), 0xA5, sizeof(DataHead));
        const DataHead before = *head;
        // Only a file that yields no record at all, an empty one here, is refused, untouched.
        const int result = GetDataHead(name.c_str(), head.get());
        if (result != (size == 0 ? -1 : 0)) __builtin_trap();
        if (result != 0 && std::memcmp(head.get(), &before, sizeof before) != 0) __builtin_trap();
        // Never written: SkewVal, Vorigin to ProbeRation, OffsSet to SheetTime, and the text
        // fields from byte 20 on.
        const auto same = [&](const void *a, const void *b, std::size_t n) { return std::memcmp(a, b, n) == 0; };
        if (!same(&head->SkewVal, &before.SkewVal, sizeof head->SkewVal) ||
            !same(&head->Vorigin, &before.Vorigin, offsetof(DataHead, VerScale) - offsetof(DataHead, Vorigin)) ||
            !same(head->OffsSet, before.OffsSet, offsetof(DataHead, PointNumber) - offsetof(DataHead, OffsSet)) ||
            !same(head->AcqType + 20, before.AcqType + 20, 30) ||
            !same(head->TimeBase + 20, before.TimeBase + 20, 30) ||
            !same(head->VerScale + 20, before.VerScale + 20, 30)) {
            __builtin_trap();
        }
    }
    return 0;
}
