#include "common/chunked_output.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace jf {
namespace {

// A chunk's bytes gather in a string; the block only bounds the copies made on the way.
constexpr size_t kChunkBlock = size_t{64} << 10;

// Bytes appended to a string that keeps its room from chunk to chunk: memory touched for the first time is slow.
class AppendSink : public ByteSink {
 public:
  explicit AppendSink(std::string& bytes) : bytes_(bytes) {}
  void Write(const void* buffer, size_t n) override { bytes_.append(static_cast<const char*>(buffer), n); }

 private:
  std::string& bytes_;
};

// One thread that formats the chunks it is given, one at a time, into one of two strings in turn. (A mutex and a
// condition variable rather than semaphores: the MinGW library's semaphores can miss a wake-up.)
class ChunkWorker {
 public:
  // Makes the chunk from the given item on into the string, and returns how many of its bytes the chunk takes.
  using Make = std::function<size_t(std::string*, int)>;
  explicit ChunkWorker(Make make) : make_(std::move(make)), thread_([this] { Run(); }) {}
  // Waits for a chunk still being made, then ends the thread.
  ~ChunkWorker() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !busy_; });
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void Start(int from) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      from_ = from;
      busy_ = true;
    }
    changed_.notify_all();
  }
  // The bytes of the chunk last started, once made; raises what making them raised.
  std::string_view Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (error_) std::rethrow_exception(error_);
    const std::string_view bytes(bytes_[turn_].data(), used_);
    turn_ ^= 1;
    return bytes;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || stop_; });
      if (stop_) return;
      std::string* bytes = &bytes_[turn_];
      const int from = from_;
      std::exception_ptr error;
      size_t used = 0;
      lock.unlock();
      try {
        used = make_(bytes, from);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      error_ = error;
      used_ = used;
      busy_ = false;
      changed_.notify_all();
    }
  }

  Make make_;
  std::string bytes_[2];
  size_t used_ = 0;  // of the chunk last made
  int turn_ = 0;
  int from_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;  // last: it starts once everything it uses is in place
};

}  // namespace

void PutChunksMadeInto(int begin, int end, int chunk,
                       const std::function<size_t(int from, int to, std::string& bytes)>& format, BlockWriter& out) {
  if (chunk < 1) chunk = 1;
  auto make = [&format, end, chunk](std::string* bytes, int from) {
    return format(from, std::min(from + chunk, end), *bytes);
  };
  std::string mine;
  if (end - begin <= chunk) {
    const size_t used = make(&mine, begin);
    out.PutThrough(std::string_view(mine.data(), used));
    return;
  }
  // The other thread takes every second chunk and is given its next one before this thread writes the last, so
  // it is seldom idle.
  ChunkWorker worker(make);
  worker.Start(begin + chunk);
  for (int from = begin; from < end; from += 2 * chunk) {
    const size_t used = make(&mine, from);
    out.PutThrough(std::string_view(mine.data(), used));
    if (from + chunk >= end) break;
    const std::string_view theirs = worker.Finish();
    if (from + 3 * chunk < end) worker.Start(from + 3 * chunk);
    out.PutThrough(theirs);
  }
}

void PutInChunks(int begin, int end, int chunk, const std::function<void(int from, int to, BlockWriter& out)>& format,
                 BlockWriter& out) {
  if (end - begin <= std::max(chunk, 1)) {
    format(begin, end, out);
    return;
  }
  PutChunksMadeInto(begin, end, chunk, [&format](int from, int to, std::string& bytes) {
    bytes.clear();
    AppendSink sink(bytes);
    BlockWriter chunk_out(sink, kChunkBlock);
    format(from, to, chunk_out);
    chunk_out.Flush();
    return bytes.size();
  }, out);
}

}  // namespace jf
