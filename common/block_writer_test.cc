#include "common/block_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "testing/test_util.h"

namespace jf {
namespace {

// Keeps each write it is handed as one piece; fails every write once told to.
class RecordingSink : public ByteSink {
 public:
  void Write(const void* buffer, size_t n) override {
    if (fail) throw EInOutError("disk full");
    writes.emplace_back(static_cast<const char*>(buffer), n);
  }
  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
  std::vector<std::string> writes;
  bool fail = false;
};

TEST(BlockWriterTest, SmallPiecesReachTheSinkInBlocksInOrder) {
  RecordingSink sink;
  BlockWriter out(sink, 8);
  out.Put("abc");
  out.Put('d');
  EXPECT_TRUE(sink.writes.empty());
  out.PutRepeated('-', 5);  // fills the block: handed over whole
  out.PutReplacing("x\ny\n", '\n', '|');
  out.Put(std::string(20, 'z'));  // a piece larger than a block goes with what is gathered, in one write
  out.Put("");
  out.Flush();
  out.Flush();  // nothing left: no empty write
  EXPECT_EQ(sink.All(), "abcd-----x|y|" + std::string(20, 'z'));
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[0], "abcd-----");
}

// A large piece passed through reaches the sink as its own write, after what was gathered; a smaller one is
// gathered like any other.
TEST(BlockWriterTest, LargePiecesPassThroughWhole) {
  RecordingSink sink;
  BlockWriter out(sink);
  const std::string large(BlockWriter::kThroughFrom, 'L');
  out.Put("a");
  out.PutThrough(large);
  out.PutThrough("small");
  out.PutThrough(large);
  out.Flush();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"a", large, "small", large}));
}

TEST(BlockWriterTest, ReplacesEveryByteOfThePieceOnly) {
  RecordingSink sink;
  BlockWriter out(sink);
  out.Put("\n");
  out.PutReplacing("\n\nx\n", '\n', '|');
  out.PutReplacing("", '\n', '|');
  out.PutReplacing("plain", '\n', '|');
  out.Flush();
  EXPECT_EQ(sink.All(), "\n||x|plain");
}

TEST(BlockWriterTest, AFailedBlockIsNotHandedOverAgain) {
  RecordingSink sink;
  BlockWriter out(sink, 4);
  sink.fail = true;
  EXPECT_THROW(out.Put("12345"), EInOutError);
  sink.fail = false;
  out.Put("6");
  out.Flush();
  EXPECT_EQ(sink.All(), "6");
}

TEST(ReplaceFileWithTest, WritesStraightToTheFileOrLeavesItAsItWas) {
  testing::TempDir dir;
  const std::string name = dir.File("out.csv");
  testing::WriteFileBytes(name, "old");
  const std::string big((2 << 20) + 5, 'b');  // past the replacement's own buffer, so that it reaches the disk
  const auto fill = [&](ByteSink& sink) {
    BlockWriter out(sink);
    out.Put("a");
    out.Put(big);
    out.Flush();
  };

  // A write that fails after megabytes reached the temporary file: the old file stays, no temporary file.
  EXPECT_THROW(ReplaceFileWith(name,
                               [&](ByteSink& sink) {
                                 fill(sink);
                                 throw EInOutError("stopped");
                               }),
               EInOutError);
  EXPECT_EQ(testing::ReadFileBytes(name), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  ReplaceFileWith(name, fill);
  EXPECT_EQ(testing::ReadFileBytes(name), "a" + big);
  EXPECT_EQ(BytesWrittenBy(fill), "a" + big);
}

}  // namespace
}  // namespace jf
