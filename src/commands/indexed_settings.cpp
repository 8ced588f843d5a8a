// The setters that pick their line from a table by index, with what each does outside its table.
#include "Varnelo.h"
#include "commands/command_line.hpp"

using varnelo::commands::CommandTable;
using varnelo::commands::Outside;
using varnelo::commands::SendRow;

namespace {

// Row 0 or 1, whose "%d" takes the channel. Any other index gets -1 and nothing is sent, because
// the table uses Outside::Refuse.
constexpr const char *kImpedances[] = {":chan%d:imp fifty", ":chan%d:imp omega"};

// Indices 0 to 4. Under ClearThenRefuse an index outside them still costs one device clear before
// the -1.
constexpr const char *kAcquisitionModes[] = {":acq norm", ":acq aver", ":acq peak", ":acq hres", ":acq env"};

// Indices 0 to 2, with the same ClearThenRefuse handling as the acquisition modes.
constexpr const char *kTransferFormats[] = {":WAVeform:FORMat BYTE", ":WAVeform:FORMat WORD", ":WAVeform:FORMat ASCii"};

constexpr const char *kSlopes[] = {":TRIGger:EDGE:SLOPe RISing", ":TRIGger:EDGE:SLOPe FALLing"};

// Fourteen rows, so only indices 0 to 13 send anything.
constexpr const char *kTriggerTypes[] = {
    ":TRIGger:TYPE EDGE",    ":TRIGger:TYPE PULSE",   ":TRIGger:TYPE GLITCH", ":TRIGger:TYPE TIMEOUT",
    ":TRIGger:TYPE RUNT",    ":TRIGger:TYPE SETHOLD", ":TRIGger:TYPE SLOPE",  ":TRIGger:TYPE SEQU",
    ":TRIGger:TYPE PATTERN", ":TRIGger:TYPE WIN",     ":TRIGger:TYPE VIDeo",  ":TRIGger:TYPE BURST",
    ":TRIGger:TYPE CASCADE", ":TRIGger:TYPE BUS",
};

// Each span takes its length from its array, so a row added to an array widens the accepted
// indices without further change.
const CommandTable kImpedanceTable{kImpedances, Outside::Refuse};
const CommandTable kAcquisitionModeTable{kAcquisitionModes, Outside::ClearThenRefuse};
const CommandTable kTransferFormatTable{kTransferFormats, Outside::ClearThenRefuse};
const CommandTable kSlopeTable{kSlopes, Outside::Refuse};
const CommandTable kTriggerTypeTable{kTriggerTypes, Outside::Refuse};

}  // namespace

// Example: RouteImpedance(h, 1, 2) sends ":chan2:imp omega".
extern "C" int RouteImpedance(unsigned long instrumentHandle, int nImp, int SelectChannel) {
    return SendRow(instrumentHandle, kImpedanceTable, nImp, {SelectChannel});
}

// No argument is passed because no row has a conversion.
extern "C" int AcquisitionMode(unsigned long instrumentHandle, int AcqMode) {
    return SendRow(instrumentHandle, kAcquisitionModeTable, AcqMode);
}

extern "C" int SetWaveForm(unsigned long instrumentHandle, int formatIndex) {
    return SendRow(instrumentHandle, kTransferFormatTable, formatIndex);
}

extern "C" int SetTriggerEdgePolarity(unsigned long instrumentHandle, int polarity) {
    return SendRow(instrumentHandle, kSlopeTable, polarity);
}

extern "C" int SetTriggerType(unsigned long instrumentHandle, int triggerIndex) {
    return SendRow(instrumentHandle, kTriggerTypeTable, triggerIndex);
}
