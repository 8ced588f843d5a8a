// The instrument's settings and the waveform geometry that follows from them.
#pragma once

#include <array>
#include <cstdint>

#include "signals.hpp"

namespace scope_sim {

// Indexes into the enumeration tables of the command table.
enum AcquireType { kAcqNormal, kAcqAverage, kAcqPeak, kAcqHighRes, kAcqEnvelope };
enum TransferFormat { kFormatByte, kFormatWord, kFormatAscii };

struct Channel {
    bool on;
    double scale;   // volts per division
    double offset;  // volts at the screen's centre line
    int impedance;  // 0 fifty, 1 one megohm
    double probe;   // probe ratio, recorded only
    double skew;    // seconds by which the channel's signal is delayed
};

struct Settings {
    std::array<Channel, kChannels> channels;
    double timebase;         // seconds per division
    std::uint64_t memDepth;  // points of the waveform memory
    int acquire;             // AcquireType
    int triggerType;         // index into the trigger-type table
    int triggerSource;       // channel 1 to 4
    double triggerLevel;     // volts
    int triggerSlope;        // index into the slope table
    int format;              // TransferFormat
    bool running;
};

Settings DefaultSettings();
Channel &ChannelOf(Settings &s, int number);
const Channel &ChannelOf(const Settings &s, int number);

inline constexpr int kDivisionsX = 10;
inline constexpr int kDivisionsY = 8;
inline constexpr int kCodesPerDivision = 25;  // raw steps per vertical division
inline constexpr std::uint64_t kScreenPoints = 1000;
inline constexpr std::uint64_t kMaxMemDepth = 250000000;

// Peak and envelope acquisition deliver a (low, high) pair per point.
bool PairedAcquisition(const Settings &s);

enum class View { Data, Trace };  // the waveform memory, or the screen's points

struct Geometry {
    double horigin;     // time of point 0, seconds
    double hincrement;  // seconds between points
    std::uint64_t points;
};

// The relation every block and parameter query keeps: point k lies at horigin + k * hincrement,
// and a raw sample r (signed 8-bit; a WORD sample is the same value sign-extended) stands for
// vincrement * r + vorigin + offset volts, where offset is the channel offset that
// ":CHANnel<n>:OFFSet?" reports. vorigin is 0 and vincrement is scale / 25.
Geometry GeometryOf(const Settings &s, View view);
double VIncrement(const Channel &c);
double VOrigin(const Channel &c);

}  // namespace scope_sim
