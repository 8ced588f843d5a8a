// Raw samples of one channel, made on the fly from its signal and the settings, so that a memory
// of many millions of points never has to be held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings.hpp"

namespace scope_sim {

class SampleGenerator {
public:
    SampleGenerator(const Settings &settings, int channel, View view);

    std::uint64_t Points() const { return points_; }
    int ValuesPerPoint() const { return paired_ ? 2 : 1; }
    // The raw values of points [first, first + count): one per point, or (low, high) per point in
    // peak and envelope acquisition.
    void Generate(std::uint64_t first, std::size_t count, std::int8_t *out) const;

private:
    std::size_t TableIndex(std::uint64_t point) const;

    // The channel's signal over one period, already digitised through its scale and offset: a
    // point then costs a multiply-add and a look-up.
    std::vector<std::int8_t> table_;
    std::uint64_t phase0_;     // phase of point 0, in 2^-64 periods
    std::uint64_t phaseStep_;  // phase from one point to the next
    std::uint64_t points_;
    bool paired_;
    std::size_t span_;  // table entries that one point interval covers (paired acquisition)
    std::int8_t min_;
    std::int8_t max_;
};

// The raw code of a voltage on a channel: round((v - offset) / vincrement), held to -128..127.
std::int8_t Digitise(const Channel &c, double volts);

}  // namespace scope_sim
