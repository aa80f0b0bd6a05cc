#include "platform/memory.h"

#include <cstdlib>
#include <new>

namespace jf {

// Large pages on Windows need a privilege users rarely hold: the advice is left out.
void AdviseLargePages(void* /*data*/, size_t /*size*/) {}

void PrepareHeapForLargeWork() {}

void MakePresent(void* /*data*/, size_t /*size*/) {}

void ReleaseMemory(void* /*data*/, size_t /*size*/) {}

void MakeHeapPresent(size_t /*size*/) {}

void* AllocateLarge(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateLargeWritten(size_t size) { return AllocateLarge(size); }

// The system's heap takes a block of megabytes from pages of its own, committed as they are first written.
void* AllocateSparse(size_t size) { return AllocateLarge(size); }

void FreeSparse(void* p, size_t /*size*/) { std::free(p); }

}  // namespace jf
