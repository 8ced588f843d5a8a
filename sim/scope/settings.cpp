/*
 * Holds the default instrument state and the small rules derived from settings: channel lookup by
 * 1-based number, whether each point carries a low/high pair, the horizontal sample geometry and
 * the volts per raw code.
 */
#include "settings.hpp"

namespace scope_sim {

Settings DefaultSettings() {
    Settings s{};
    s.channels = {{
        {true, 0.5, 0.0, 1, 1.0, 0.0},
        {true, 1.0, 0.0, 1, 1.0, 0.0},
        {false, 0.2, 0.0, 1, 1.0, 0.0},
        {false, 0.5, 0.0, 1, 1.0, 0.0},
    }};
    s.timebase = 1e-3;
    s.memDepth = 10000;
    s.acquire = kAcqNormal;
    s.triggerType = 0;
    s.triggerSource = 1;
    s.triggerLevel = 0.0;
    s.triggerSlope = 0;
    s.format = kFormatByte;
    s.running = true;
    return s;
}

// at() throws std::out_of_range for a number outside 1..channel count, instead of reading past the
// array.
Channel &ChannelOf(Settings &s, int number) { return s.channels.at(static_cast<std::size_t>(number - 1)); }

const Channel &ChannelOf(const Settings &s, int number) { return s.channels.at(static_cast<std::size_t>(number - 1)); }

bool PairedAcquisition(const Settings &s) { return s.acquire == kAcqPeak || s.acquire == kAcqEnvelope; }

Geometry GeometryOf(const Settings &s, View view) {
    // The record is centred on time zero: the origin is minus half the span, and the increment
    // spreads the span over the points, which is 10000 in data view with the defaults.
    const std::uint64_t points = view == View::Data ? s.memDepth : kScreenPoints;
    const double span = s.timebase * kDivisionsX;
    return {-span / 2.0, span / static_cast<double>(points), points};
}

double VIncrement(const Channel &c) { return c.scale / kCodesPerDivision; }

double VOrigin(const Channel &) { return 0.0; }

}  // namespace scope_sim
