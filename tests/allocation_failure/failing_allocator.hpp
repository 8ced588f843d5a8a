// The global operator new of the allocation-failure tests, which can be made to fail once.
#pragma once

#include <cstddef>

namespace varnelo::testing {

// Every buffer the exports allocate holds a 16 KiB output block; what the tests allocate while
// armed (the fake instrument's records) is smaller.
inline constexpr std::size_t kBufferAllocation = 16 * 1024;

// The next allocation of at least kBufferAllocation bytes fails, by either form of operator new.
void Arm();
void Disarm();
// Whether the armed failure has happened.
bool Fired();

}  // namespace varnelo::testing
