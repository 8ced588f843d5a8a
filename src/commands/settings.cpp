// The plain setters and actions: a fixed line format and its arguments each.
#include "Varnelo.h"
#include "commands/command_line.hpp"

using varnelo::commands::Send;

extern "C" int ChannelState(unsigned long instrumentHandle, int nChannel, int state) {
    return Send(instrumentHandle, state == 0 ? ":chan%d off" : ":chan%d on", {nChannel});
}

extern "C" int VerticalSensitivity(unsigned long instrumentHandle, int nChannel, double Vsensitivity) {
    return Send(instrumentHandle, ":chan%d:scal %g", {nChannel, Vsensitivity});
}

extern "C" int HorizontalTimebase(unsigned long instrumentHandle, double Timebase) {
    return Send(instrumentHandle, ":tim %g", {Timebase});
}

extern "C" int ChannelOffset(unsigned long instrumentHandle, int SelectChannel, double Offset) {
    return Send(instrumentHandle, ":chan%d:offs %g", {SelectChannel, Offset});
}

extern "C" int AcquireMdepth(unsigned long instrumentHandle, double dMdepth) {
    return Send(instrumentHandle, ":acq:mdep %g", {dMdepth});
}

extern "C" int TriggerSource(unsigned long instrumentHandle, int SelectChannel) {
    return Send(instrumentHandle, ":trig:edge:sour c%d", {SelectChannel});
}

// The same operation under a second name.
extern "C" int SetTriggerEdgeChannel(unsigned long instrumentHandle, int SelectChannel) {
    return TriggerSource(instrumentHandle, SelectChannel);
}

extern "C" int SetTriggerEdgeLevel(unsigned long instrumentHandle, double levelVal) {
    return Send(instrumentHandle, ":trig:edge:lev %g", {levelVal});
}

extern "C" int Autoset(unsigned long instrumentHandle) { return Send(instrumentHandle, ":AUToscale"); }

extern "C" int StopOsc(unsigned long instrumentHandle) { return Send(instrumentHandle, ":STOP"); }

extern "C" int RunOsc(unsigned long instrumentHandle) { return Send(instrumentHandle, ":RUN"); }

// Kept for hosts that call it; it does nothing and reads none of its arguments.
extern "C" int GetData(unsigned long, int, const char *, int *) { return 0; }
