// Asking the processor to bring bytes into its cache before they are read, for loops that jump through a large
// file in steps its own prefetching does not follow. Only a hint: it never faults, whatever the address.
#pragma once

#include <cstddef>

namespace jf {

inline constexpr size_t kCacheLine = 64;

// Starts fetching the cache lines that hold [p, p + n).
inline void FetchAhead(const char* p, size_t n) {
#if defined(__GNUC__) || defined(__clang__)
  for (size_t k = 0; k < n; k += kCacheLine) __builtin_prefetch(p + k);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace jf
