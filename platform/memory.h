// Advice to the system about large blocks of memory.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace jf {

// Asks for the whole large pages inside [data, data + size) to be backed by large pages, which makes filling a
// block of many megabytes take far fewer page faults. Only advice: nothing changes where the system declines.
void AdviseLargePages(void* data, size_t size);

// Readies the run's heap for the tens of megabytes a tool fills at once: blocks up to tens of megabytes come from
// one heap shared by every thread, and memory freed during the run is kept for reuse rather than given back, so
// that it is not faulted in again page by page. Called once, before the run's work; only advice: where the system
// has no such settings nothing changes.
void PrepareHeapForLargeWork();

// Makes the whole pages inside [data, data + size), memory of the run's own about to be written, present at once,
// on large pages where the range holds whole ones and the system allows, instead of one page fault each as they
// are first written. Only advice: nothing changes where the system has no such call.
void MakePresent(void* data, size_t size);

// Gives the whole pages inside [data, data + size) back to the system: memory of the run's own whose contents are
// no longer needed, in a block about to be freed, so that it does not add to the run's size meanwhile. Reading
// the pages after gives zeros. Only advice: nothing changes where the system has no such call.
void ReleaseMemory(void* data, size_t size);

// Makes the next size bytes of the heap present at once, on large pages where the system allows, because the run
// is about to fill about that much in blocks of many sizes: they are then taken without a page fault for each page
// as it is first written, which on some machines costs more than writing the page. Only advice: nothing changes
// where the system has no such heap or no such call, or before PrepareHeapForLargeWork. The memory stays the
// run's.
void MakeHeapPresent(size_t size);

// Frees memory from AllocateLarge.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Memory for size bytes, not yet touched; a block of many megabytes is aligned and advised for large pages before
// anything is written to it. Raises std::bad_alloc when there is not enough memory.
void* AllocateLarge(size_t size);

// The same, for a block the caller is about to write whole: its pages are made present in one step where the
// system can, instead of one page fault each as they are first written.
void* AllocateLargeWritten(size_t size);

// Memory for size bytes of which the caller may write only a part, such as room lent out as it is asked for: a
// block of megabytes is taken apart from the heap and advised for large pages, so that only the pages written take
// memory (a block from the heap may lie on pages the run already holds). Raises std::bad_alloc when there is not
// enough memory.
void* AllocateSparse(size_t size);
// Frees memory from AllocateSparse; size is the size it was asked for with.
void FreeSparse(void* p, size_t size);

// Frees memory from AllocateSparse, of the size it holds.
struct SparseDeleter {
  size_t size = 0;
  void operator()(void* p) const { FreeSparse(p, size); }
};

// An allocator for containers that grow to many megabytes (such as a vector of millions of small entries): their
// storage comes from AllocateLarge.
template <typename T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace jf
