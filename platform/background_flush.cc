/*
 * Request sets requested_ under the mutex and either wakes the worker or starts it on the first
 * call. Run serves each request by calling flush_ outside the lock and keeps only the first
 * nonzero error. Finish sets finishing_, wakes and joins the worker, and returns that error.
 */
#include "platform/background_flush.h"

#include <system_error>

namespace jf {

void BackgroundFlush::Request() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finishing_) return;
    requested_ = true;
  }
  if (thread_.joinable()) {
    wake_.notify_one();
    return;
  }
  try {
    // If no thread can be started, the flag is cleared and nothing is flushed early.
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_ = false;
  }
}

int BackgroundFlush::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void BackgroundFlush::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || finishing_; });
    // finishing_ is tested first, so a request still pending when Finish runs is dropped, not
    // served.
    if (finishing_) return;
    requested_ = false;
    // Unlocked during flush_, so Request and Finish can set their flags while a flush runs.
    lock.unlock();
    const int error = flush_();
    lock.lock();
    if (error != 0 && error_ == 0) error_ = error;
  }
}

}  // namespace jf
