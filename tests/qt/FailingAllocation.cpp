/*
 * Replaces the global allocation functions with malloc and free, and refuses requests of one size,
 * which a path arms and its destructor clears.
 */
#include "tests/qt/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// While not zero, an allocation of exactly this many bytes fails.
std::atomic<std::size_t> failingAllocationSize{0};

}  // namespace

void* operator new(std::size_t size) {
    if (size != 0 && size == failingAllocationSize.load(std::memory_order_relaxed)) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace kovrin::testing {

FailingPath::~FailingPath() {
    failingAllocationSize = 0;
}

void FailingPath::Arm() const {
    // The path has 6 + 3000 + 11 = 3017 bytes in UTF-8, so 3018 is armed.
    failingAllocationSize = static_cast<std::size_t>(path.toUtf8().size()) + 1;
}

bool AllocationFailuresTakeEffect() {
    constexpr std::size_t kProbe = 12345;
    failingAllocationSize = kProbe;
    bool failed = false;
    try {
        ::operator delete(::operator new(kProbe));
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // Cleared on both outcomes, before anything else allocates.
    failingAllocationSize = 0;
    return failed;
}

}  // namespace kovrin::testing
