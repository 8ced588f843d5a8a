#include "commands.hpp"

#include "samples.hpp"
#include "scpi.hpp"
#include "screen_image.hpp"
#include "signals.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace scope_sim {
namespace {

using Reply = std::unique_ptr<Output>;

struct Call {
  int suffix; // the channel of a ":CHANnel<n>" header
  const std::vector<std::string_view> &params;
};

using Handler = Reply (*)(Instrument &, const Call &);

enum class Kind { Set, Query };

struct Command {
  std::string_view pattern;
  Kind kind;
  Handler handler;
};

// Enumerated settings: what the instrument takes, and the word its query answers.
constexpr std::array<Choice, 2> kImpedances{{{"FIFTy", "FIFTY"}, {"OMEGa", "OMEGA"}}};
constexpr std::array<Choice, 5> kAcquireTypes{
    {{"NORMal", "Norm"}, {"AVERage", "Aver"}, {"PEAK", "Peak"}, {"HRESolution", "Hres"}, {"ENVelope", "Enve"}}};
constexpr std::array<Choice, 14> kTriggerTypes{{{"EDGE", "EDGE"},
                                                {"PULSe", "PULSE"},
                                                {"GLITch", "GLITCH"},
                                                {"TIMEout", "TIMEOUT"},
                                                {"RUNT", "RUNT"},
                                                {"SETHold", "SETHOLD"},
                                                {"SLOPe", "SLOPE"},
                                                {"SEQUence", "SEQUENCE"},
                                                {"PATTern", "PATTERN"},
                                                {"WINdow", "WINDOW"},
                                                {"VIDeo", "VIDEO"},
                                                {"BURSt", "BURST"},
                                                {"CASCade", "CASCADE"},
                                                {"BUS", "BUS"}}};
constexpr std::array<Choice, 3> kSlopes{{{"RISing", "RISING"}, {"FALLing", "FALLING"}, {"EITHer", "EITHER"}}};
constexpr std::array<Choice, 3> kFormats{{{"BYTE", "BYTE"}, {"WORD", "WORD"}, {"ASCii", "ASCII"}}};

constexpr const char *kIdentity = "Varnelo,SimScope 4000,SIM0001,1.0";

bool positive(double v) { return v > 0.0; }
bool anyValue(double) { return true; }

Reply none() { return nullptr; }

std::optional<double> onlyReal(const Call &c) {
  return c.params.size() == 1 ? parseReal(c.params[0]) : std::nullopt;
}

std::optional<int> channelParam(const Call &c) {
  return c.params.size() == 1 ? parseChannel(c.params[0], kChannels) : std::nullopt;
}

// --- generic handlers, instantiated per setting ---

template <double Channel::*Field, bool (*Valid)(double)> Reply setChannelReal(Instrument &in, const Call &c) {
  if (const auto v = onlyReal(c); v && Valid(*v)) {
    channel(in.settings, c.suffix).*Field = *v;
  }
  return none();
}

template <double Channel::*Field> Reply getChannelReal(Instrument &in, const Call &c) {
  return textReply(realText(channel(in.settings, c.suffix).*Field));
}

template <double Settings::*Field, bool (*Valid)(double)> Reply setReal(Instrument &in, const Call &c) {
  if (const auto v = onlyReal(c); v && Valid(*v)) {
    in.settings.*Field = *v;
  }
  return none();
}

template <double Settings::*Field> Reply getReal(Instrument &in, const Call &) {
  return textReply(realText(in.settings.*Field));
}

template <const auto &Choices> std::optional<int> onlyChoice(const Call &c) {
  return c.params.size() == 1 ? parseChoice(Choices, c.params[0]) : std::nullopt;
}

template <const auto &Choices, int Settings::*Field> Reply setChoice(Instrument &in, const Call &c) {
  if (const auto i = onlyChoice<Choices>(c)) {
    in.settings.*Field = *i;
  }
  return none();
}

template <const auto &Choices, int Settings::*Field> Reply getChoice(Instrument &in, const Call &) {
  return textReply(std::string(Choices[static_cast<std::size_t>(in.settings.*Field)].reply));
}

template <const auto &Choices, int Channel::*Field> Reply setChannelChoice(Instrument &in, const Call &c) {
  if (const auto i = onlyChoice<Choices>(c)) {
    channel(in.settings, c.suffix).*Field = *i;
  }
  return none();
}

template <const auto &Choices, int Channel::*Field> Reply getChannelChoice(Instrument &in, const Call &c) {
  return textReply(std::string(Choices[static_cast<std::size_t>(channel(in.settings, c.suffix).*Field)].reply));
}

template <double Measurements::*Field> Reply measurement(Instrument &, const Call &c) {
  const auto ch = channelParam(c);
  return ch ? textReply(realText(measure(channelSignal(*ch)).*Field)) : none();
}

double hOrigin(const Settings &s, View v, int) { return geometry(s, v).horigin; }
double hIncrement(const Settings &s, View v, int) { return geometry(s, v).hincrement; }
double vOriginOf(const Settings &s, View, int ch) { return vOrigin(channel(s, ch)); }
double vIncrementOf(const Settings &s, View, int ch) { return vIncrement(channel(s, ch)); }

template <View V, double (*Parameter)(const Settings &, View, int)> Reply waveParameter(Instrument &in, const Call &c) {
  const auto ch = channelParam(c);
  return ch ? textReply(realText(Parameter(in.settings, V, *ch))) : none();
}

template <View V> Reply pointCount(Instrument &in, const Call &c) {
  if (!channelParam(c)) {
    return none();
  }
  return textReply(std::to_string(geometry(in.settings, V).points));
}

template <View V> Reply waveformBlock(Instrument &in, const Call &c) {
  const auto ch = channelParam(c);
  if (!ch) {
    return none();
  }
  return blockReply(waveformBody(SampleGenerator(in.settings, *ch, V), in.settings.format), in.faults);
}

// --- handlers of their own ---

Reply identity(Instrument &, const Call &) { return textReply(kIdentity); }

Reply reset(Instrument &in, const Call &) {
  in.settings = defaultSettings();
  return none();
}

Reply ignore(Instrument &, const Call &) { return none(); }

Reply operationComplete(Instrument &, const Call &) { return textReply("1"); }

Reply setChannelOn(Instrument &in, const Call &c) {
  if (const auto on = c.params.size() == 1 ? parseBool(c.params[0]) : std::nullopt) {
    channel(in.settings, c.suffix).on = *on;
  }
  return none();
}

Reply getChannelOn(Instrument &in, const Call &c) { return textReply(channel(in.settings, c.suffix).on ? "ON" : "OFF"); }

// A whole number as one ("10"), since readers take the ratio with atoi.
Reply getProbe(Instrument &in, const Call &c) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", channel(in.settings, c.suffix).probe);
  return textReply(text);
}

Reply setMemDepth(Instrument &in, const Call &c) {
  const auto v = onlyReal(c);
  if (v && *v >= 1.0 && *v <= static_cast<double>(kMaxMemDepth)) {
    in.settings.memDepth = static_cast<std::uint64_t>(std::llround(*v));
  }
  return none();
}

Reply getMemDepth(Instrument &in, const Call &) { return textReply(std::to_string(in.settings.memDepth)); }

Reply setTriggerSource(Instrument &in, const Call &c) {
  if (const auto ch = channelParam(c)) {
    in.settings.triggerSource = *ch;
  }
  return none();
}

Reply getTriggerSource(Instrument &in, const Call &) { return textReply("C" + std::to_string(in.settings.triggerSource)); }

Reply triggerStatus(Instrument &in, const Call &) { return textReply(in.settings.running ? "RUN" : "STOP"); }

Reply run(Instrument &in, const Call &) {
  in.settings.running = true;
  return none();
}

Reply stop(Instrument &in, const Call &) {
  in.settings.running = false;
  return none();
}

// The smallest 1-2-5 step that is at least v.
double niceStep(double v) {
  const double decade = std::pow(10.0, std::floor(std::log10(v)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * decade >= v * (1.0 - 1e-12)) {
      return m * decade;
    }
  }
  return 10.0 * decade;
}

// Every input carries a signal, so every channel comes on, scaled to about six divisions and
// centred; the time base shows a few periods of the trigger source.
Reply autoscale(Instrument &in, const Call &) {
  for (int ch = 1; ch <= kChannels; ++ch) {
    const Measurements m = measure(channelSignal(ch));
    Channel &c = channel(in.settings, ch);
    c.on = true;
    c.scale = niceStep(m.peakToPeak / 6.0);
    c.offset = m.base + m.peakToPeak / 2.0;
  }
  const Measurements trig = measure(channelSignal(in.settings.triggerSource));
  in.settings.timebase = niceStep(2.0 * trig.period / kDivisionsX);
  in.settings.triggerLevel = trig.base + trig.peakToPeak / 2.0;
  in.settings.running = true;
  return none();
}

// Saving goes to the instrument's own storage, which the simulator does not have.
Reply saveWaveform(Instrument &, const Call &) { return none(); }

Reply screenImage(Instrument &in, const Call &c) {
  static constexpr std::array<Choice, 1> kImageTypes{{{"BMP", "BMP"}}};
  if (c.params.size() != 1 || !parseChoice(kImageTypes, c.params[0])) {
    return none();
  }
  return blockReply(bytesBody(screenBmp(in.settings)), in.faults);
}

constexpr Command kCommands[] = {
    {"*IDN", Kind::Query, identity},
    {"*RST", Kind::Set, reset},
    {"*CLS", Kind::Set, ignore},
    {"*OPC", Kind::Query, operationComplete},

    {":CHANnel#", Kind::Set, setChannelOn},
    {":CHANnel#", Kind::Query, getChannelOn},
    {":CHANnel#:DISPlay", Kind::Set, setChannelOn},
    {":CHANnel#:DISPlay", Kind::Query, getChannelOn},
    {":CHANnel#:SCALe", Kind::Set, setChannelReal<&Channel::scale, positive>},
    {":CHANnel#:SCALe", Kind::Query, getChannelReal<&Channel::scale>},
    {":CHANnel#:OFFSet", Kind::Set, setChannelReal<&Channel::offset, anyValue>},
    {":CHANnel#:OFFSet", Kind::Query, getChannelReal<&Channel::offset>},
    {":CHANnel#:PROBe", Kind::Set, setChannelReal<&Channel::probe, positive>},
    {":CHANnel#:PROBe", Kind::Query, getProbe},
    {":CHANnel#:SKEW", Kind::Set, setChannelReal<&Channel::skew, anyValue>},
    {":CHANnel#:SKEW", Kind::Query, getChannelReal<&Channel::skew>},
    {":CHANnel#:IMPedance", Kind::Set, setChannelChoice<kImpedances, &Channel::impedance>},
    {":CHANnel#:IMPedance", Kind::Query, getChannelChoice<kImpedances, &Channel::impedance>},

    {":TIMebase", Kind::Set, setReal<&Settings::timebase, positive>},
    {":TIMebase", Kind::Query, getReal<&Settings::timebase>},
    {":TIMebase:SCALe", Kind::Set, setReal<&Settings::timebase, positive>},
    {":TIMebase:SCALe", Kind::Query, getReal<&Settings::timebase>},

    {":ACQuire", Kind::Set, setChoice<kAcquireTypes, &Settings::acquire>},
    {":ACQuire:TYPe", Kind::Set, setChoice<kAcquireTypes, &Settings::acquire>},
    {":ACQuire:TYPe", Kind::Query, getChoice<kAcquireTypes, &Settings::acquire>},
    {":ACQuire:MDEPth", Kind::Set, setMemDepth},
    {":ACQuire:MDEPth", Kind::Query, getMemDepth},

    {":TRIGger:TYPe", Kind::Set, setChoice<kTriggerTypes, &Settings::triggerType>},
    {":TRIGger:TYPe", Kind::Query, getChoice<kTriggerTypes, &Settings::triggerType>},
    {":TRIGger:EDGE:SOURce", Kind::Set, setTriggerSource},
    {":TRIGger:EDGE:SOURce", Kind::Query, getTriggerSource},
    {":TRIGger:EDGE:LEVel", Kind::Set, setReal<&Settings::triggerLevel, anyValue>},
    {":TRIGger:EDGE:LEVel", Kind::Query, getReal<&Settings::triggerLevel>},
    {":TRIGger:EDGE:SLOPe", Kind::Set, setChoice<kSlopes, &Settings::triggerSlope>},
    {":TRIGger:EDGE:SLOPe", Kind::Query, getChoice<kSlopes, &Settings::triggerSlope>},
    {":TRIGger:STATus", Kind::Query, triggerStatus},

    {":RUN", Kind::Set, run},
    {":STOP", Kind::Set, stop},
    {":AUToscale", Kind::Set, autoscale},
    {":SAVE:WAVEform", Kind::Set, saveWaveform},

    {":MEASure:FREQuency", Kind::Query, measurement<&Measurements::frequency>},
    {":MEASure:PERiod", Kind::Query, measurement<&Measurements::period>},
    {":MEASure:PEAK", Kind::Query, measurement<&Measurements::peakToPeak>},
    {":MEASure:AMPLitude", Kind::Query, measurement<&Measurements::amplitude>},
    {":MEASure:RTIMe", Kind::Query, measurement<&Measurements::riseTime>},

    {":WAVeform:FORMat", Kind::Set, setChoice<kFormats, &Settings::format>},
    {":WAVeform:FORMat", Kind::Query, getChoice<kFormats, &Settings::format>},
    {":WAVeform:DATA", Kind::Query, waveformBlock<View::Data>},
    {":WAVeform:DATA:HORigin", Kind::Query, waveParameter<View::Data, hOrigin>},
    {":WAVeform:DATA:HINCrement", Kind::Query, waveParameter<View::Data, hIncrement>},
    {":WAVeform:DATA:VORigin", Kind::Query, waveParameter<View::Data, vOriginOf>},
    {":WAVeform:DATA:VINCrement", Kind::Query, waveParameter<View::Data, vIncrementOf>},
    {":WAVeform:DATA:POINt", Kind::Query, pointCount<View::Data>},
    {":WAVeform:TRACe", Kind::Query, waveformBlock<View::Trace>},
    {":WAVeform:TRACe:HORigin", Kind::Query, waveParameter<View::Trace, hOrigin>},
    {":WAVeform:TRACe:HINCrement", Kind::Query, waveParameter<View::Trace, hIncrement>},
    {":WAVeform:TRACe:VORigin", Kind::Query, waveParameter<View::Trace, vOriginOf>},
    {":WAVeform:TRACe:VINCrement", Kind::Query, waveParameter<View::Trace, vIncrementOf>},
    {":WAVeform:TRACe:POINt", Kind::Query, pointCount<View::Trace>},
    {":WAVeform:IMAGe", Kind::Query, screenImage},
};

} // namespace

std::unique_ptr<Output> execute(Instrument &instrument, std::string_view line) {
  CommandLine parsed;
  if (!parseLine(line, parsed)) {
    return nullptr;
  }
  const Kind kind = parsed.query ? Kind::Query : Kind::Set;
  for (const Command &command : kCommands) {
    int suffix = 0;
    if (command.kind != kind || !headerMatches(command.pattern, parsed, suffix)) {
      continue;
    }
    const bool wantsChannel = command.pattern.find('#') != std::string_view::npos;
    if (wantsChannel && (suffix < 1 || suffix > kChannels)) {
      return nullptr;
    }
    return command.handler(instrument, Call{suffix, parsed.params});
  }
  return nullptr;
}

} // namespace scope_sim
