#include "common/both_cores.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace jf {
namespace {

// Every item is worked on once, whether the list is split or not.
TEST(BothCoresTest, EveryItemOnce) {
  for (size_t n : {0, 1, 2, 7, 1000}) {
    std::vector<int> seen(n, 0);
    SplitOnBothCores(n, 2, [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) ++seen[k];
    });
    EXPECT_EQ(seen, std::vector<int>(n, 1)) << n;
  }
  std::vector<std::pair<size_t, size_t>> calls;
  SplitOnBothCores(10, 11, [&](size_t from, size_t to) { calls.emplace_back(from, to); });
  EXPECT_EQ(calls, (std::vector<std::pair<size_t, size_t>>{{0, 10}})) << "below the threshold: one call";
}

// The error of the earlier items wins, as if they had been worked on in order.
TEST(BothCoresTest, TheFirstHalfsErrorComesFirst) {
  auto fail_at = [](std::vector<size_t> bad) {
    try {
      SplitOnBothCores(100, 2, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
          for (size_t b : bad) {
            if (k == b) throw std::runtime_error("item " + std::to_string(k));
          }
        }
      });
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("none");
  };
  EXPECT_EQ(fail_at({}), "none");
  EXPECT_EQ(fail_at({80}), "item 80");
  EXPECT_EQ(fail_at({80, 10}), "item 10");
  EXPECT_EQ(fail_at({49}), "item 49");
}

}  // namespace
}  // namespace jf
