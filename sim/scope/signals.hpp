// The deterministic signals at the four inputs, and the measurements taken from them.
#pragma once

#include <cstddef>

namespace scope_sim {

inline constexpr int kChannels = 4;

// A periodic signal: its frequency and its volts as a function of the phase in [0, 1).
struct Signal {
    double frequency;
    double (*voltsAt)(double phase);
};

// Channel 1: 1 kHz sine, 1 V peak (+-1 V).
// Channel 2: 1 kHz square wave from 0 V to 3 V with straight 20 us edges (10-90 %: 16 us).
// Channel 3: 500 Hz triangle from -0.5 V to +0.5 V.
// Channel 4: 2 kHz sawtooth rising from 0 V to 1 V.
const Signal &ChannelSignal(int channel);  // channel 1 to kChannels

// Volts of a channel at time t (seconds from the trigger point).
double SignalVolts(int channel, double t);

struct Measurements {
    double frequency;
    double period;
    double peakToPeak;  // maximum - minimum
    double amplitude;   // top - base; the same for these noise-free signals
    double riseTime;    // 10 % to 90 % of the amplitude on a rising edge
    double base;        // lowest level
};

// Taken from the signal sampled finely over one period.
Measurements Measure(const Signal &signal);

}  // namespace scope_sim
