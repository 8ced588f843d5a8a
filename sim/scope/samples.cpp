#include "samples.hpp"

#include <algorithm>
#include <cmath>

namespace scope_sim {
namespace {

constexpr std::size_t kTableSize = std::size_t{1} << 16;
constexpr std::size_t kTableMask = kTableSize - 1;
constexpr int kPhaseShift = 48;  // the top 16 bits of a phase pick the table entry

// The fraction of a period as a 64-bit binary fraction, so that phases add up modulo a period
// exactly; rounded down, so that a sample never takes the value from across the sawtooth's jump.
// Over 2^32 points the error stays below 2^-32 of a period, far inside one table step.
std::uint64_t FixedPhase(double cycles) {
    const double fraction = cycles - std::floor(cycles);
    const double scaled = std::ldexp(fraction, 64);
    return scaled >= 0x1p64 ? 0 : static_cast<std::uint64_t>(scaled);
}

}  // namespace

std::int8_t Digitise(const Channel &c, double volts) {
    const double code = std::nearbyint((volts - c.offset) / VIncrement(c));
    return static_cast<std::int8_t>(std::clamp(code, -128.0, 127.0));
}

SampleGenerator::SampleGenerator(const Settings &settings, int channel, View view)
    : table_(kTableSize), paired_(PairedAcquisition(settings)) {
    const Channel &c = scope_sim::ChannelOf(settings, channel);
    const Signal &signal = ChannelSignal(channel);
    for (std::size_t i = 0; i < kTableSize; ++i) {
        table_[i] = Digitise(c, signal.voltsAt(static_cast<double>(i) / static_cast<double>(kTableSize)));
    }
    const auto [lo, hi] = std::minmax_element(table_.begin(), table_.end());
    min_ = *lo;
    max_ = *hi;
    const Geometry g = GeometryOf(settings, view);
    points_ = g.points;
    const double cycle0 = (g.horigin - c.skew) * signal.frequency;
    const double cyclesPerPoint = g.hincrement * signal.frequency;
    phase0_ = FixedPhase(cycle0);
    phaseStep_ = FixedPhase(cyclesPerPoint);
    const double span = std::ceil(cyclesPerPoint * static_cast<double>(kTableSize));
    span_ = span >= static_cast<double>(kTableSize) ? kTableSize : static_cast<std::size_t>(std::max(span, 1.0));
}

std::size_t SampleGenerator::TableIndex(std::uint64_t point) const {
    return static_cast<std::size_t>((phase0_ + point * phaseStep_) >> kPhaseShift);
}

void SampleGenerator::Generate(std::uint64_t first, std::size_t count, std::int8_t *out) const {
    const std::int8_t *table = table_.data();
    if (!paired_) {  // the bulk of a deep capture: an add and a look-up per point
        std::uint64_t phase = phase0_ + first * phaseStep_;
        for (std::size_t k = 0; k < count; ++k, phase += phaseStep_) {
            out[k] = table[phase >> kPhaseShift];
        }
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = TableIndex(first + k);
        std::int8_t lo = min_;
        std::int8_t hi = max_;
        if (span_ < kTableSize) {
            lo = hi = table_[at];
            for (std::size_t j = 1; j <= span_; ++j) {
                const std::int8_t v = table_[(at + j) & kTableMask];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        out[2 * k] = lo;
        out[2 * k + 1] = hi;
    }
}

}  // namespace scope_sim
