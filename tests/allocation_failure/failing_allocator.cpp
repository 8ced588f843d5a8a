// Replaces the global operator new and delete with malloc and free, so that one allocation can be
// made to fail. A file of its own: inlined into a caller, the pair would look mismatched to it.
#include "allocation_failure/failing_allocator.hpp"

#include <cstdlib>
#include <new>

namespace varnelo::testing {
namespace {

bool armed = false;

bool FailHere(std::size_t size) {
    if (!armed || size < kBufferAllocation) return false;
    armed = false;
    return true;
}

void *Allocate(std::size_t size) { return FailHere(size) ? nullptr : std::malloc(size == 0 ? 1 : size); }

}  // namespace

void Arm() { armed = true; }
void Disarm() { armed = false; }
bool Fired() { return !armed; }

}  // namespace varnelo::testing

void *operator new(std::size_t size) {
    void *p = varnelo::testing::Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return varnelo::testing::Allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
