#include "platform/background_flush.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace jf {
namespace {

// Waits, up to a few seconds, for count to reach at least n.
bool Reaches(const std::atomic<int>& count, int n) {
  for (int k = 0; k < 5000 && count.load() < n; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return count.load() >= n;
}

TEST(BackgroundFlushTest, FlushesWhenAskedAndNotAfterFinishing) {
  std::atomic<int> flushes{0};
  BackgroundFlush flush([&] {
    ++flushes;
    return 0;
  });
  EXPECT_EQ(flush.Finish(), 0) << "nothing asked, nothing started";
  EXPECT_EQ(flushes.load(), 0);

  std::atomic<int> served{0};
  BackgroundFlush asked([&] {
    ++served;
    return 0;
  });
  asked.Request();
  ASSERT_TRUE(Reaches(served, 1));
  asked.Request();
  ASSERT_TRUE(Reaches(served, 2));
  EXPECT_EQ(asked.Finish(), 0);
  asked.Request();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(served.load(), 2);
}

// The first failure is kept, whatever later flushes give: the caller's final flush may no longer see it.
TEST(BackgroundFlushTest, TheFirstFailureIsKept) {
  std::atomic<int> calls{0};
  BackgroundFlush flush([&] { return ++calls == 1 ? EIO : 0; });
  flush.Request();
  ASSERT_TRUE(Reaches(calls, 1));
  flush.Request();
  ASSERT_TRUE(Reaches(calls, 2));
  EXPECT_EQ(flush.Finish(), EIO);
  EXPECT_EQ(flush.Finish(), EIO);
}

// Finishing waits for a flush in progress; requests made meanwhile are not served after it.
TEST(BackgroundFlushTest, FinishWaitsForTheFlushInProgress) {
  std::atomic<bool> running{false};
  std::atomic<bool> done{false};
  std::atomic<int> calls{0};
  BackgroundFlush flush([&] {
    ++calls;
    running = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = true;
    return 0;
  });
  flush.Request();
  for (int k = 0; k < 5000 && !running; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  flush.Request();
  EXPECT_EQ(flush.Finish(), 0);
  EXPECT_TRUE(done.load());
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace jf
