#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <new>

namespace jf {
namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
// Below this, making the pages present costs more than the few faults it saves.
constexpr size_t kWrittenFrom = size_t{64} << 10;
constexpr uintptr_t kPage = 4096;
#if defined(__GLIBC__)
constexpr int kHeapBlocksBelow = 32 << 20;
constexpr int kHeapNeverCut = 1 << 30;
#endif

}  // namespace

void AdviseLargePages(void* data, size_t size) {
  if (size < 2 * kLargePage) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLargePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void PrepareHeapForLargeWork() {
#if defined(__GLIBC__)
  // Blocks below 32 MB come from the heap (not each from a mapping of its own), and the heap is never cut back.
  ::mallopt(M_MMAP_THRESHOLD, kHeapBlocksBelow);
  ::mallopt(M_TRIM_THRESHOLD, kHeapNeverCut);
  // A second thread takes its blocks from the same heap, not from a heap of its own that grows page by page.
  ::mallopt(M_ARENA_MAX, 1);
#endif
}

void* AllocateLarge(size_t size) {
  void* p = nullptr;
  if (size >= 2 * kLargePage) {
    const size_t rounded = (size + kLargePage - 1) & ~(kLargePage - 1);
    p = std::aligned_alloc(kLargePage, rounded);
    if (p != nullptr) AdviseLargePages(p, rounded);
  } else {
    p = std::malloc(size == 0 ? 1 : size);
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateLargeWritten(size_t size) {
  void* p = AllocateLarge(size);
#if defined(MADV_POPULATE_WRITE)
  if (size >= kWrittenFrom) {
    // Only the whole pages inside the block; a system without the call (before Linux 5.14) refuses it harmlessly.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size) & ~(kPage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
  }
#endif
  return p;
}

}  // namespace jf
