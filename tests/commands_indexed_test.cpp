// Every row of every command table, and what each indexed setter does outside its table.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "Varnelo.h"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;

namespace {

// One indexed setter under test: index i must send rows[i], and `outside` is the exact traffic
// logged when the index is out of range. That traffic differs per setter: AcquisitionMode and
// SetWaveForm still log a "clear", while the others log nothing.
struct Table {
    const char *name;
    std::function<int(unsigned long, int)> set;
    std::vector<std::string> rows;
    Lines outside;  // the traffic for an index outside the table
};

// A row's position in the list is the index that selects it. RouteImpedance is wrapped so that its
// third argument is fixed at 3, which is why its rows name chan3.
const Table kTables[] = {
    {"RouteImpedance",
     [](unsigned long h, int i) { return RouteImpedance(h, i, 3); },
     {":chan3:imp fifty", ":chan3:imp omega"},
     {}},
    {"AcquisitionMode", AcquisitionMode, {":acq norm", ":acq aver", ":acq peak", ":acq hres", ":acq env"}, {"clear"}},
    {"SetWaveForm",
     SetWaveForm,
     {":WAVeform:FORMat BYTE", ":WAVeform:FORMat WORD", ":WAVeform:FORMat ASCii"},
     {"clear"}},
    {"SetTriggerEdgePolarity",
     SetTriggerEdgePolarity,
     {":TRIGger:EDGE:SLOPe RISing", ":TRIGger:EDGE:SLOPe FALLing"},
     {}},
    {"SetTriggerType",
     SetTriggerType,
     {":TRIGger:TYPE EDGE", ":TRIGger:TYPE PULSE", ":TRIGger:TYPE GLITCH", ":TRIGger:TYPE TIMEOUT",
      ":TRIGger:TYPE RUNT", ":TRIGger:TYPE SETHOLD", ":TRIGger:TYPE SLOPE", ":TRIGger:TYPE SEQU",
      ":TRIGger:TYPE PATTERN", ":TRIGger:TYPE WIN", ":TRIGger:TYPE VIDeo", ":TRIGger:TYPE BURST",
      ":TRIGger:TYPE CASCADE", ":TRIGger:TYPE BUS"},
     {}},
};

using CommandsIndexed = SessionTest;

}  // namespace

// Each valid index must return VI_SUCCESS and log exactly a "clear" and then one write. The
// expected write ends in a backslash and an n, the form in which Traffic shows the line feed that
// ends the line.
TEST_F(CommandsIndexed, EveryRowSendsItsLine) {
    for (const Table &t : kTables) {
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            // Each index starts from an empty log, so Traffic holds only the lines from this one
            // call.
            fake.ClearLog();
            EXPECT_EQ(t.set(handle, static_cast<int>(i)), VI_SUCCESS) << t.name << " " << i;
            EXPECT_EQ(Traffic(), (Lines{"clear", "write " + t.rows[i] + "\\n"})) << t.name << " " << i;
        }
    }
}

TEST_F(CommandsIndexed, IndexOutsideTheTable) {
    for (const Table &t : kTables) {
        // The indexes are -1, one past the last row (5 for AcquisitionMode), and both ends of int,
        // so both bounds are tested at their extremes.
        for (int index : {-1, static_cast<int>(t.rows.size()), INT_MIN, INT_MAX}) {
            fake.ClearLog();
            EXPECT_EQ(t.set(handle, index), -1) << t.name << " " << index;
            EXPECT_EQ(Traffic(), t.outside) << t.name << " " << index;
        }
    }
    // The message is checked once, after every refusal in every table, so none of them may set it.
    EXPECT_EQ(Message(), "") << "an index outside a table leaves no message";
}

// Handle 0 combined with a bad index must produce the closed-handle message and no traffic, which
// shows the handle is rejected before the index is looked at.
TEST_F(CommandsIndexed, ZeroHandleComesBeforeTheIndex) {
    for (const Table &t : kTables) {
        // The message is reset for each table so that a stale message from an earlier table cannot
        // satisfy the check.
        ResetMessage();
        fake.ClearLog();
        EXPECT_EQ(t.set(0, -1), -1) << t.name;
        EXPECT_EQ(Traffic(), Lines{}) << t.name;
        EXPECT_EQ(Message(), kClosedMessage) << t.name;
    }
}
