/*
 * Turns keyboard events into the byte stream the line editor reads. TranslateKeyEvent sorts an
 * event, by its character, scan code and shift state, into either a key code from 1 to 255 that is
 * looked up in a KeyMacroTable, or raw bytes that bypass the table. EditorKeyTable fills a table
 * so that the editor's keys give WordStar control codes and every other special key gives nothing.
 * EditKeyReader pulls events from a KeyEventSource, queues each result up to 255 bytes, and hands
 * the bytes out one at a time.
 */
#include "console/key_translation.h"

#include <utility>

namespace jf {
namespace {

constexpr uint8_t kEsc = 0x1B;
// The control code of a letter: CtrlKey('S') is 0x53 - 0x40 = 0x13.
constexpr char CtrlKey(char letter) { return static_cast<char>(letter - '@'); }

// Alias pairs: the classic extended scan code of a key, and the code the translation gives the same key.
constexpr std::pair<int, int> kAliasPairs[] = {
    {71, 212},  {79, 213},  {73, 214},  {81, 215},  {82, 210},  {83, 211},  {75, 218},  {77, 219},
    {72, 216},  {80, 217},  {119, 238}, {117, 239}, {132, 240}, {118, 241}, {115, 244}, {116, 245},
    {147, 6},   {237, 7},   {227, 5},   {228, 247}, {229, 252}, {230, 249}, {231, 250}, {233, 253},
    {234, 246}, {235, 251}, {236, 248}, {255, 220}, {12, 222},  {11, 223},
};

// A grey cursor or editing key: its code alone, with Shift, with Ctrl.
struct GreyKeyCodes {
  uint8_t scan_code;
  int plain;
  int shifted;
  int ctrl;
};
// TranslateKeyEvent prefers ctrl over shifted. For example, Ctrl+End gives 239, which
// EditorKeyTable fills through the alias pair {117, 239} with Ctrl-Q Ctrl-Y.
constexpr GreyKeyCodes kGreyKeys[] = {
    {scan::kIns, 210, 5, 4},       {scan::kDel, 211, 7, 6},       {scan::kHome, 212, 246, 238},
    {scan::kEnd, 213, 247, 239},   {scan::kPgUp, 214, 248, 240},  {scan::kPgDn, 215, 249, 241},
    {scan::kUp, 216, 251, 242},    {scan::kDown, 217, 252, 243},  {scan::kLeft, 218, 250, 244},
    {scan::kRight, 219, 253, 245},
};

// Keys whose character 0 counts as the grey keys' 0xE0.
bool IsCursorScanCode(uint8_t s) {
  // A key with one of these scan codes and character 0 is treated like a grey key, so it reaches
  // the kGreyKeys lookup.
  return s == 0x48 || s == 0x49 || s == 0x4B || s == 0x4D || s == 0x4F || s == 0x50 || s == 0x51 || s == 0x52 ||
         s == 0x53;
}

constexpr uint8_t kTopRowOne = 0x02;      // scan codes 2 to 11: the digits 1 to 9 and 0
constexpr uint8_t kTopRowZero = 0x0B;
constexpr uint8_t kAltDigitOne = 0x78;    // Alt+1 to Alt+0 as reported without a character
constexpr uint8_t kAltDigitZero = 0x81;
constexpr uint8_t kKeypadGreyScan = 0xE0; // keypad Enter and / report this scan code
constexpr uint8_t kKeypadStarScan = 0x37;
constexpr uint8_t kKeypadPlusScan = 0x4E;
constexpr uint8_t kKeypadMinusScan = 0x4A;
// The index is the digit: scan code 0x47 is at index 7, so it gives code 227 + 7 = 234.
constexpr uint8_t kKeypadDigitScans[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};  // 0 to 9

// Code gives a key code to look up in the table; Bytes and Bytes2 give text that goes to the queue
// as it is.
TranslatedKey Code(int code) { return {true, code, {}}; }
TranslatedKey Bytes(std::string bytes) { return {false, 0, std::move(bytes)}; }
TranslatedKey Bytes2(uint8_t a, uint8_t b) { return Bytes(std::string{static_cast<char>(a), static_cast<char>(b)}); }

}  // namespace

bool IsAssignableKeyCode(int c) {
  // Anything outside 1 to 255 is not assignable, so Macro's array index stays in range.
  return c == 1 || c == 2 || (c >= 4 && c <= 7) || (c >= 11 && c <= 40) || (c >= 43 && c <= 53) || c == 55 ||
         c == 56 || (c >= 59 && c <= 68) || (c >= 71 && c <= 113) || (c >= 115 && c <= 153) || c == 155 ||
         c == 157 || (c >= 159 && c <= 166) || (c >= 187 && c <= 255);
}

std::string KeyMacroTable::SetKeyMacro(const std::string& text, int code, bool alias) {
  // An unassignable code leaves the table untouched; the empty result looks the same as an empty
  // previous text.
  if (!IsAssignableKeyCode(code)) return std::string();
  // std::exchange stores the new text and yields the old one in one step.
  std::string previous = std::exchange(macros_[code], text);
  if (alias) {
    // Only the first code of a pair passes its text on; setting 212 does not change 71. With {237,
    // 7}, setting 237 also sets 7.
    for (const auto& [first, second] : kAliasPairs) {
      if (first == code) macros_[second] = text;
    }
  }
  return previous;
}

const std::string& KeyMacroTable::Macro(int code) const {
  static const std::string kNone;
  // Out of range, the function returns a static empty string, so the returned reference stays
  // valid.
  return code >= 1 && code <= 255 ? macros_[code] : kNone;
}

KeyMacroTable EditorKeyTable() {
  KeyMacroTable table;
  auto own = [](int c) { return std::string{static_cast<char>(kEsc), static_cast<char>(c)}; };
  // Every assignable code first gets Esc followed by its own number as a marker. Codes that keep
  // the marker are cleared at the end.
  for (int c = 1; c <= 255; ++c) table.SetKeyMacro(own(c), c);

  const std::string esc(1, static_cast<char>(kEsc));
  const std::pair<int, std::string> plain[] = {
      {199, "+"}, {195, "-"}, {2, "+"},    {29, "-"},   {221, "/"},  {13, esc},   {194, esc},
      {1, esc},   {11, "\r"}, {255, "\r"}, {12, "\n"},  {196, " "},  {197, " "},  {198, " "},
      {189, std::string(1, '\0')},         {190, "\x1E"}, {191, esc}, {192, "\x1D"},
  };
  for (const auto& [code, text] : plain) table.SetKeyMacro(text, code);
  // Codes 227 to 236 (the keypad digits) give the digits '0' to '9'.
  for (int d = 0; d <= 9; ++d) table.SetKeyMacro(std::string(1, static_cast<char>('0' + d)), 227 + d);

  const std::pair<int, std::string> aliased[] = {
      {59, {CtrlKey('J')}},  {71, {CtrlKey('Q')}},  {72, {CtrlKey('E')}},  {73, {CtrlKey('R')}},
      {75, {CtrlKey('S')}},  {77, {CtrlKey('D')}},  {79, {CtrlKey('Z')}},  {80, {CtrlKey('X')}},
      {81, {CtrlKey('C')}},  {82, {CtrlKey('V')}},  {83, {CtrlKey('G')}},  {115, {CtrlKey('A')}},
      {116, {CtrlKey('F')}}, {117, {CtrlKey('Q'), CtrlKey('Y')}},         {132, {CtrlKey('Q'), CtrlKey('R')}},
      {118, {CtrlKey('Q'), CtrlKey('C')}},      {119, {CtrlKey('U')}},  {237, {CtrlKey('Y')}},
      {193, "\x7F"},       {187, "\b"},     {220, "\r"},          {254, "\t"},
      {225, "*"},          {15, {CtrlKey('L')}},
  };
  // Alias gives the classic scan code and the translation's code the same text, for example 71 and
  // 212 both get Ctrl-Q.
  for (const auto& [code, text] : aliased) table.SetKeyMacro(text, code, true);
  const char digits[] = "1234567890";
  for (int k = 0; k < 10; ++k) {
    // Shift+Alt+3 has scan code 0x04, so it gives 200 + 2 = 202, whose text is Ctrl-K '3'. Alt+1
    // reports 0x78 = 120, whose text is Ctrl-Q '1'.
    table.SetKeyMacro(std::string{CtrlKey('K'), digits[k]}, 200 + k, true);
    table.SetKeyMacro(std::string{CtrlKey('Q'), digits[k]}, 120 + k, true);
  }

  for (int c = 1; c <= 255; ++c) {
    // A code still holding its marker was given no meaning, so its key yields no input at all
    // (Shift+Left's code 250, for example). This pass must come after every assignment.
    if (table.Macro(c) == own(c)) table.SetKeyMacro(std::string(), c);
  }
  return table;
}

// The checks run in order and the first match decides, so the special combinations must come
// before the generic character-0 and character fallbacks.
TranslatedKey TranslateKeyEvent(const KeyEvent& event) {
  uint8_t ch = event.character;
  const uint8_t sc = event.scan_code;
  const bool shift = (event.shift_state & kShiftState) != 0;
  const bool ctrl = (event.shift_state & kCtrlState) != 0;
  const bool alt = (event.shift_state & kAltState) != 0;
  // Turns character 0 into the grey-key character so that keypad cursor keys follow the grey keys'
  // path.
  if (ch == 0 && IsCursorScanCode(sc)) ch = kGreyKeyCharacter;

  if (ch == kGreyKeyCharacter) {
    for (const GreyKeyCodes& key : kGreyKeys) {
      if (key.scan_code == sc) return Code(ctrl ? key.ctrl : shift ? key.shifted : key.plain);
    }
  }
  // Shift+Tab reports character 0, so both give code 15.
  if (sc == scan::kTab && (ch == '\t' || ch == 0)) return Code(shift || ch == 0 ? 15 : 254);
  if (sc == scan::kEnter && ch == '\r') return Code(shift ? 11 : 255);
  if (sc == scan::kEnter && ch == '\n') return Code(12);
  // Character 0x7F counts as Ctrl+Backspace, whatever the shift state says.
  if (sc == scan::kBackspace && (ch == '\b' || ch == 0x7F)) return Code(ctrl || ch == 0x7F ? 193 : shift ? 188 : 187);
  if (sc == kKeypadGreyScan && ch == '\r') return Code(shift ? 223 : 220);
  if (sc == kKeypadGreyScan && ch == '\n') return Code(222);
  if (sc == kKeypadGreyScan && ch == '/') return Code(shift ? 224 : 221);
  if (sc == kKeypadStarScan && ch == '*') return Code(shift ? 226 : 225);
  // These scan codes paired with these characters get codes 189 to 192, to which EditorKeyTable
  // gives NUL, 0x1E, Esc and 0x1D.
  if (sc == 3 && ch == 0) return Code(189);
  if (sc == 5 && ch == 0) return Code(227);
  if (sc == 7 && ch == 0x1E) return Code(190);
  if (sc == 9 && ch == kEsc) return Code(191);
  if (sc == 0x0A && ch == 0x1D) return Code(192);

  if (shift && alt) {
    // Shift+Alt+digit on the top row and Alt+digit without a character both land on codes 200 to
    // 209.
    if (sc >= kTopRowOne && sc <= kTopRowZero) return Code(200 + sc - kTopRowOne);
    if (sc >= kAltDigitOne && sc <= kAltDigitZero) return Code(200 + sc - kAltDigitOne);
  }
  // A digit character, or Shift, on a keypad digit scan code gives 227 + digit. Grey keys are
  // excluded because they share these scan codes.
  if (ch != kGreyKeyCharacter && (shift || (ch >= '1' && ch <= '9'))) {
    for (int d = 0; d <= 9; ++d) {
      if (kKeypadDigitScans[d] == sc) return Code(227 + d);
    }
  }
  // The keypad decimal point gives 237; its alias 7 makes it behave like Shift+Del.
  if (sc == scan::kDel && (ch == '.' || ch == ',')) return Code(237);
  // With character 0, the scan code itself is the key code (F1 gives 59, which holds Ctrl-J). An
  // unassignable scan code goes out as the two bytes 0 and the scan code.
  if (ch == 0) return IsAssignableKeyCode(sc) ? Code(sc) : Bytes2(0, sc);
  if (ch == kGreyKeyCharacter) return IsAssignableKeyCode(sc) ? Code(sc) : Bytes2(kGreyKeyCharacter, sc);
  // Esc alone passes as its own byte. Shift+Esc (13) and Ctrl+Esc (194) go through the table,
  // which EditorKeyTable also sets to Esc.
  if (ch == kEsc && sc == scan::kEsc) return shift ? Code(13) : ctrl ? Code(194) : Bytes(std::string(1, ch));
  if (sc == kKeypadPlusScan) return Code(shift ? 2 : 199);
  if (sc == kKeypadMinusScan) return Code(shift ? 29 : 195);
  // Alt outranks Ctrl, which outranks Shift.
  if (ch == ' ' && (alt || ctrl || shift)) return Code(alt ? 196 : ctrl ? 197 : 198);
  // Any other key gives its character unchanged, control characters included, so a typed Ctrl-S
  // reaches the editor as 0x13.
  return Bytes(std::string(1, static_cast<char>(ch)));
}

KeyEvent ListKeyEventSource::NextKeyEvent() {
  // Once the list is used up, the index stops advancing and Esc comes back on every call, so a
  // reader never waits forever.
  if (next_ >= events_.size()) return kEscKeyEvent;
  return events_[next_++];
}

// The queue never exceeds 255 bytes: with 254 queued, a two-byte substitution is lost completely,
// not cut short.
void EditKeyReader::Enqueue(const std::string& bytes) {
  // A substitution that does not fit into the free room is dropped whole.
  if (queue_.size() + bytes.size() <= kQueueCapacity) queue_ += bytes;
}

uint8_t EditKeyReader::ReadEditKey() {
  // The loop goes on because a key may add nothing (an empty substitution or a dropped one). It
  // relies on the source giving Esc at its end.
  while (queue_.empty()) {
    TranslatedKey key = TranslateKeyEvent(source_.NextKeyEvent());
    Enqueue(key.through_table ? table_.Macro(key.code) : key.bytes);
  }
  uint8_t b = static_cast<uint8_t>(queue_.front());
  // Bytes leave from the front in the order they were queued.
  queue_.erase(0, 1);
  return b;
}

}  // namespace jf
