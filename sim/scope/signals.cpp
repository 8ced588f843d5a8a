/*
 * Supplies the four input waveforms as phase functions paired with frequencies in a fixed table,
 * and turns a channel and a time into volts by reducing the time to a phase in one cycle. Measure
 * samples one period finely, takes base and top from the sampled extremes, and finds the rise time
 * from interpolated 10 % and 90 % crossings, so every result follows from the phase functions
 * alone.
 */
#include "signals.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace scope_sim {
namespace {

double Sine(double p) { return std::sin(2.0 * std::numbers::pi * p); }

double Square(double p) {
    constexpr double kHigh = 3.0;
    constexpr double kEdge = 0.02;  // 20 us of the 1 ms period
    if (p < kEdge) {
        // The ramp reaches 3 V at p = 0.02, so 10 % to 90 % spans 0.016 of the period: 16 us at 1
        // kHz.
        return kHigh * p / kEdge;
    }
    if (p < 0.5) {
        return kHigh;
    }
    if (p < 0.5 + kEdge) {
        return kHigh * (1.0 - (p - 0.5) / kEdge);
    }
    return 0.0;
}

double Triangle(double p) { return p < 0.5 ? -0.5 + 2.0 * p : 1.5 - 2.0 * p; }

double Sawtooth(double p) { return p; }

constexpr std::array<Signal, kChannels> kSignals{{
    {1000.0, Sine},
    {1000.0, Square},
    {500.0, Triangle},
    {2000.0, Sawtooth},
}};

// 262144 samples per period; finer sampling narrows the error of the interpolated crossings.
constexpr std::size_t kMeasureSteps = 1u << 18;

}  // namespace

// Channels are numbered from 1, and at() throws std::out_of_range for any other number; channel 0
// wraps to a huge index and throws too.
const Signal &ChannelSignal(int channel) { return kSignals.at(static_cast<std::size_t>(channel - 1)); }

double SignalVolts(int channel, double t) {
    const Signal &s = ChannelSignal(channel);
    const double cycles = t * s.frequency;
    // Subtracting the floor keeps the phase in [0, 1) for negative t as well: t = -0.25 ms at 1
    // kHz gives cycles -0.25 and phase 0.75.
    return s.voltsAt(cycles - std::floor(cycles));
}

Measurements Measure(const Signal &signal) {
    std::vector<double> v(kMeasureSteps);
    for (std::size_t i = 0; i < kMeasureSteps; ++i) {
        v[i] = signal.voltsAt(static_cast<double>(i) / static_cast<double>(kMeasureSteps));
    }
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double base = *lo;
    const double top = *hi;
    const double low = base + 0.1 * (top - base);
    const double high = base + 0.9 * (top - base);
    // First upward crossing of the 10 % level after which the signal reaches 90 % without falling
    // back below 10 %; walked over two periods so that an edge across the period end is found.
    // Crossings are placed between the two samples around them by straight interpolation.
    const auto crossing = [&](std::size_t i, double level) {
        const double prev = v[(i - 1) % kMeasureSteps];
        const double cur = v[i % kMeasureSteps];
        // The caller has checked prev < level <= cur, so cur - prev is positive and the fraction
        // lies in (0, 1].
        return static_cast<double>(i - 1) + (level - prev) / (cur - prev);
    };
    double rise = 0.0;
    double start = 0.0;
    bool armed = false;
    for (std::size_t i = 1; i < 2 * kMeasureSteps; ++i) {
        const double prev = v[(i - 1) % kMeasureSteps];
        const double cur = v[i % kMeasureSteps];
        if (prev < low && cur >= low) {
            start = crossing(i, low);
            armed = true;
        } else if (armed && prev < high && cur >= high) {
            // The index difference over kMeasureSteps is the fraction of a period, and dividing by
            // the frequency turns it into seconds.
            rise = (crossing(i, high) - start) / static_cast<double>(kMeasureSteps) / signal.frequency;
            break;
        } else if (cur < low) {
            armed = false;
        }
    }
    return {signal.frequency, 1.0 / signal.frequency, top - base, top - base, rise, base};
}

}  // namespace scope_sim
