// A file's bytes flushed to the disk on a thread of their own while the writer goes on writing, so that the flush
// before a file is put in place only waits for the bytes written since the last one.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace jf {

class BackgroundFlush {
 public:
  // flush flushes what was written so far and returns 0, or the system's error number when that failed.
  explicit BackgroundFlush(std::function<int()> flush) : flush_(std::move(flush)) {}
  // Waits for a flush in progress.
  ~BackgroundFlush() { Finish(); }
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;

  // Asks for a flush and returns at once; a request made while a flush runs is served after it. The first
  // request starts the thread. Where no thread can be started nothing is flushed early, which changes nothing
  // but the time the final flush takes.
  void Request();
  // Waits until no flush runs; later requests are ignored, and one not yet served is dropped: the caller's own
  // final flush covers its bytes. Returns the first failure's error number, 0 when none failed.
  int Finish();

 private:
  void Run();

  std::function<int()> flush_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool finishing_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace jf
