// The small table of open sessions: resource managers and the instrument sessions opened
// through them.
#pragma once

#include <memory>

#include "instrument_session.hpp"
#include "platform/visa_types.h"

namespace visa_sim {

using InstrumentPtr = std::shared_ptr<InstrumentSession>;

// All return VI_SUCCESS or a VISA error; a full table gives VI_ERROR_SYSTEM_ERROR.
ViStatus AddResourceManager(ViSession &id);
ViStatus AddInstrument(ViSession rm, InstrumentPtr session, ViSession &id);
bool IsResourceManager(ViSession id);
// The instrument session of id, or null. The pointer keeps the session alive during an operation
// even if another thread closes it meanwhile.
InstrumentPtr FindInstrument(ViSession id);
// Closes id; a resource manager takes every session opened through it along.
ViStatus CloseSession(ViSession id);

}  // namespace visa_sim
