/*
 * Turns one command line into a change of the simulated instrument's settings and, for a query, a
 * reply. Execute parses the line, then walks kCommands in order and hands the first row whose kind
 * and header pattern match to that row's handler, together with the channel suffix and the
 * parameters. Most rows use generic templates bound to a settings member pointer plus a validator
 * or a choice array, so a new setting usually needs only two table rows. Setters never reply, even
 * when they reject a parameter and leave the setting as it was. Queries answer with a text line or
 * a definite-length block.
 */
#include "commands.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "samples.hpp"
#include "scpi.hpp"
#include "screen_image.hpp"
#include "signals.hpp"

namespace scope_sim {
namespace {

using Reply = std::unique_ptr<Output>;

// Handed to every handler. params refers to the parsed line held inside Execute, so a handler may
// read it only during its own call and must not keep the reference.
struct Call {
    int suffix;  // the channel of a ":CHANnel<n>" header
    const std::vector<std::string_view> &params;
};

using Handler = Reply (*)(Instrument &, const Call &);

// A header with a trailing query mark matches only Query rows, so a pattern appears once for each
// kind it supports. A pattern with no Query row, such as ":ACQuire", gives no reply when queried.
enum class Kind { Set, Query };

struct Command {
    std::string_view pattern;
    Kind kind;
    Handler handler;
};

// Enumerated settings: what the instrument takes, and the word its query answers.
constexpr std::array<Choice, 2> kImpedances{{{"FIFTy", "FIFTY"}, {"OMEGa", "OMEGA"}}};
// Getters turn a stored int back into a word by indexing the array with it. The stored value is
// therefore a position in the array, and reordering entries changes what existing values mean.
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
// The stored index into this array is also the format that WaveformBlock passes to WaveformBody.
constexpr std::array<Choice, 3> kFormats{{{"BYTE", "BYTE"}, {"WORD", "WORD"}, {"ASCii", "ASCII"}}};

constexpr const char *kIdentity = "Varnelo,SimScope 4000,SIM0001,1.0";

// Validators for SetReal and SetChannelReal. Positive rejects zero, negatives and NaN, because any
// comparison with NaN is false; this keeps scales, probe ratios and the time base above zero.
// AnyValue takes every parsed number.
bool Positive(double v) { return v > 0.0; }
bool AnyValue(double) { return true; }

// A null reply: the line is carried out and nothing is sent back.
Reply None() { return nullptr; }

// Exactly one parameter is required. None or several give nullopt, which every setter treats as a
// rejection.
std::optional<double> OnlyReal(const Call &c) { return c.params.size() == 1 ? ParseReal(c.params[0]) : std::nullopt; }

// For commands that name the channel as a parameter rather than in the header; ParseChannel is
// bounded by kChannels.
std::optional<int> ChannelParam(const Call &c) {
    return c.params.size() == 1 ? ParseChannel(c.params[0], kChannels) : std::nullopt;
}

// --- generic handlers, instantiated per setting ---

template <double Channel::*Field, bool (*Valid)(double)>
Reply SetChannelReal(Instrument &in, const Call &c) {
    // A missing or invalid value leaves the field untouched and still returns no reply, so a
    // rejection looks the same as success.
    if (const auto v = OnlyReal(c); v && Valid(*v)) {
        // Execute has already checked c.suffix to lie in 1..kChannels, because every row using
        // this template has a '#' in its pattern.
        ChannelOf(in.settings, c.suffix).*Field = *v;
    }
    return None();
}

template <double Channel::*Field>
Reply GetChannelReal(Instrument &in, const Call &c) {
    return TextReply(RealText(ChannelOf(in.settings, c.suffix).*Field));
}

// The same pair for settings not tied to a channel; the channel suffix is ignored.
template <double Settings::*Field, bool (*Valid)(double)>
Reply SetReal(Instrument &in, const Call &c) {
    if (const auto v = OnlyReal(c); v && Valid(*v)) {
        in.settings.*Field = *v;
    }
    return None();
}

template <double Settings::*Field>
Reply GetReal(Instrument &in, const Call &) {
    return TextReply(RealText(in.settings.*Field));
}

template <const auto &Choices>
std::optional<int> OnlyChoice(const Call &c) {
    return c.params.size() == 1 ? ParseChoice(Choices, c.params[0]) : std::nullopt;
}

// Stores what ParseChoice returns, which GetChoice then uses as an index into the same array. A
// parameter with no match leaves the setting as it was.
template <const auto &Choices, int Settings::*Field>
Reply SetChoice(Instrument &in, const Call &c) {
    if (const auto i = OnlyChoice<Choices>(c)) {
        in.settings.*Field = *i;
    }
    return None();
}

template <const auto &Choices, int Settings::*Field>
Reply GetChoice(Instrument &in, const Call &) {
    // Answers the reply word at the stored position; for example, position 1 of kAcquireTypes
    // answers "Aver". The stored value must lie inside the array.
    return TextReply(std::string(Choices[static_cast<std::size_t>(in.settings.*Field)].reply));
}

// Per-channel versions of SetChoice and GetChoice, addressed by the header's channel suffix.
template <const auto &Choices, int Channel::*Field>
Reply SetChannelChoice(Instrument &in, const Call &c) {
    if (const auto i = OnlyChoice<Choices>(c)) {
        ChannelOf(in.settings, c.suffix).*Field = *i;
    }
    return None();
}

template <const auto &Choices, int Channel::*Field>
Reply GetChannelChoice(Instrument &in, const Call &c) {
    return TextReply(std::string(Choices[static_cast<std::size_t>(ChannelOf(in.settings, c.suffix).*Field)].reply));
}

template <double Measurements::*Field>
Reply Measurement(Instrument &, const Call &c) {
    const auto ch = ChannelParam(c);
    // Measures the simulated input signal of the channel given as the parameter, not the displayed
    // trace, so the scale, the offset and the channel's on state do not change the result. A bad
    // or missing channel gives no reply.
    return ch ? TextReply(RealText(Measure(ChannelSignal(*ch)).*Field)) : None();
}

// Adapters sharing one signature so that WaveParameter can take any of them. The horizontal pair
// ignores the channel, and the vertical pair ignores the view.
double HOrigin(const Settings &s, View v, int) { return GeometryOf(s, v).horigin; }
double HIncrement(const Settings &s, View v, int) { return GeometryOf(s, v).hincrement; }
double VOriginOf(const Settings &s, View, int ch) { return VOrigin(ChannelOf(s, ch)); }
double VIncrementOf(const Settings &s, View, int ch) { return VIncrement(ChannelOf(s, ch)); }

template <View V, double (*Parameter)(const Settings &, View, int)>
Reply WaveParameter(Instrument &in, const Call &c) {
    const auto ch = ChannelParam(c);
    return ch ? TextReply(RealText(Parameter(in.settings, V, *ch))) : None();
}

template <View V>
Reply PointCount(Instrument &in, const Call &c) {
    // The count does not depend on the channel, yet the parameter is still checked, so a bad
    // channel gets no reply here, as in the other waveform queries.
    if (!ChannelParam(c)) {
        return None();
    }
    return TextReply(std::to_string(GeometryOf(in.settings, V).points));
}

template <View V>
Reply WaveformBlock(Instrument &in, const Call &c) {
    const auto ch = ChannelParam(c);
    if (!ch) {
        return None();
    }
    // The samples are not generated here; the body makes them piece by piece while the block is
    // sent. The transfer format is the one set when the query arrives, and the instrument's faults
    // apply to this block.
    return BlockReply(WaveformBody(SampleGenerator(in.settings, *ch, V), in.settings.format), in.faults);
}

// --- handlers of their own ---

Reply Identity(Instrument &, const Call &) { return TextReply(kIdentity); }

Reply Reset(Instrument &in, const Call &) {
    // Replaces every setting with the defaults. The block faults live beside the settings in
    // Instrument and survive a reset.
    in.settings = DefaultSettings();
    return None();
}

Reply Ignore(Instrument &, const Call &) { return None(); }

// Every command finishes before Execute returns, so the operation is already complete whenever
// this query is read.
Reply OperationComplete(Instrument &, const Call &) { return TextReply("1"); }

Reply SetChannelOn(Instrument &in, const Call &c) {
    // Serves both ":CHANnel<n>" and ":CHANnel<n>:DISPlay". A parameter that ParseBool does not
    // take leaves the channel as it was.
    if (const auto on = c.params.size() == 1 ? ParseBool(c.params[0]) : std::nullopt) {
        ChannelOf(in.settings, c.suffix).on = *on;
    }
    return None();
}

Reply GetChannelOn(Instrument &in, const Call &c) {
    return TextReply(ChannelOf(in.settings, c.suffix).on ? "ON" : "OFF");
}

// A whole number as one ("10"), since readers take the ratio with atoi.
Reply GetProbe(Instrument &in, const Call &c) {
    char text[40];
    // %g drops a trailing fractional zero: a ratio of 10 prints "10", and 0.5 prints "0.5".
    std::snprintf(text, sizeof text, "%g", ChannelOf(in.settings, c.suffix).probe);
    return TextReply(text);
}

Reply SetMemDepth(Instrument &in, const Call &c) {
    const auto v = OnlyReal(c);
    // The range is checked before rounding, so 0.6 is rejected although it would round to 1, while
    // 1000.4 stores 1000.
    if (v && *v >= 1.0 && *v <= static_cast<double>(kMaxMemDepth)) {
        in.settings.memDepth = static_cast<std::uint64_t>(std::llround(*v));
    }
    return None();
}

Reply GetMemDepth(Instrument &in, const Call &) { return TextReply(std::to_string(in.settings.memDepth)); }

Reply SetTriggerSource(Instrument &in, const Call &c) {
    // The source comes from the parameter, a channel name, not from a header suffix. An unknown
    // channel leaves the source as it was.
    if (const auto ch = ChannelParam(c)) {
        in.settings.triggerSource = *ch;
    }
    return None();
}

Reply GetTriggerSource(Instrument &in, const Call &) {
    // Source 2 answers "C2".
    return TextReply("C" + std::to_string(in.settings.triggerSource));
}

Reply TriggerStatus(Instrument &in, const Call &) { return TextReply(in.settings.running ? "RUN" : "STOP"); }

Reply Run(Instrument &in, const Call &) {
    in.settings.running = true;
    return None();
}

Reply Stop(Instrument &in, const Call &) {
    in.settings.running = false;
    return None();
}

// The smallest 1-2-5 step that is at least v.
double NiceStep(double v) {
    // v must be above zero for the logarithm. For v = 0.35 the decade is 0.1; 0.1 and 0.2 are too
    // small, so 0.5 is returned. The 1e-12 allowance lets v = 0.2 come back as 0.2 even when 2
    // times the computed decade lands a hair below it.
    const double decade = std::pow(10.0, std::floor(std::log10(v)));
    // The 10 entry covers v above five times the decade; for example, 0.6 gives 1.0.
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * decade >= v * (1.0 - 1e-12)) {
            return m * decade;
        }
    }
    return 10.0 * decade;
}

// Every input carries a signal, so every channel comes on, scaled to about six divisions and
// centred; the time base shows a few periods of the trigger source.
Reply Autoscale(Instrument &in, const Call &) {
    for (int ch = 1; ch <= kChannels; ++ch) {
        const Measurements m = Measure(ChannelSignal(ch));
        Channel &c = ChannelOf(in.settings, ch);
        c.on = true;
        // Sets the scale so the peak-to-peak spans at most six divisions. For a peak-to-peak of
        // 3.3, 3.3 / 6 = 0.55, which NiceStep raises to 1.0, so the signal spans 3.3 divisions.
        c.scale = NiceStep(m.peakToPeak / 6.0);
        // Puts the offset at the signal's mid-level; for example, base 0 and peak-to-peak 3.3 give
        // 1.65.
        c.offset = m.base + m.peakToPeak / 2.0;
    }
    // Read after the loop, but the loop changes no trigger setting, so this is the source that was
    // set beforehand.
    const Measurements trig = Measure(ChannelSignal(in.settings.triggerSource));
    // Rounding up with NiceStep keeps timebase times kDivisionsX at least two periods of the
    // trigger source.
    in.settings.timebase = NiceStep(2.0 * trig.period / kDivisionsX);
    // Puts the level at the source's mid-level, the same rule as the channel offsets.
    in.settings.triggerLevel = trig.base + trig.peakToPeak / 2.0;
    in.settings.running = true;
    return None();
}

// Saving goes to the instrument's own storage, which the simulator does not have.
Reply SaveWaveform(Instrument &, const Call &) { return None(); }

Reply ScreenImage(Instrument &in, const Call &c) {
    static constexpr std::array<Choice, 1> kImageTypes{{{"BMP", "BMP"}}};
    // Only "BMP" is accepted as the single parameter; anything else gives no reply.
    if (c.params.size() != 1 || !ParseChoice(kImageTypes, c.params[0])) {
        return None();
    }
    // The whole image is rendered into memory before the block starts, unlike waveform bodies,
    // which are made while sending.
    return BlockReply(BytesBody(ScreenBmp(in.settings)), in.faults);
}

// Execute searches this table front to back and the first matching row wins. A row whose headers
// an earlier row of the same kind already matches is therefore never used.
constexpr Command kCommands[] = {
    {"*IDN", Kind::Query, Identity},
    {"*RST", Kind::Set, Reset},
    {"*CLS", Kind::Set, Ignore},
    {"*OPC", Kind::Query, OperationComplete},

    {":CHANnel#", Kind::Set, SetChannelOn},
    {":CHANnel#", Kind::Query, GetChannelOn},
    {":CHANnel#:DISPlay", Kind::Set, SetChannelOn},
    {":CHANnel#:DISPlay", Kind::Query, GetChannelOn},
    {":CHANnel#:SCALe", Kind::Set, SetChannelReal<&Channel::scale, Positive>},
    {":CHANnel#:SCALe", Kind::Query, GetChannelReal<&Channel::scale>},
    {":CHANnel#:OFFSet", Kind::Set, SetChannelReal<&Channel::offset, AnyValue>},
    {":CHANnel#:OFFSet", Kind::Query, GetChannelReal<&Channel::offset>},
    {":CHANnel#:PROBe", Kind::Set, SetChannelReal<&Channel::probe, Positive>},
    {":CHANnel#:PROBe", Kind::Query, GetProbe},
    {":CHANnel#:SKEW", Kind::Set, SetChannelReal<&Channel::skew, AnyValue>},
    {":CHANnel#:SKEW", Kind::Query, GetChannelReal<&Channel::skew>},
    {":CHANnel#:IMPedance", Kind::Set, SetChannelChoice<kImpedances, &Channel::impedance>},
    {":CHANnel#:IMPedance", Kind::Query, GetChannelChoice<kImpedances, &Channel::impedance>},

    {":TIMebase", Kind::Set, SetReal<&Settings::timebase, Positive>},
    {":TIMebase", Kind::Query, GetReal<&Settings::timebase>},
    {":TIMebase:SCALe", Kind::Set, SetReal<&Settings::timebase, Positive>},
    {":TIMebase:SCALe", Kind::Query, GetReal<&Settings::timebase>},

    {":ACQuire", Kind::Set, SetChoice<kAcquireTypes, &Settings::acquire>},
    {":ACQuire:TYPe", Kind::Set, SetChoice<kAcquireTypes, &Settings::acquire>},
    {":ACQuire:TYPe", Kind::Query, GetChoice<kAcquireTypes, &Settings::acquire>},
    {":ACQuire:MDEPth", Kind::Set, SetMemDepth},
    {":ACQuire:MDEPth", Kind::Query, GetMemDepth},

    {":TRIGger:TYPe", Kind::Set, SetChoice<kTriggerTypes, &Settings::triggerType>},
    {":TRIGger:TYPe", Kind::Query, GetChoice<kTriggerTypes, &Settings::triggerType>},
    {":TRIGger:EDGE:SOURce", Kind::Set, SetTriggerSource},
    {":TRIGger:EDGE:SOURce", Kind::Query, GetTriggerSource},
    {":TRIGger:EDGE:LEVel", Kind::Set, SetReal<&Settings::triggerLevel, AnyValue>},
    {":TRIGger:EDGE:LEVel", Kind::Query, GetReal<&Settings::triggerLevel>},
    {":TRIGger:EDGE:SLOPe", Kind::Set, SetChoice<kSlopes, &Settings::triggerSlope>},
    {":TRIGger:EDGE:SLOPe", Kind::Query, GetChoice<kSlopes, &Settings::triggerSlope>},
    {":TRIGger:STATus", Kind::Query, TriggerStatus},

    {":RUN", Kind::Set, Run},
    {":STOP", Kind::Set, Stop},
    {":AUToscale", Kind::Set, Autoscale},
    {":SAVE:WAVEform", Kind::Set, SaveWaveform},

    {":MEASure:FREQuency", Kind::Query, Measurement<&Measurements::frequency>},
    {":MEASure:PERiod", Kind::Query, Measurement<&Measurements::period>},
    {":MEASure:PEAK", Kind::Query, Measurement<&Measurements::peakToPeak>},
    {":MEASure:AMPLitude", Kind::Query, Measurement<&Measurements::amplitude>},
    {":MEASure:RTIMe", Kind::Query, Measurement<&Measurements::riseTime>},

    {":WAVeform:FORMat", Kind::Set, SetChoice<kFormats, &Settings::format>},
    {":WAVeform:FORMat", Kind::Query, GetChoice<kFormats, &Settings::format>},
    {":WAVeform:DATA", Kind::Query, WaveformBlock<View::Data>},
    {":WAVeform:DATA:HORigin", Kind::Query, WaveParameter<View::Data, HOrigin>},
    {":WAVeform:DATA:HINCrement", Kind::Query, WaveParameter<View::Data, HIncrement>},
    {":WAVeform:DATA:VORigin", Kind::Query, WaveParameter<View::Data, VOriginOf>},
    {":WAVeform:DATA:VINCrement", Kind::Query, WaveParameter<View::Data, VIncrementOf>},
    {":WAVeform:DATA:POINt", Kind::Query, PointCount<View::Data>},
    {":WAVeform:TRACe", Kind::Query, WaveformBlock<View::Trace>},
    {":WAVeform:TRACe:HORigin", Kind::Query, WaveParameter<View::Trace, HOrigin>},
    {":WAVeform:TRACe:HINCrement", Kind::Query, WaveParameter<View::Trace, HIncrement>},
    {":WAVeform:TRACe:VORigin", Kind::Query, WaveParameter<View::Trace, VOriginOf>},
    {":WAVeform:TRACe:VINCrement", Kind::Query, WaveParameter<View::Trace, VIncrementOf>},
    {":WAVeform:TRACe:POINt", Kind::Query, PointCount<View::Trace>},
    {":WAVeform:IMAGe", Kind::Query, ScreenImage},
};

}  // namespace

std::unique_ptr<Output> Execute(Instrument &instrument, std::string_view line) {
    CommandLine parsed;
    // A line that ParseLine rejects gets no reply.
    if (!ParseLine(line, parsed)) {
        return nullptr;
    }
    const Kind kind = parsed.query ? Kind::Query : Kind::Set;
    for (const Command &command : kCommands) {
        // Reset for each row, since HeaderMatches takes it by reference while matching.
        int suffix = 0;
        if (command.kind != kind || !HeaderMatches(command.pattern, parsed, suffix)) {
            continue;
        }
        // A '#' in the pattern marks a channel suffix. A suffix outside 1..kChannels ends the
        // search with no reply rather than trying later rows.
        const bool wantsChannel = command.pattern.find('#') != std::string_view::npos;
        if (wantsChannel && (suffix < 1 || suffix > kChannels)) {
            return nullptr;
        }
        // Call refers to parsed.params, which lives until Execute returns, longer than the handler
        // call.
        return command.handler(instrument, Call{suffix, parsed.params});
    }
    return nullptr;
}

}  // namespace scope_sim
