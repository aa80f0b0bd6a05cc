#include "common/chunked_output.h"

#include <algorithm>
#include <cstdint>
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

// The chunks of one output made and written on two threads. Each thread takes the next chunk not yet begun, makes
// it in a buffer of its own and, once the chunks before it are written, writes it itself: the bytes reach the
// file from the cache of the core that made them, and the thread that takes longer over a chunk simply takes
// fewer. (A mutex and a condition variable rather than semaphores: the MinGW library's semaphores can miss a
// wake-up.)
class ChunkTurns {
 public:
  // Makes chunk index into the string, and returns how many of its bytes the chunk takes.
  using Make = std::function<size_t(std::string*, int)>;
  ChunkTurns(int count, Make make, BlockWriter& out) : count_(count), make_(std::move(make)), out_(out) {}

  // Makes and writes every chunk in order, on this thread and one more; raises what making a chunk raised once
  // the chunks before it are written, or what out raised, once both threads have stopped.
  void Run() {
    std::thread other([this] { Work(); });
    Work();
    other.join();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Work() {
    std::string bytes;  // kept from chunk to chunk
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_ && next_ < count_) {
      const int chunk = next_++;
      lock.unlock();
      size_t used = 0;
      std::exception_ptr error;
      try {
        used = make_(&bytes, chunk);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      changed_.wait(lock, [this, chunk] { return stop_ || written_ == chunk; });
      if (stop_) return;
      if (!error) {
        lock.unlock();
        try {
          out_.PutThrough(std::string_view(bytes.data(), used));
        } catch (...) {
          error = std::current_exception();
        }
        lock.lock();
      }
      if (error) {
        error_ = error;
        stop_ = true;
      }
      ++written_;
      changed_.notify_all();
    }
  }

  const int count_;
  Make make_;
  BlockWriter& out_;
  int next_ = 0;     // the first chunk not yet begun
  int written_ = 0;  // chunks written
  bool stop_ = false;
  std::exception_ptr error_;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace

void PutChunksMadeInto(int begin, int end, int chunk,
                       const std::function<size_t(int from, int to, std::string& bytes)>& format, BlockWriter& out) {
  if (chunk < 1) chunk = 1;
  if (end - begin <= chunk) {
    std::string mine;
    const size_t used = format(begin, end, mine);
    out.PutThrough(std::string_view(mine.data(), used));
    return;
  }
  const int count = static_cast<int>((static_cast<int64_t>(end) - begin + chunk - 1) / chunk);
  ChunkTurns turns(count, [&format, begin, end, chunk](std::string* bytes, int index) {
    const int from = begin + index * chunk;
    return format(from, std::min(from + chunk, end), *bytes);
  }, out);
  turns.Run();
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
