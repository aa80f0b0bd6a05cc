/*
 * Puts the Windows console into a raw input mode with escape-sequence output for the lifetime of
 * nested RawConsole objects. It also turns key events into the byte sequences a terminal sends.
 * Only the outermost RawConsole saves the modes, the cursor and a restore text into g_saved and
 * installs a control handler; the last one to go puts them back. Restore does its work at most
 * once per save, whether it is called from the destructor or from the handler's thread, because
 * g_restored is exchanged first.
 */
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "base/code_pages.h"
#include "platform/console_text.h"
#include "platform/win32_files.h"

namespace jf::win32 {
namespace {

// Longer restore text is cut to 63 bytes.
constexpr size_t kRestoreCapacity = 64;

// What to give back, reachable from the console control handler (which runs on a thread of its own).
struct SavedConsole {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  bool input_saved = false;
  bool output_saved = false;
  CONSOLE_CURSOR_INFO cursor{};
  bool cursor_saved = false;
  char restore_text[kRestoreCapacity] = {};
  size_t restore_length = 0;
};
SavedConsole g_saved;
std::atomic<int> g_depth{0};
// Starts true, so Restore does nothing before any RawConsole has saved state.
std::atomic<bool> g_restored{true};

void Restore() {
  // Whichever caller exchanges first does the work; a later call returns at once.
  if (g_restored.exchange(true)) return;
  // The restore text is written before the output mode goes back, while escape sequences are still
  // interpreted.
  if (g_saved.output_saved && g_saved.restore_length > 0) {
    DWORD written = 0;
    ::WriteFile(g_saved.output, g_saved.restore_text, static_cast<DWORD>(g_saved.restore_length), &written, nullptr);
  }
  if (g_saved.input_saved) ::SetConsoleMode(g_saved.input, g_saved.input_mode);
  if (g_saved.output_saved) ::SetConsoleMode(g_saved.output, g_saved.output_mode);
  if (g_saved.cursor_saved) ::SetConsoleCursorInfo(g_saved.output, &g_saved.cursor);
}

BOOL WINAPI RestoreOnConsoleEvent(DWORD /*event*/) {
  Restore();
  return FALSE;  // the next handler (in the end the system's) ends the run
}

// Appends ESC [ <number> ; <modifier> <final>, the parts left out that carry nothing.
void AppendSequence(std::string& out, int number, int modifier, char final_byte) {
  out += "\x1b[";
  // Up with no modifier gives ESC [ A. With Shift (modifier 2) it gives ESC [ 1 ; 2 A. Delete
  // (number 3) alone gives ESC [ 3 ~.
  if (number > 1 || modifier > 1) out += std::to_string(number);
  if (modifier > 1) out += ";" + std::to_string(modifier);
  out += final_byte;
}

}  // namespace

RawConsole::RawConsole(const std::string& restore_text) {
  // Inner objects only count; only the outermost saves and changes the console.
  if (g_depth++ > 0) return;
  // Clears an earlier save, so a GetConsoleMode that fails leaves its flag false and that handle
  // is never restored.
  g_saved = SavedConsole{};
  g_saved.input = ::GetStdHandle(STD_INPUT_HANDLE);
  g_saved.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  g_saved.input_saved = ::GetConsoleMode(g_saved.input, &g_saved.input_mode) != 0;
  g_saved.output_saved = ::GetConsoleMode(g_saved.output, &g_saved.output_mode) != 0;
  // The cursor is read only when standard output is a console.
  g_saved.cursor_saved = g_saved.output_saved && ::GetConsoleCursorInfo(g_saved.output, &g_saved.cursor) != 0;
  g_saved.restore_length = restore_text.size() < kRestoreCapacity ? restore_text.size() : kRestoreCapacity - 1;
  std::memcpy(g_saved.restore_text, restore_text.data(), g_saved.restore_length);
  // Set before the handler is installed, so an event that arrives right after installation already
  // restores.
  g_restored = false;
  ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, TRUE);
  if (g_saved.input_saved) {
    // No line editing, no echo, no mouse selection that would stop the program; Ctrl+C still interrupts.
    ::SetConsoleMode(g_saved.input, ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS);
  }
  if (g_saved.output_saved) {
    ::SetConsoleMode(g_saved.output,
                     g_saved.output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

RawConsole::~RawConsole() {
  // Only the last object to go restores the console and removes the handler.
  if (--g_depth > 0) return;
  Restore();
  ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, FALSE);
}

std::string BytesOfKeyEvent(const KEY_EVENT_RECORD& key) {
  std::string out;
  // Key releases give no bytes.
  if (!key.bKeyDown) return out;
  const DWORD state = key.dwControlKeyState;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  // Modifier is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl. Ctrl+Shift gives 6, so Ctrl+Shift+Up
  // becomes ESC [ 1 ; 6 A.
  const int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
  switch (key.wVirtualKeyCode) {
    case VK_UP: AppendSequence(out, 1, modifier, 'A'); return out;
    case VK_DOWN: AppendSequence(out, 1, modifier, 'B'); return out;
    case VK_RIGHT: AppendSequence(out, 1, modifier, 'C'); return out;
    case VK_LEFT: AppendSequence(out, 1, modifier, 'D'); return out;
    case VK_HOME: AppendSequence(out, 1, modifier, 'H'); return out;
    case VK_END: AppendSequence(out, 1, modifier, 'F'); return out;
    case VK_F1: AppendSequence(out, 1, modifier, 'P'); return out;
    case VK_INSERT: AppendSequence(out, 2, modifier, '~'); return out;
    case VK_DELETE: AppendSequence(out, 3, modifier, '~'); return out;
    case VK_PRIOR: AppendSequence(out, 5, modifier, '~'); return out;
    case VK_NEXT: AppendSequence(out, 6, modifier, '~'); return out;
    case VK_TAB:
      // Shift+Tab becomes ESC [ Z. Other modifiers on Tab and on the keys below are ignored.
      if (shift) return "\x1b[Z";
      return "\t";
    case VK_RETURN: return "\r";
    case VK_ESCAPE: return "\x1b";
    case VK_BACK: return "\b";
    default: break;
  }
  const wchar_t c = key.uChar.UnicodeChar;
  // A key with no character, or half of a UTF-16 surrogate pair, gives nothing.
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return out;
  // ASCII is one byte in either character set.
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (CurrentConsoleCharset() == ConsoleCharset::kUtf8) return Utf8Of(static_cast<uint16_t>(c));
  const int b = CodePage850ByteOf(c);
  // A character with no code page 850 byte (b below 0) gives nothing.
  if (b >= 0) out += static_cast<char>(b);
  return out;
}

}  // namespace jf::win32
