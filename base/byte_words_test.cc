#include "base/byte_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace jf {
namespace {

// Each test on a word must agree with looking at its eight bytes one by one, for words made of the bytes the
// tricks could confuse (0x00, 0x01, 0x7F, 0x80, 0xFF, the byte looked for and its neighbours) and for random ones.
TEST(ByteWords, AgreeWithTheBytesOneByOne) {
  const uint8_t tricky[] = {0x00, 0x01, 0x09, 0x0A, 0x0B, 0x2C, 0x2D, 0x2E, 0x7F, 0x80, 0x81, 0x8A, 0xFE, 0xFF};
  std::mt19937_64 random(5);
  for (int n = 0; n < 200000; ++n) {
    char bytes[8];
    for (char& b : bytes) {
      b = static_cast<char>(n % 2 == 0 ? tricky[random() % sizeof tricky] : static_cast<uint8_t>(random()));
    }
    const uint64_t word = LoadWord(bytes);
    int zeros = 0;
    bool high = false;
    bool line_feed = false;
    bool hyphen = false;
    for (size_t k = 0; k < sizeof bytes; ++k) {
      const uint8_t u = static_cast<uint8_t>(bytes[k]);
      zeros += u == 0 ? 1 : 0;
      high = high || u >= 0x80;
      line_feed = line_feed || u == 0x0A;
      hyphen = hyphen || u == '-';
    }
    ASSERT_EQ(ZeroBytesInWord(word), zeros);
    ASSERT_EQ(WordHoldsHighByte(word), high);
    ASSERT_EQ(WordHoldsByte(word, 0x0A), line_feed);
    ASSERT_EQ(WordHoldsByte(word, '-'), hyphen);
    // Marks: the top bit of exactly the line feeds, in memory order.
    const uint64_t marks = ByteMarks(word, 0x0A);
    uint8_t marked[8];
    std::memcpy(marked, &marks, sizeof marked);
    for (size_t k = 0; k < sizeof bytes; ++k) ASSERT_EQ(marked[k], bytes[k] == 0x0A ? 0x80 : 0) << k;
  }
}

// Every length a short copy takes apart (none, under a word, one to two words, up to four, and longer) copies
// exactly its bytes, from anywhere, and writes nothing around them.
TEST(ByteWords, ShortCopiesWriteExactlyTheirBytes) {
  char from[80];
  for (size_t i = 0; i < sizeof from; ++i) from[i] = static_cast<char>('A' + i % 50);
  for (size_t n = 0; n <= 70; ++n) {
    for (size_t offset : {0, 3}) {
      char to[90];
      std::memset(to, '.', sizeof to);
      char* const end = CopyShortBytes(to + 5, from + offset, n);
      ASSERT_EQ(end, to + 5 + n);
      ASSERT_EQ(std::string(to, 5), ".....") << n;
      ASSERT_EQ(std::string(to + 5, n), std::string(from + offset, n)) << n;
      ASSERT_EQ(std::string(to + 5 + n, sizeof to - 5 - n), std::string(sizeof to - 5 - n, '.')) << n;
    }
  }
}

}  // namespace
}  // namespace jf
