#include "platform/memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace jf {
namespace {

long MinorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The sanitizers bring a heap of their own, which the settings do not reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define JF_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define JF_SANITIZER_HEAP 1
#endif
#endif

// A block freed during the run is taken again without its pages being faulted in anew.
#if defined(__GLIBC__) && !defined(JF_SANITIZER_HEAP)
TEST(HeapTest, FreedLargeBlockIsReusedWithoutNewFaults) {
  PrepareHeapForLargeWork();
  constexpr size_t kSize = size_t{12} << 20;
  char* first = static_cast<char*>(std::malloc(kSize));
  ASSERT_NE(first, nullptr);
  std::memset(first, 1, kSize);
  // The compiler must keep the block and its writes, which it could otherwise drop as never read.
  asm volatile("" : : "r"(first) : "memory");
  EXPECT_EQ(first[kSize - 1], 1);
  std::free(first);
  const long before = MinorFaults();
  char* second = static_cast<char*>(std::malloc(kSize));
  ASSERT_NE(second, nullptr);
  std::memset(second, 2, kSize);
  const long faults = MinorFaults() - before;
  EXPECT_EQ(second[kSize - 1], 2);
  std::free(second);
  // Page by page that would be 3,072 faults.
  EXPECT_LT(faults, 64);
}

// Whether the system makes a range of pages present on request (Linux 5.14 on).
bool CanMakePagesPresent() {
#if defined(MADV_POPULATE_WRITE)
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* p = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  const bool can = madvise(p, page, MADV_POPULATE_WRITE) == 0;
  munmap(p, page);
  return can;
#else
  return false;
#endif
}

// Blocks taken after the heap was made present are written without a fault per page, whatever the heap held before.
TEST(HeapTest, BlocksTakenFromAHeapMadePresentAreWrittenWithoutFaults) {
  if (!CanMakePagesPresent()) GTEST_SKIP() << "the system cannot make pages present on request";
  PrepareHeapForLargeWork();
  constexpr size_t kSize = size_t{20} << 20;
  MakeHeapPresent(kSize + (size_t{1} << 20));
  const long before = MinorFaults();
  char* block = static_cast<char*>(std::malloc(kSize));
  ASSERT_NE(block, nullptr);
  std::memset(block, 3, kSize);
  asm volatile("" : : "r"(block) : "memory");
  const long faults = MinorFaults() - before;
  EXPECT_EQ(block[kSize - 1], 3);
  std::free(block);
  // Page by page that would be 5,120 faults.
  EXPECT_LT(faults, 64);
}
#endif

// Only the whole pages inside the range are given back (they read as zeros after); the bytes around them, in the
// pages the range only partly covers, keep their values.
TEST(MemoryTest, ReleasingGivesBackOnlyTheWholePagesInside) {
  constexpr size_t kSize = size_t{1} << 20;
  std::unique_ptr<void, FreeDeleter> block(AllocateLarge(kSize));
  unsigned char* const bytes = static_cast<unsigned char*>(block.get());
  std::memset(bytes, 0x5A, kSize);
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(bytes) + 100;
  const uintptr_t end = start + kSize / 2 + 100;
  ReleaseMemory(reinterpret_cast<void*>(start), end - start);
  const uintptr_t first_whole = (start + page - 1) / page * page;
  const uintptr_t end_whole = end / page * page;
  size_t kept = 0;
  size_t zeros = 0;
  for (size_t i = 0; i < kSize; ++i) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes + i);
    const bool released = at >= first_whole && at < end_whole;
    if (released) {
      zeros += bytes[i] == 0;
    } else {
      kept += bytes[i] == 0x5A;
    }
  }
  EXPECT_EQ(kept, kSize - (end_whole - first_whole));
  EXPECT_EQ(zeros, end_whole - first_whole);
}

// The pages of [p, p + size) that are present.
size_t PresentPages(void* p, size_t size) {
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(p) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size + page - 1) / page * page;
  std::vector<unsigned char> present((end - start) / page);
  if (::mincore(reinterpret_cast<void*>(start), end - start, present.data()) != 0) return SIZE_MAX;
  size_t n = 0;
  for (unsigned char c : present) n += c & 1;
  return n;
}

// A sparse block of megabytes takes memory only for the pages written, even where the heap holds pages made
// present and unused; every size is usable whole and freed.
TEST(MemoryTest, SparseBlocksTakeMemoryOnlyWhereWritten) {
  PrepareHeapForLargeWork();
  MakeHeapPresent(size_t{16} << 20);
  constexpr size_t kSize = (size_t{3} << 20) + 12345;
  void* block = AllocateSparse(kSize);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(PresentPages(block, kSize), 0u);
  static_cast<unsigned char*>(block)[kSize - 1] = 9;
  const size_t present = PresentPages(block, kSize);
  EXPECT_GE(present, 1u);
  // At most the large page the write fell in.
  EXPECT_LE(present, (size_t{2} << 20) / static_cast<size_t>(::sysconf(_SC_PAGESIZE)));
  FreeSparse(block, kSize);
  for (size_t size : {size_t{1}, size_t{100} << 10, size_t{2} << 20, (size_t{5} << 20) + 1}) {
    std::unique_ptr<unsigned char[], SparseDeleter> sparse(static_cast<unsigned char*>(AllocateSparse(size)),
                                                           SparseDeleter{size});
    ASSERT_NE(sparse.get(), nullptr) << size;
    std::memset(sparse.get(), 7, size);
    EXPECT_EQ(sparse[0] + sparse[size - 1], 14) << size;
  }
}

TEST(HeapTest, WrittenBlocksOfEverySizeAreUsable) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{100} << 10, size_t{5} << 20}) {
    std::unique_ptr<void, FreeDeleter> block(AllocateLargeWritten(size));
    ASSERT_NE(block.get(), nullptr) << size;
    if (size == 0) continue;
    std::memset(block.get(), 7, size);
    EXPECT_EQ(static_cast<unsigned char*>(block.get())[size - 1], 7);
  }
}

}  // namespace
}  // namespace jf
