#include "common/chunked_output.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"

namespace jf {
namespace {

// Item i's bytes: its number and a run of letters whose length varies, so chunks differ in size.
void PutItems(int from, int to, BlockWriter& out) {
  for (int i = from; i < to; ++i) {
    out.Put(std::to_string(i));
    out.PutRepeated(static_cast<char>('a' + i % 26), static_cast<size_t>(i % 37) * 100);
    out.Put('\n');
  }
}

std::string InChunks(int begin, int end, int chunk) {
  return BytesWrittenBy([&](ByteSink& sink) {
    BlockWriter out(sink);
    out.Put("head\n");
    PutInChunks(begin, end, chunk, PutItems, out);
    out.Put("tail\n");
    out.Flush();
  });
}

TEST(ChunkedOutputTest, BytesAreThoseOfOnePassInOrder) {
  const std::string one_pass = BytesWrittenBy([](ByteSink& sink) {
    BlockWriter out(sink);
    out.Put("head\n");
    PutItems(1, 1001, out);
    out.Put("tail\n");
    out.Flush();
  });
  // One chunk, an odd and an even number of chunks, a short last chunk, chunks of one item.
  for (int chunk : {1000, 1001, 100, 200, 300, 7, 1}) {
    EXPECT_EQ(InChunks(1, 1001, chunk), one_pass) << chunk;
  }
  EXPECT_EQ(InChunks(5, 5, 10), "head\ntail\n");
}

// Chunks made straight into memory that an earlier chunk left behind, longer than they need: only the bytes counted
// reach the output, in item order.
TEST(ChunkedOutputTest, ChunksMadeIntoMemoryUsedAgain) {
  const std::string one_pass = BytesWrittenBy([](ByteSink& sink) {
    BlockWriter out(sink);
    PutItems(1, 1001, out);
    out.Flush();
  });
  auto format = [](int from, int to, std::string& bytes) {
    const std::string made = BytesWrittenBy([&](ByteSink& sink) {
      BlockWriter items(sink);
      PutItems(from, to, items);
      items.Flush();
    });
    // Whatever an earlier chunk left stays past the count, and more is added there.
    if (bytes.size() < made.size()) bytes.resize(made.size());
    bytes.replace(0, made.size(), made);
    bytes += "left over";
    return made.size();
  };
  for (int chunk : {1000, 1001, 100, 300, 7, 1}) {
    const std::string chunked = BytesWrittenBy([&](ByteSink& sink) {
      BlockWriter out(sink);
      PutChunksMadeInto(1, 1001, chunk, format, out);
      out.Flush();
    });
    EXPECT_EQ(chunked, one_pass) << chunk;
  }
}

// Bytes kept as they are written; the write numbered fail_at (from 1) raises instead.
class RecordingSink : public ByteSink {
 public:
  explicit RecordingSink(int fail_at = 0) : fail_at_(fail_at) {}
  void Write(const void* buffer, size_t n) override {
    if (++writes_ == fail_at_) throw EInOutError("write " + std::to_string(writes_));
    bytes.append(static_cast<const char*>(buffer), n);
  }
  std::string bytes;

 private:
  int fail_at_;
  int writes_ = 0;
};

// Items [from, to) as "i," each.
std::string ItemList(int from, int to) {
  std::string list;
  for (int i = from; i < to; ++i) list += std::to_string(i) + ",";
  return list;
}

// What making a chunk raises, on either thread, is raised once the chunks before it are written, and nothing after
// it is; a sink that fails stops the output the same way, whichever thread wrote to it.
TEST(ChunkedOutputTest, AnErrorIsRaisedAfterTheChunksBeforeItAndStopsTheRest) {
  for (int failing : {3, 13, 47}) {
    auto format = [failing](int from, int to, BlockWriter& out) {
      for (int i = from; i < to; ++i) {
        if (i == failing) throw EInOutError("item " + std::to_string(i));
        out.Put(std::to_string(i) + ",");
      }
    };
    RecordingSink sink;
    BlockWriter out(sink, 1);  // each chunk goes to the sink as one write
    EXPECT_THROW(PutInChunks(0, 50, 10, format, out), EInOutError) << failing;
    EXPECT_EQ(sink.bytes, ItemList(0, failing / 10 * 10)) << failing;
  }
  for (int fail_at : {1, 2, 3, 5}) {
    auto format = [](int from, int to, BlockWriter& out) { out.Put(ItemList(from, to)); };
    RecordingSink sink(fail_at);
    BlockWriter out(sink, 1);
    EXPECT_THROW(PutInChunks(0, 50, 10, format, out), EInOutError) << fail_at;
    EXPECT_EQ(sink.bytes, ItemList(0, (fail_at - 1) * 10)) << fail_at;
  }
}

}  // namespace
}  // namespace jf
