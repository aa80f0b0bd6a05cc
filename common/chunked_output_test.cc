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

TEST(ChunkedOutputTest, AnErrorOnEitherThreadIsRaisedAfterBothStop) {
  // Chunk 0 is made on the calling thread, chunk 1 on the other one.
  for (int failing : {3, 13, 47}) {
    auto format = [failing](int from, int to, BlockWriter& out) {
      for (int i = from; i < to; ++i) {
        if (i == failing) throw EInOutError("item " + std::to_string(i));
        out.Put(std::to_string(i) + ",");
      }
    };
    EXPECT_THROW(BytesWrittenBy([&](ByteSink& sink) {
                   BlockWriter out(sink, 1);
                   PutInChunks(0, 50, 10, format, out);
                 }),
                 EInOutError)
        << failing;
  }
}

}  // namespace
}  // namespace jf
