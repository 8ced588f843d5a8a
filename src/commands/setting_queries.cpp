// Queries of instrument settings and automatic measurements: a command and a hand-over each.
#include "Varnelo.h"
#include "commands/query_sequence.hpp"

namespace query = varnelo::commands::query;

// The reply bytes that ReadBuf counted are copied with no zero byte added, up to
// session::kBufferSize of them. A null `imp` gets nothing, but the status still comes back.
extern "C" int QueryRouteImpedance(unsigned long instrumentHandle, int SelectChannel, char *imp) {
    return query::Text(instrumentHandle, ":chan%d:imp?", {SelectChannel}, imp);
}
// The offset comes back as the instrument's own text; it is not parsed.
extern "C" int GetChannelOffset(unsigned long instrumentHandle, int SelectChannel, char *dOffset) {
    return query::Text(instrumentHandle, ":chan%d:offs?", {SelectChannel}, dOffset);
}
// An empty argument list, since the format has no conversion.
extern "C" int GetTimeBase(unsigned long instrumentHandle, char *timeBase) {
    return query::Text(instrumentHandle, ":TIMebase?", {}, timeBase);
}
extern "C" int GetVerScale(unsigned long instrumentHandle, int SelectChannel, char *verScale) {
    return query::Text(instrumentHandle, ":CHANnel%d:SCALe?", {SelectChannel}, verScale);
}
// The reply is converted as atof would convert it, with "." always as the point. A reply that does
// not begin with a number stores 0.0.
extern "C" int QueryAcquireMdepth(unsigned long instrumentHandle, double *dMdepth) {
    return query::Real(instrumentHandle, ":acq:mdep?", {}, dMdepth);
}
extern "C" int QueryAcquisitionMode(unsigned long instrumentHandle, char *acqMode) {
    return query::Text(instrumentHandle, ":ACQuire:TYPe?", {}, acqMode);
}
extern "C" int QueryTriggerEdgeLevel(unsigned long instrumentHandle, double *levelVal) {
    return query::Real(instrumentHandle, ":trig:edge:lev?", {}, levelVal);
}
// The channel goes into the "c%d" suffix: SelectChannel 3 sends ":meas:freq? c3". The measurement
// comes back as text.
extern "C" int GetFrequency(unsigned long instrumentHandle, int SelectChannel, char *dFreq) {
    return query::Text(instrumentHandle, ":meas:freq? c%d", {SelectChannel}, dFreq);
}
extern "C" int GetPeak(unsigned long instrumentHandle, int SelectChannel, char *dPeak) {
    return query::Text(instrumentHandle, ":meas:peak? c%d", {SelectChannel}, dPeak);
}
extern "C" int GetAmpl(unsigned long instrumentHandle, int SelectChannel, char *dAmpl) {
    return query::Text(instrumentHandle, ":meas:ampl? c%d", {SelectChannel}, dAmpl);
}
extern "C" int GetRiseTime(unsigned long instrumentHandle, int SelectChannel, char *dRiseTime) {
    return query::Text(instrumentHandle, ":meas:rtim? c%d", {SelectChannel}, dRiseTime);
}
// The same form as the other measurements, written in long upper-case mnemonics with "C%d".
extern "C" int GetPeriod(unsigned long instrumentHandle, int SelectChannel, char *dPeriod) {
    return query::Text(instrumentHandle, ":MEASure:PERiod? C%d", {SelectChannel}, dPeriod);
}
