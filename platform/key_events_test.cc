// The decoding of terminal bytes into PC key events.
#include "platform/key_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jf {
namespace {

// Decodes all of bytes (as if typed at once) into events, up to the Esc that the end of the input reads as.
std::vector<KeyEvent> Decode(const std::string& bytes, ConsoleCharset charset = ConsoleCharset::kCodePage850) {
  size_t next = 0;
  KeyEventDecoder decoder(
      [&](int) { return next < bytes.size() ? static_cast<unsigned char>(bytes[next++]) : -1; }, charset);
  std::vector<KeyEvent> events;
  for (int guard = 0; guard < 100; ++guard) {
    std::optional<KeyEvent> event = decoder.Read();
    if (decoder.AtEnd() && event == kEscKeyEvent) break;
    if (event) events.push_back(*event);
  }
  return events;
}

constexpr uint8_t kGrey = kGreyKeyCharacter;

TEST(KeyEventDecoderTest, SequencesBecomePcKeys) {
  struct Case {
    const char* bytes;
    KeyEvent event;
  };
  const Case cases[] = {
      {"a", {'a', 0, 0}},
      {"\r", {'\r', scan::kEnter, 0}},
      {"\n", {'\r', scan::kEnter, 0}},
      {"\x7f", {'\b', scan::kBackspace, 0}},
      {"\b", {'\b', scan::kBackspace, 0}},
      {"\t", {'\t', scan::kTab, 0}},
      {" ", {' ', scan::kSpace, 0}},
      {"\x13", {0x13, 0, 0}},  // Ctrl-S passes as its byte
      {"\x1b[A", {kGrey, scan::kUp, 0}},
      {"\x1b[B", {kGrey, scan::kDown, 0}},
      {"\x1b[C", {kGrey, scan::kRight, 0}},
      {"\x1b[D", {kGrey, scan::kLeft, 0}},
      {"\x1bOD", {kGrey, scan::kLeft, 0}},
      {"\x1b[H", {kGrey, scan::kHome, 0}},
      {"\x1b[F", {kGrey, scan::kEnd, 0}},
      {"\x1bOH", {kGrey, scan::kHome, 0}},
      {"\x1b[1~", {kGrey, scan::kHome, 0}},
      {"\x1b[4~", {kGrey, scan::kEnd, 0}},
      {"\x1b[2~", {kGrey, scan::kIns, 0}},
      {"\x1b[3~", {kGrey, scan::kDel, 0}},
      {"\x1b[5~", {kGrey, scan::kPgUp, 0}},
      {"\x1b[6~", {kGrey, scan::kPgDn, 0}},
      {"\x1bOP", {0, scan::kF1, 0}},
      {"\x1b[11~", {0, scan::kF1, 0}},
      {"\x1b[Z", {0, scan::kTab, kLeftShift}},
      {"\x1b[1;5D", {kGrey, scan::kLeft, kCtrlState}},
      {"\x1b[1;5C", {kGrey, scan::kRight, kCtrlState}},
      {"\x1b[1;2H", {kGrey, scan::kHome, kLeftShift}},
      {"\x1b[3;2~", {kGrey, scan::kDel, kLeftShift}},
      {"\x1b[1;3A", {kGrey, scan::kUp, kAltState}},
      {"\x1b[1;6F", {kGrey, scan::kEnd, kCtrlState | kLeftShift}},
      {"\x82", {0x82, 0, 0}},  // a code page 850 console sends the byte itself
  };
  for (const Case& c : cases) {
    std::vector<KeyEvent> events = Decode(c.bytes);
    ASSERT_EQ(events.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(events[0], c.event) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyEventDecoderTest, EscAndTheEndOfInput) {
  // A lone Esc, Esc before another key, CR LF as one Return, unknown sequences dropped.
  std::vector<KeyEvent> events = Decode("\x1bx\r\n\x1b[99~y\x1b\x1b");
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], kEscKeyEvent);
  EXPECT_EQ(events[1], (KeyEvent{'x', 0, 0}));
  EXPECT_EQ(events[2], (KeyEvent{'\r', scan::kEnter, 0}));
  EXPECT_EQ(events[3], (KeyEvent{'y', 0, 0}));
  EXPECT_EQ(events[4], kEscKeyEvent);

  // The end of the input reads as Esc, every time it is asked.
  KeyEventDecoder decoder([](int) { return -1; }, ConsoleCharset::kUtf8);
  EXPECT_EQ(decoder.Read(), kEscKeyEvent);
  EXPECT_EQ(decoder.Read(), kEscKeyEvent);
  EXPECT_TRUE(decoder.AtEnd());

  // An Esc with nothing after it within the wait is the Esc key, and the byte after it a key of its own.
  std::vector<int> bytes = {0x1b, -2, '[', 'A'};
  size_t next = 0;
  KeyEventDecoder slow([&](int) { return next < bytes.size() ? bytes[next++] : -1; }, ConsoleCharset::kUtf8);
  EXPECT_EQ(slow.Read(), kEscKeyEvent);
  EXPECT_EQ(slow.Read(), (KeyEvent{'[', 0, 0}));
}

TEST(KeyEventDecoderTest, Utf8CharactersBecomeCodePage850Bytes) {
  std::vector<KeyEvent> events = Decode("\xC3\xBC\xC3\x87\xE2\x82\xAC\xC3\xB8", ConsoleCharset::kUtf8);
  // ü is 0x81, Ç 0x80, € has no code page 850 byte and is dropped, ø is 0x9B.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].character, 0x81);
  EXPECT_EQ(events[1].character, 0x80);
  EXPECT_EQ(events[2].character, 0x9B);
}

}  // namespace
}  // namespace jf
