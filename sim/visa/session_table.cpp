/*
 * Keeps open sessions in one fixed array of 64 slots behind a single mutex, where a slot whose id
 * is 0 is free. Each public call holds the lock for its whole body. Instrument sessions are handed
 * out as shared pointers, so a caller's copy outlives a close made meanwhile.
 */
#include "session_table.hpp"

#include <array>
#include <mutex>
#include <vector>

namespace visa_sim {
namespace {

struct Entry {
    ViSession id = 0;
    ViSession rm = 0;  // 0 for a resource manager itself
    InstrumentPtr instrument;
};

constexpr std::size_t kMaxSessions = 64;

struct Table {
    std::mutex lock;
    std::array<Entry, kMaxSessions> entries;
    ViSession lastId = 0;
};

Table &SessionTable() {
    static Table t;
    return t;
}

// Ids start at an odd-looking base and are not reused soon, so that a stale or invented handle
// is recognised as unknown. Caller holds the lock.
ViSession NextId(Table &t) {
    for (;;) {
        // The first id is 0x1001, each later one is the last plus one, and any value below 0x1000
        // restarts at 0x1001. Ids still held by a slot are skipped.
        t.lastId = t.lastId < 0x1000u ? 0x1001u : t.lastId + 1;
        bool used = false;
        for (const Entry &e : t.entries) {
            used = used || e.id == t.lastId;
        }
        if (!used) {
            return t.lastId;
        }
    }
}

Entry *Find(Table &t, ViSession id) {
    // Free slots carry id 0, so id 0 must never match one.
    if (id == 0) {
        return nullptr;
    }
    for (Entry &e : t.entries) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

ViStatus Add(ViSession rm, InstrumentPtr session, ViSession &id) {
    Table &t = SessionTable();
    std::lock_guard<std::mutex> guard(t.lock);
    for (Entry &e : t.entries) {
        if (e.id == 0) {
            e = Entry{NextId(t), rm, std::move(session)};
            id = e.id;
            return VI_SUCCESS;
        }
    }
    // With every slot taken, the session passed in is released when Add returns.
    return VI_ERROR_SYSTEM_ERROR;
}

}  // namespace

ViStatus AddResourceManager(ViSession &id) { return Add(0, nullptr, id); }

ViStatus AddInstrument(ViSession rm, InstrumentPtr session, ViSession &id) { return Add(rm, std::move(session), id); }

bool IsResourceManager(ViSession id) {
    Table &t = SessionTable();
    std::lock_guard<std::mutex> guard(t.lock);
    const Entry *e = Find(t, id);
    return e != nullptr && e->rm == 0;
}

InstrumentPtr FindInstrument(ViSession id) {
    Table &t = SessionTable();
    std::lock_guard<std::mutex> guard(t.lock);
    const Entry *e = Find(t, id);
    return e != nullptr ? e->instrument : nullptr;
}

ViStatus CloseSession(ViSession id) {
    // Because it is declared before the guard, the vector is destroyed after the guard unlocks.
    std::vector<InstrumentPtr> closing;  // released after the lock, which closes their sockets
    Table &t = SessionTable();
    std::lock_guard<std::mutex> guard(t.lock);
    Entry *e = Find(t, id);
    if (e == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    // Closing a resource manager also frees every slot whose rm is its id. Closing an instrument
    // frees only its own slot.
    if (e->rm == 0) {
        for (Entry &child : t.entries) {
            if (child.id != 0 && child.rm == id) {
                closing.push_back(std::move(child.instrument));
                child = Entry{};
            }
        }
    }
    closing.push_back(std::move(e->instrument));
    *e = Entry{};
    return VI_SUCCESS;
}

}  // namespace visa_sim
