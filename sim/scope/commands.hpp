// The instrument's command set: one table of header patterns and handlers.
#pragma once

#include <memory>
#include <string_view>

#include "output.hpp"
#include "settings.hpp"

namespace scope_sim {

struct Instrument {
    Settings settings = DefaultSettings();
    BlockFaults faults;
};

// Carries out one command line (without its line feed). Returns the reply, or null for a
// command that has none, a command it does not know and a parameter it does not take.
std::unique_ptr<Output> Execute(Instrument &instrument, std::string_view line);

}  // namespace scope_sim
