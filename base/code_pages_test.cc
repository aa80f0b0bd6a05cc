#include "base/code_pages.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace jf {
namespace {

constexpr auto k850 = ConsoleCharset::kCodePage850;
constexpr auto kUtf8 = ConsoleCharset::kUtf8;

TEST(DatabaseTextToConsole, CodePage850) {
  struct Case {
    std::string in;
    bool substitute;
    std::string out;
  } cases[] = {
      {"Plain text 123", false, "Plain text 123"},
      {"caf\xE9 \xC4\xD6\xDC \xDF", false, "caf\x82 \x8E\x99\x9A \xE1"},  // é Ä Ö Ü ß
      {"\xA4\xA9\xFF\xA0", false, "\xCF\xB8\x98\xFF"},                    // ¤ © ÿ no-break space
      {"\x83", false, "\x9F"},                                             // ƒ exists in both
      {"\x93quoted\x94 \x96 \x85", false, "\"quoted\" - ."},               // nearest plain characters
      {"\x80 \x81 \x8D", false, "? ? ?"},                                  // euro; bytes without a character
      {"a\nb\rc\td\x01", false, "a\nb\rc\td\x01"},
      {"a\nb\r\n", true, "a\xCF" "b\r\xCF"},
      {std::string("nul\0in", 6), true, std::string("nul\0in", 6)},
  };
  for (const Case& c : cases) EXPECT_EQ(DatabaseTextToConsole(c.in, c.substitute, k850), c.out) << c.in;
}

TEST(DatabaseTextToConsole, Utf8) {
  struct Case {
    std::string in;
    bool substitute;
    std::string out;
  } cases[] = {
      {"Plain text 123", false, "Plain text 123"},
      {"caf\xE9 \xC4\xD6\xDC \xDF", false, "café ÄÖÜ ß"},
      {"\x80 \x83 \x93x\x94 \x99 \x9F", false, "€ ƒ “x” ™ Ÿ"},
      {"\x81\x8D\x8F\x90\x9D", false, "?????"},
      {"\xA4\xFF", false, "¤ÿ"},
      {"a\nb\rc\t", false, "a\nb\rc\t"},
      {"a\nb\r\n", true, "a¤b\r¤"},
  };
  for (const Case& c : cases) EXPECT_EQ(DatabaseTextToConsole(c.in, c.substitute, kUtf8), c.out) << c.in;
}

// One character per byte in both character sets, so table columns stay aligned.
TEST(DatabaseTextToConsole, OneCharacterPerByte) {
  for (int b = 0; b < 256; ++b) {
    std::string in(1, static_cast<char>(b));
    EXPECT_EQ(DatabaseTextToConsole(in, true, k850).size(), 1u) << b;
    std::string utf8 = DatabaseTextToConsole(in, true, kUtf8);
    int characters = 0;
    for (char c : utf8) characters += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_EQ(characters, 1) << b;
  }
}

// A text converts byte by byte: whole, it gives what its bytes give one at a time, across runs of plain bytes.
TEST(DatabaseTextToConsole, WholeTextIsItsBytesInTurn) {
  std::string text = "plain start ";
  for (int b = 255; b >= 0; --b) text += std::string(b % 7 == 0 ? 3 : 1, static_cast<char>(b));
  text += "plain end";
  for (ConsoleCharset charset : {k850, kUtf8}) {
    for (bool substitute : {false, true}) {
      std::string bytewise;
      for (char c : text) bytewise += DatabaseTextToConsole(std::string(1, c), substitute, charset);
      EXPECT_EQ(DatabaseTextToConsole(text, substitute, charset), bytewise) << substitute;
    }
  }
}

// Every byte in both character sets, with and without the line-feed substitute, against the code tables: the
// Windows-1252 bytes 0x80..0xFF as code page 850 shows them (its own byte, else the nearest plain character, else
// "?") and as UTF-8. Bytes below 0x80 show as themselves but a substituted line feed.
TEST(DatabaseTextToConsole, EveryByte) {
  const std::string cp850_high =
      "\x3F\x3F\x2C\x9F\x22\x2E\x2B\x2B\x5E\x25\x53\x3C\x4F\x3F\x5A\x3F"   // 80
      "\x3F\x27\x27\x22\x22\x2A\x2D\x2D\x7E\x54\x73\x3E\x6F\x3F\x7A\x59"   // 90
      "\xFF\xAD\xBD\x9C\xCF\xBE\xDD\xF5\xF9\xB8\xA6\xAE\xAA\xF0\xA9\xEE"   // A0
      "\xF8\xF1\xFD\xFC\xEF\xE6\xF4\xFA\xF7\xFB\xA7\xAF\xAC\xAB\xF3\xA8"   // B0
      "\xB7\xB5\xB6\xC7\x8E\x8F\x92\x80\xD4\x90\xD2\xD3\xDE\xD6\xD7\xD8"   // C0
      "\xD1\xA5\xE3\xE0\xE2\xE5\x99\x9E\x9D\xEB\xE9\xEA\x9A\xED\xE8\xE1"   // D0
      "\x85\xA0\x83\xC6\x84\x86\x91\x87\x8A\x82\x88\x89\x8D\xA1\x8C\x8B"   // E0
      "\xD0\xA4\x95\xA2\x93\xE4\x94\xF6\x9B\x97\xA3\x96\x81\xEC\xE7\x98";  // F0
  const std::string utf8_high =
      "€?‚ƒ„…†‡ˆ‰Š‹Œ?Ž?"                  // 80
      "?‘’“”•–—˜™š›œ?žŸ"                  // 90
      "\xC2\xA0¡¢£¤¥¦§¨©ª«¬\xC2\xAD®¯"    // A0 (no-break space, soft hyphen)
      "°±²³´µ¶·¸¹º»¼½¾¿"                  // B0
      "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ"                  // C0
      "ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"                  // D0
      "àáâãäåæçèéêëìíîï"                  // E0
      "ðñòóôõö÷øùúûüýþÿ";                 // F0
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string low = all.substr(0, 0x80);
  std::string low_substituted = low;
  low_substituted[0x0A] = '\xCF';
  const struct Case {
    ConsoleCharset charset;
    bool substitute;
    std::string out;
  } cases[] = {
      {k850, false, low + cp850_high},
      {k850, true, low_substituted + cp850_high},
      {kUtf8, false, low + utf8_high},
      {kUtf8, true, low.substr(0, 0x0A) + "¤" + low.substr(0x0B) + utf8_high},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DatabaseTextToConsole(all, c.substitute, c.charset), c.out) << c.substitute;
    std::string appended = "before ";
    AppendDatabaseTextToConsole(appended, all, c.substitute, c.charset);
    EXPECT_EQ(appended, "before " + c.out);
  }
}

// Written into exactly the room it asks for, the text as its bytes give it one at a time: texts of every length up
// to 40 bytes, of plain letters, line feeds, one-byte and three-byte characters mixed at random (so that words of
// eight hold none, some or many bytes that do not show as themselves, and the last bytes differ too).
TEST(ConsoleTextWriter, WholeTextInItsRoom) {
  const char alphabet[] = {'a', 'a', 'a', 'a', 'a', '\n', '\x80', '\xE9'};
  std::mt19937 random(26);
  for (size_t n = 0; n <= 40; ++n) {
    for (int round = 0; round < 50; ++round) {
      std::string text;
      for (size_t k = 0; k < n; ++k) text += alphabet[random() % (round < 10 ? 6 : sizeof alphabet)];
      for (ConsoleCharset charset : {k850, kUtf8}) {
        for (bool substitute : {false, true}) {
          std::string bytewise;
          for (char c : text) bytewise += DatabaseTextToConsole(std::string(1, c), substitute, charset);
          std::vector<char> room(ConsoleTextWriter::Room(text.size()));
          char* end = ConsoleTextWriter(substitute, charset).Write(room.data(), text);
          ASSERT_EQ(std::string(room.data(), end), bytewise) << n << " " << substitute;
        }
      }
    }
  }
}

// Texts printed without the code page 850 conversion: converted for a UTF-8 console, unchanged on a code page 850
// console.
TEST(DatabaseTextToUtf8Console, ConvertsOnlyForUtf8) {
  const std::string text = "Caf\xE9 \x80\x81 a\nb";
  EXPECT_EQ(DatabaseTextToUtf8Console(text, k850), text);
  EXPECT_EQ(DatabaseTextToUtf8Console(text, kUtf8), "Café €? a\nb");
  // With line feeds substituted the text keeps its bytes on code page 850 but stays on one line.
  EXPECT_EQ(DatabaseTextToUtf8Console(text, k850, true), "Caf\xE9 \x80\x81 a\xCF" "b");
  EXPECT_EQ(DatabaseTextToUtf8Console(text, kUtf8, true), "Café €? a¤b");
}

TEST(DumpCharToConsole, Cases) {
  struct Case {
    uint8_t byte;
    std::string cp850;
    std::string utf8;
  } cases[] = {
      {0x00, ".", "."},    {0x0A, ".", "."},        {0x1F, ".", "."},          {0x20, " ", " "},
      {'A', "A", "A"},     {0x7F, "\x7F", "\x7F"},  {0x80, "\x80", "€"},       {0x81, "\x81", "."},
      {0x9D, "\x9D", "."}, {0xA0, "\xA0", "\u00A0"}, {0xE9, "\xE9", "é"},      {0xFF, "\xFF", "ÿ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DumpCharToConsole(c.byte, k850), c.cp850) << int(c.byte);
    EXPECT_EQ(DumpCharToConsole(c.byte, kUtf8), c.utf8) << int(c.byte);
  }
}

TEST(Utf8Of, Widths) {
  EXPECT_EQ(Utf8Of('a'), "a");
  EXPECT_EQ(Utf8Of(0xE9), "\xC3\xA9");
  EXPECT_EQ(Utf8Of(0x20AC), "\xE2\x82\xAC");
}

TEST(CodePage850Text, ConsoleConversions) {
  const std::string cp850 = "Z\x81rich \x11\x10";  // Zürich and the scroll markers
  EXPECT_EQ(Cp850ToConsole(cp850, k850), cp850);
  EXPECT_EQ(Cp850ToConsole(cp850, kUtf8), "Z\xC3\xBCrich \xE2\x97\x84\xE2\x96\xBA");
  EXPECT_EQ(Cp850ToConsole("\x18" "C", kUtf8), "\xE2\x86\x91" "C");  // Esc's echo: ↑C
  EXPECT_EQ(ConsoleToCp850("Z\xC3\xBCrich\xE2\x82\xAC", kUtf8), "Z\x81rich");  // € dropped
  EXPECT_EQ(ConsoleToCp850("Z\x81rich", k850), "Z\x81rich");
  EXPECT_EQ(ConsoleToWindows1252("Z\xC3\xBCrich\xE2\x96\xBA", kUtf8), "Z\xFCrich_");
  EXPECT_EQ(ConsoleToWindows1252("Z\x81rich", k850), "Z\xFCrich");
}

}  // namespace
}  // namespace jf
