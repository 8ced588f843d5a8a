/*
 * Pins the DataHead layout: its total size, the offset of each field and the size of two text
 * fields. These are checked against fixed numbers, so any change to a field's width, order or
 * padding makes this test fail.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Varnelo.h"

// Stored files and hosts in other languages rely on this layout byte for byte.
TEST(DataHead, SizeAndFieldOffsets) {
    // The fixed offsets include 104 to 136 in steps of 8 for SkewVal through VoltIncre, and 504
    // for PointNumber, which leaves 8 bytes before the 512-byte end.
    EXPECT_EQ(sizeof(DataHead), 512u);
    struct Field {
        const char *name;
        std::size_t offset;
        std::size_t expected;
    } fields[] = {
        {"AcqType", offsetof(DataHead, AcqType), 0},           {"TimeBase", offsetof(DataHead, TimeBase), 50},
        {"SkewVal", offsetof(DataHead, SkewVal), 104},         {"TimeOrg", offsetof(DataHead, TimeOrg), 112},
        {"TimeIncre", offsetof(DataHead, TimeIncre), 120},     {"Vorigin", offsetof(DataHead, Vorigin), 128},
        {"VoltIncre", offsetof(DataHead, VoltIncre), 136},     {"ProbeRation", offsetof(DataHead, ProbeRation), 144},
        {"VerScale", offsetof(DataHead, VerScale), 148},       {"OffsSet", offsetof(DataHead, OffsSet), 198},
        {"SheetDate", offsetof(DataHead, SheetDate), 248},     {"SheetTime", offsetof(DataHead, SheetTime), 376},
        {"PointNumber", offsetof(DataHead, PointNumber), 504},
    };
    for (const Field &f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
    EXPECT_EQ(sizeof(DataHead::AcqType), 50u);
    EXPECT_EQ(sizeof(DataHead::SheetDate), 128u);
}
