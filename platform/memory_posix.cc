#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace jf {
namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

}  // namespace

void AdviseLargePages(void* data, size_t size) {
  if (size < 2 * kLargePage) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLargePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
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

}  // namespace jf
