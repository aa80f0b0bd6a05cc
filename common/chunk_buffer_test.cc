/*
 * Tests that ChunkBuffer grows and then reuses the string's memory across buffers, and checks
 * CopyReplacing and CopyDoubling on fixed cases and on texts of several lengths.
 */
#include "common/chunk_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace jf {
namespace {

TEST(ChunkBufferTest, GrowsKeepingWhatWasWrittenAndReusesTheMemoryNextTime) {
  std::string bytes;
  {
    // The expected room of 4 bytes is passed by the 103 bytes written, so Room grows the string
    // several times while keeping the earlier bytes.
    ChunkBuffer chunk(bytes, 4);
    chunk.Put("abc");
    for (int k = 0; k < 100; ++k) chunk.Put(static_cast<char>('0' + k % 10));  // past the room expected
    ASSERT_EQ(chunk.Size(), 103u);
    EXPECT_EQ(bytes.substr(0, 5), "abc01");
    EXPECT_EQ(bytes.substr(100, 3), "789");
  }
  // A second buffer on the same string starts with zero bytes used, and needing only one byte, it
  // leaves the string's size as it was.
  const size_t room = bytes.size();
  ChunkBuffer next(bytes);
  next.Put("z");
  EXPECT_EQ(next.Size(), 1u);  // what the earlier chunk left is not counted
  EXPECT_EQ(bytes.size(), room);
  EXPECT_EQ(bytes[0], 'z');
}

TEST(ChunkBufferTest, CopiesReplacingOrDoublingEveryByteOfTheTextOnly) {
  struct Case {
    std::string text, replaced, doubled;
  };
  const Case cases[] = {
      {"", "", ""},
      {"plain", "plain", "plain"},
      {"\n", "|", "\n"},
      {"\"", "\"", "\"\""},
      {"a\nb\"\n\"", "a|b\"|\"", "a\nb\"\"\n\"\""},
  };
  for (const Case& c : cases) {
    // One guard byte sits in front and there is room for every byte doubled; the leading '#' and
    // everything after end must stay untouched.
    std::string out(2 * c.text.size() + 2, '#');
    char* end = CopyReplacing(out.data() + 1, c.text, '\n', '|');
    EXPECT_EQ(std::string(out.data() + 1, end), c.replaced) << c.text;
    EXPECT_EQ(out[0], '#');
    out.assign(2 * c.text.size() + 2, '#');
    end = CopyDoubling(out.data() + 1, c.text, '"');
    EXPECT_EQ(std::string(out.data() + 1, end), c.doubled) << c.text;
    EXPECT_EQ(std::string(end, out.data() + out.size()), std::string(out.data() + out.size() - end, '#'));
  }
  // Texts of several lengths with the byte at either end and inside; bytes that differ from it in one bit stay.
  for (size_t n : {7u, 8u, 9u, 16u, 17u, 255u, 256u, 300u}) {
    std::string text(n, '\x0b');
    text.front() = text.back() = text[n / 2] = '\n';
    text[1] = '\x8a';
    std::string expected = text;
    std::replace(expected.begin(), expected.end(), '\n', '|');
    std::string out(n, '#');
    EXPECT_EQ(CopyReplacing(out.data(), text, '\n', '|'), out.data() + n);
    EXPECT_EQ(out, expected) << n;
  }
}

}  // namespace
}  // namespace jf
