// Queries of the waveform data and screen trace parameters, the probe, the skew and the transfer
// format: a command and a hand-over each.
#include "Varnelo.h"
#include "commands/query_sequence.hpp"

namespace query = varnelo::commands::query;

// -1 when the handle check refuses, with `timeOrg` untouched. Otherwise the status is ReadBuf's
// and the value is stored even after a failed read, as 0.0, because the buffer was zeroed.
extern "C" int GetWaveformTorigin(unsigned long instrumentHandle, int SelectChannel, double *timeOrg) {
    return query::Real(instrumentHandle, ":waveform:data:horigin? C%d", {SelectChannel}, timeOrg);
}
extern "C" int GetWaveformTimeIncre(unsigned long instrumentHandle, int SelectChannel, double *timeIncre) {
    return query::Real(instrumentHandle, ":waveform:data:hincrement? C%d", {SelectChannel}, timeIncre);
}
extern "C" int GetWaveformVorigin(unsigned long instrumentHandle, int SelectChannel, double *vorigin) {
    return query::Real(instrumentHandle, ":waveform:data:vorigin? C%d", {SelectChannel}, vorigin);
}
extern "C" int GetWaveformVoltIncre(unsigned long instrumentHandle, int SelectChannel, double *voltIncre) {
    return query::Real(instrumentHandle, ":waveform:data:vincrement? C%d", {SelectChannel}, voltIncre);
}
// Parsed as atoi would parse it, clamped to int and stored as 32 bits: a reply of "-1" stores
// 4294967295, and "1e6" stores 1 because parsing stops at the 'e'.
extern "C" int GetWaveformPoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *waveformPoints) {
    return query::Count(instrumentHandle, ":waveform:data:point? C%d", {SelectChannel}, waveformPoints);
}
// The same conversion as GetWaveformPoint, sent with the upper-case mnemonic spelling.
extern "C" int GetWaveformDataPoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *dataPoints) {
    return query::Count(instrumentHandle, ":WAVeform:DATA:POINt? C%d", {SelectChannel}, dataPoints);
}
// The screen trace counterparts of the four data parameters above, parsed the same way.
extern "C" int GetTraceTorigin(unsigned long instrumentHandle, int SelectChannel, double *timeOrg) {
    return query::Real(instrumentHandle, ":waveform:trace:horigin? C%d", {SelectChannel}, timeOrg);
}
extern "C" int GetTraceTimeIncre(unsigned long instrumentHandle, int SelectChannel, double *timeIncre) {
    return query::Real(instrumentHandle, ":waveform:trace:hincrement? C%d", {SelectChannel}, timeIncre);
}
extern "C" int GetTraceVorigin(unsigned long instrumentHandle, int SelectChannel, double *vorigin) {
    return query::Real(instrumentHandle, ":waveform:trace:vorigin? C%d", {SelectChannel}, vorigin);
}
extern "C" int GetTraceVoltIncre(unsigned long instrumentHandle, int SelectChannel, double *voltIncre) {
    return query::Real(instrumentHandle, ":waveform:trace:vincrement? C%d", {SelectChannel}, voltIncre);
}
extern "C" int GetTracePoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *tracePoints) {
    // A count like GetWaveformPoint, taken from the screen trace.
    return query::Count(instrumentHandle, ":waveform:trace:point? C%d", {SelectChannel}, tracePoints);
}
extern "C" int GetScreenWaveformDataPoint(unsigned long instrumentHandle, int SelectChannel,
                                          unsigned long *dataPoints) {
    return query::Count(instrumentHandle, ":WAVeform:TRACe:POINt? C%d", {SelectChannel}, dataPoints);
}
// The probe ratio goes through Count, so only the digits before any '.' count: "10" stores 10, and
// "0.5" stores 0.
extern "C" int GetProbeRatio(unsigned long instrumentHandle, int SelectChannel, unsigned long *probeRatio) {
    return query::Count(instrumentHandle, ":channel%d:probe?", {SelectChannel}, probeRatio);
}
// The skew is a real value, stored as 0.0 when the reply holds no number.
extern "C" int GetChannelSkew(unsigned long instrumentHandle, int SelectChannel, double *skewVal) {
    return query::Real(instrumentHandle, ":channel%d:skew?", {SelectChannel}, skewVal);
}
// Text like the setting queries: the reply's counted bytes with no zero byte added.
extern "C" int GetWaveFormFormat(unsigned long instrumentHandle, char *waveformFormat) {
    return query::Text(instrumentHandle, ":WAVeform:FORMat?", {}, waveformFormat);
}
