/*
 * Turns the bytes a terminal sends into PC key events. Read takes one byte through Next, which
 * hands out any pushed-back lookahead first and, once the source gives -1, remembers the end of
 * input. Control bytes map straight to keys. An Esc goes to ReadEscape, which reads either a CSI
 * sequence (ReadControlSequence) or one SS3 byte. A high byte on a UTF-8 console goes to ReadUtf8.
 * after_cr_ lives across calls, so the LF of a CR LF pair is dropped.
 */
#include "platform/key_events.h"

#include <string>
#include <vector>

#include "base/code_pages.h"

namespace jf {
namespace {

constexpr int kEndOfInput = -1;
constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kDeleteByte = 0x7F;
constexpr uint8_t kCsiFinalFirst = 0x40;
constexpr uint8_t kCsiFinalLast = 0x7E;

KeyEvent GreyKey(uint8_t scan_code, uint8_t state) { return {kGreyKeyCharacter, scan_code, state}; }

// The shift state of an xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4).
uint8_t ShiftStateOf(int modifier) {
  // A parameter of 0 (absent) or 1 means no modifier. For example, 6 gives bits 5, which is Shift
  // plus Ctrl.
  if (modifier < 2) return 0;
  int bits = modifier - 1;
  uint8_t state = 0;
  if (bits & 1) state |= kLeftShift;
  if (bits & 2) state |= kAltState;
  if (bits & 4) state |= kCtrlState;
  return state;
}

// The key of a sequence's final byte (CSI or SS3) without a number; none for others.
std::optional<KeyEvent> KeyOfFinal(uint8_t final_byte, uint8_t state) {
  switch (final_byte) {
    case 'A': return GreyKey(scan::kUp, state);
    case 'B': return GreyKey(scan::kDown, state);
    case 'C': return GreyKey(scan::kRight, state);
    case 'D': return GreyKey(scan::kLeft, state);
    case 'H': return GreyKey(scan::kHome, state);
    case 'F': return GreyKey(scan::kEnd, state);
    case 'P': return KeyEvent{0, scan::kF1, state};
    // Shift+Tab always carries left Shift, added to whatever the modifier parameter gave.
    case 'Z': return KeyEvent{0, scan::kTab, static_cast<uint8_t>(state | kLeftShift)};
    default: return std::nullopt;
  }
}

// The key of a VT220 "CSI n ~" sequence.
std::optional<KeyEvent> KeyOfNumber(int number, uint8_t state) {
  switch (number) {
    case 1:
    case 7: return GreyKey(scan::kHome, state);
    case 2: return GreyKey(scan::kIns, state);
    case 3: return GreyKey(scan::kDel, state);
    case 4:
    case 8: return GreyKey(scan::kEnd, state);
    case 5: return GreyKey(scan::kPgUp, state);
    case 6: return GreyKey(scan::kPgDn, state);
    case 11: return KeyEvent{0, scan::kF1, state};
    default: return std::nullopt;
  }
}

}  // namespace

int KeyEventDecoder::Next(int wait_ms) {
  if (!pushed_back_.empty()) {
    int b = pushed_back_.front();
    pushed_back_.pop_front();
    return b;
  }
  // Once the source has reported the end, it is not asked again, but pushed-back bytes still come
  // out first.
  if (at_end_) return kEndOfInput;
  int b = next_byte_(wait_ms);
  if (b == kEndOfInput) at_end_ = true;
  return b;
}

std::optional<KeyEvent> KeyEventDecoder::Read() {
  int b = Next(-1);
  // Any negative result, whether the end of input or a timeout, reads as the Esc key.
  if (b < 0) return kEscKeyEvent;
  bool was_after_cr = after_cr_;
  // Only an LF right after a CR is dropped, so "\r\r\n" still gives two Returns.
  after_cr_ = b == '\r';
  switch (b) {
    case '\n':
      if (was_after_cr) return std::nullopt;  // CR LF is one Return
      [[fallthrough]];
    case '\r': return KeyEvent{'\r', scan::kEnter, 0};
    case kEscByte: return ReadEscape();
    case kDeleteByte:
    case '\b': return KeyEvent{'\b', scan::kBackspace, 0};
    case '\t': return KeyEvent{'\t', scan::kTab, 0};
    case ' ': return KeyEvent{' ', scan::kSpace, 0};
    default: break;
  }
  // On a code page 850 console, high bytes pass through as their own characters.
  if (b >= 0x80 && charset_ == ConsoleCharset::kUtf8) return ReadUtf8(static_cast<uint8_t>(b));
  return KeyEvent{static_cast<uint8_t>(b), 0, 0};
}

std::optional<KeyEvent> KeyEventDecoder::ReadEscape() {
  int next = Next(kEscapeWaitMs);
  if (next == '[') return ReadControlSequence();
  if (next == 'O') {
    int final_byte = Next(kEscapeWaitMs);
    if (final_byte == 'M') return KeyEvent{'\r', scan::kEnter, 0};
    // If nothing follows "Esc O", no event results, and both bytes are consumed.
    if (final_byte < 0) return std::nullopt;
    return KeyOfFinal(static_cast<uint8_t>(final_byte), 0);
  }
  // A byte other than "[" or "O" is pushed back so the next Read decodes it. A timeout or the end
  // pushes nothing.
  if (next >= 0) pushed_back_.push_back(next);
  return kEscKeyEvent;
}

std::optional<KeyEvent> KeyEventDecoder::ReadControlSequence() {
  // Parameter and intermediate bytes, then one final byte.
  std::string parameters;
  int final_byte;
  for (;;) {
    final_byte = Next(kEscapeWaitMs);
    if (final_byte < 0) return std::nullopt;
    // A timeout or the end in mid-sequence drops everything read so far.
    if (final_byte >= kCsiFinalFirst && final_byte <= kCsiFinalLast) break;
    parameters += static_cast<char>(final_byte);
  }
  std::vector<int> numbers;
  std::string current;
  for (char c : parameters + ";") {
    if (c == ';') {
      // The appended ";" flushes the last number, so numbers[0] always exists. An empty field, or
      // one of more than four digits, counts as 0, which keeps stoi within range. For example,
      // "1;5" gives {1, 5}.
      numbers.push_back(current.empty() || current.size() > 4 ? 0 : std::stoi(current));
      current.clear();
    } else if (c >= '0' && c <= '9') {
      current += c;
    } else {
      return std::nullopt;  // private or intermediate bytes: no key of ours
    }
  }
  uint8_t state = ShiftStateOf(numbers.size() > 1 ? numbers[1] : 0);
  if (final_byte == '~') return KeyOfNumber(numbers[0], state);
  return KeyOfFinal(static_cast<uint8_t>(final_byte), state);
}

std::optional<KeyEvent> KeyEventDecoder::ReadUtf8(uint8_t lead) {
  std::string bytes(1, static_cast<char>(lead));
  // A stray continuation byte, or a lead of 0xF8 or above, gives length 1 and is dropped after the
  // loop.
  int length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
  for (int k = 1; k < length; ++k) {
    int c = Next(kEscapeWaitMs);
    if (c < 0 || (c & 0xC0) != 0x80) {
      if (c >= 0) pushed_back_.push_back(c);
      return std::nullopt;
    }
    bytes += static_cast<char>(c);
  }
  if (length == 1) return std::nullopt;
  // The lead byte keeps only its payload bits. For example, C3 BC gives (0x03 << 6) | 0x3C = 0xFC,
  // which is ü.
  uint32_t cp = static_cast<uint8_t>(bytes[0]) & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<uint8_t>(bytes[k]) & 0x3F);
  int b = CodePage850ByteOf(cp);
  // A code point with no code page 850 byte is dropped; € is one example.
  if (b < 0) return std::nullopt;
  return KeyEvent{static_cast<uint8_t>(b), 0, 0};
}

}  // namespace jf
