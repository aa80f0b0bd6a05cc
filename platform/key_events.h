// Key events as a PC keyboard reports them (character, scan code, shift state), decoded from the bytes a
// terminal sends: plain characters, control bytes, and the escape sequences of the xterm and VT220 families for
// the arrows, Home, End, Ins, Del, PgUp, PgDn, F1 and Shift+Tab with their Shift, Alt and Ctrl modifiers. The key
// translation of the console runs on top of these events unchanged.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/console_text.h"

namespace jf {

constexpr uint8_t kShiftState = 0x03;  // a Shift key (either)
constexpr uint8_t kLeftShift = 0x02;
constexpr uint8_t kCtrlState = 0x04;
constexpr uint8_t kAltState = 0x08;

// PC scan codes of the keys the decoder produces.
namespace scan {
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kIns = 0x52;
constexpr uint8_t kDel = 0x53;
}  // namespace scan

// The character that grey cursor and editing keys carry.
constexpr uint8_t kGreyKeyCharacter = 0xE0;

struct KeyEvent {
  uint8_t character = 0;
  uint8_t scan_code = 0;
  uint8_t shift_state = 0;
  bool operator==(const KeyEvent&) const = default;
};

// The Esc key (also what the end of the input reads as).
constexpr KeyEvent kEscKeyEvent{0x1B, scan::kEsc, 0};

// Reads key events from a byte source. next_byte(wait_ms) gives the next byte, -1 at the end of the input, or -2
// when no byte came within wait_ms milliseconds (a negative wait_ms waits as long as it takes). A lone Esc byte
// with nothing after it within the escape wait is the Esc key; an Esc followed by another byte than "[" or "O"
// is the Esc key too, and that byte is read again as the next key.
class KeyEventDecoder {
 public:
  static constexpr int kEscapeWaitMs = 50;

  KeyEventDecoder(std::function<int(int)> next_byte, ConsoleCharset charset)
      : next_byte_(std::move(next_byte)), charset_(charset) {}

  // The next key event; none for input that is no key (an unknown sequence, a character that code page 850
  // lacks on a UTF-8 console, the LF of a CR LF pair). At the end of the input every call gives the Esc key.
  std::optional<KeyEvent> Read();
  bool AtEnd() const { return at_end_; }

 private:
  int Next(int wait_ms);
  std::optional<KeyEvent> ReadEscape();
  std::optional<KeyEvent> ReadControlSequence();
  std::optional<KeyEvent> ReadUtf8(uint8_t lead);

  std::function<int(int)> next_byte_;
  ConsoleCharset charset_;
  std::deque<int> pushed_back_;
  bool after_cr_ = false;
  bool at_end_ = false;
};

}  // namespace jf
