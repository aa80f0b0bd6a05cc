/*
 * Tests the conversions between Windows-1252 and UTF-8. It covers a round trip over all 256 bytes,
 * a few fixed byte mappings, a leading byte order mark, and the exact EFormatError messages for
 * text that cannot be converted.
 */
#include "common/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "testing/test_util.h"

namespace jf {
namespace {

// Every byte goes to one character and back; the undefined five become the control characters of their number.
TEST(Utf8Text, EveryWindows1252ByteComesBack) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string utf8 = Windows1252ToUtf8(every);
  // The empty second argument is the message prefix; it only matters when a refusal is thrown. Hex
  // is compared so that a failure prints readable bytes instead of raw control characters.
  EXPECT_EQ(testing::ToHex(Utf8ToWindows1252(utf8, "")), testing::ToHex(every));
  EXPECT_EQ(testing::ToHex(Windows1252ToUtf8("\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xCF\xFF")),
            testing::ToHex("\xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC5\xB8\xC2\xA0\xC3\x8F\xC3\xBF"));
  // The byte order mark is skipped rather than refused, and the three-byte sequence after "a"
  // becomes a single Windows-1252 byte.
  EXPECT_EQ(Utf8ToWindows1252(std::string(kUtf8ByteOrderMark) + "a\xE2\x80\x9C", ""), "a\x93");
}

TEST(Utf8Text, RefusalsSayWhereAndWhat) {
  struct Case {
    std::string utf8;
    std::string message;
  };
  // The messages name the line, counted from newlines, and either the character with its code
  // point or the bytes of the bad sequence. U+0080 is reported without the character in quotes,
  // and "\xC0\xAF" reports only its lead byte.
  const Case cases[] = {
      {"ok\n\xC5\x82", "F, line 2: the character \"\xC5\x82\" (U+0142) has no place in Windows-1252"},
      {"\xF0\x9F\x98\x80", "F, line 1: the character \"\xF0\x9F\x98\x80\" (U+1F600) has no place in Windows-1252"},
      {"\xC2\x80", "F, line 1: the character (U+0080) has no place in Windows-1252"},
      {"\xC3", "F, line 1: the byte 0xC3 is not UTF-8"},
      {"\xC3(", "F, line 1: the bytes 0xC3 0x28 are not UTF-8"},
      {"\x80", "F, line 1: the byte 0x80 is not UTF-8"},
      {"\xC0\xAF", "F, line 1: the byte 0xC0 is not UTF-8"},                 // overlong
      {"\xE0\x80\xAF", "F, line 1: the bytes 0xE0 0x80 0xAF are not UTF-8"},  // overlong
      {"\xED\xA0\x80", "F, line 1: the bytes 0xED 0xA0 0x80 are not UTF-8"},  // a surrogate
      {"\xF4\x90\x80\x80", "F, line 1: the bytes 0xF4 0x90 0x80 0x80 are not UTF-8"},
  };
  for (const Case& c : cases) {
    try {
      // "F, " is put in front of each message, as the expected texts show.
      Utf8ToWindows1252(c.utf8, "F, ");
      // ADD_FAILURE records the failure but lets the loop go on, so every case is checked in one
      // run.
      ADD_FAILURE() << "not refused: " << testing::ToHex(c.utf8);
    } catch (const EFormatError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace jf
