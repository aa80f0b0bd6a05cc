#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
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
// Well below the size from which a block is mapped apart from the heap.
constexpr size_t kMostMadePresent = size_t{24} << 20;
// Whether the heap keeps what is freed and takes large blocks from its top, as MakeHeapPresent needs.
bool g_heap_prepared = false;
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
  g_heap_prepared = true;
#endif
}

void MakePresent(void* data, size_t size) {
#if defined(MADV_POPULATE_WRITE)
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t pages = (start + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (start + size) & ~(kPage - 1);
  const uintptr_t large_pages = (start + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t large_end = (start + size) & ~(kLargePage - 1);
  if (large_end > large_pages) {
    ::madvise(reinterpret_cast<void*>(large_pages), large_end - large_pages, MADV_HUGEPAGE);
  }
  // A system without the call (before Linux 5.14) refuses it harmlessly.
  if (end > pages) ::madvise(reinterpret_cast<void*>(pages), end - pages, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

void ReleaseMemory(void* data, size_t size) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t pages = (start + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (start + size) & ~(kPage - 1);
  if (end > pages) ::madvise(reinterpret_cast<void*>(pages), end - pages, MADV_DONTNEED);
}

void MakeHeapPresent(size_t size) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
  // A block this large comes from the top of the heap, which is kept as it is freed (see PrepareHeapForLargeWork):
  // made present and given back, it is what the next blocks are carved from.
  size = std::min(size, kMostMadePresent);
  if (!g_heap_prepared || size < kWrittenFrom) return;
  void* p = std::malloc(size);
  if (p == nullptr) return;
  MakePresent(p, size);
  std::free(p);
#else
  (void)size;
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

void* AllocateSparse(size_t size) {
  if (size < kLargePage) return AllocateLarge(size);
  // Whole large pages, on a boundary of one: a mapping of one more is cut to them.
  const size_t rounded = (size + kLargePage - 1) & ~(kLargePage - 1);
  void* mapped = ::mmap(nullptr, rounded + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const size_t after = kLargePage - (aligned - start);
  if (after > 0) ::munmap(reinterpret_cast<void*>(aligned + rounded), after);
  void* p = reinterpret_cast<void*>(aligned);
  ::madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void FreeSparse(void* p, size_t size) {
  if (p == nullptr) return;
  if (size < kLargePage) {
    std::free(p);
    return;
  }
  ::munmap(p, (size + kLargePage - 1) & ~(kLargePage - 1));
}

void* AllocateLargeWritten(size_t size) {
  void* p = AllocateLarge(size);
  if (size >= kWrittenFrom) MakePresent(p, size);
  return p;
}

}  // namespace jf
