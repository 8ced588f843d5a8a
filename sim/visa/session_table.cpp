#include "session_table.hpp"

#include <array>
#include <mutex>
#include <vector>

namespace visa_sim {
namespace {

struct Entry {
  ViSession id = 0;
  ViSession rm = 0; // 0 for a resource manager itself
  InstrumentPtr instrument;
};

constexpr std::size_t kMaxSessions = 64;

struct Table {
  std::mutex lock;
  std::array<Entry, kMaxSessions> entries;
  ViSession lastId = 0;
};

Table &table() {
  static Table t;
  return t;
}

// Ids start at an odd-looking base and are not reused soon, so that a stale or invented handle
// is recognised as unknown. Caller holds the lock.
ViSession nextId(Table &t) {
  for (;;) {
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

Entry *find(Table &t, ViSession id) {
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

ViStatus add(ViSession rm, InstrumentPtr session, ViSession &id) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (Entry &e : t.entries) {
    if (e.id == 0) {
      e = Entry{nextId(t), rm, std::move(session)};
      id = e.id;
      return VI_SUCCESS;
    }
  }
  return VI_ERROR_SYSTEM_ERROR;
}

} // namespace

ViStatus addResourceManager(ViSession &id) { return add(0, nullptr, id); }

ViStatus addInstrument(ViSession rm, InstrumentPtr session, ViSession &id) { return add(rm, std::move(session), id); }

bool isResourceManager(ViSession id) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const Entry *e = find(t, id);
  return e != nullptr && e->rm == 0;
}

InstrumentPtr findInstrument(ViSession id) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  const Entry *e = find(t, id);
  return e != nullptr ? e->instrument : nullptr;
}

ViStatus closeSession(ViSession id) {
  std::vector<InstrumentPtr> closing; // released after the lock, which closes their sockets
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  Entry *e = find(t, id);
  if (e == nullptr) {
    return VI_ERROR_INV_OBJECT;
  }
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

} // namespace visa_sim
