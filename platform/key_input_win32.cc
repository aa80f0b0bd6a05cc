#include <windows.h>

#include "platform/key_input.h"
#include "platform/terminal.h"
#include "platform/win32_files.h"

namespace jf {
namespace {

int KeyFromConsole(HANDLE input) {
  win32::RawConsole raw;
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &read)) return kKeyEsc;
    if (read == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const std::string bytes = win32::BytesOfKeyEvent(record.Event.KeyEvent);
    if (bytes.empty()) {
      const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
      if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL) continue;
      return kKeyNone;
    }
    if (bytes == "\r") return kKeyReturn;
    if (bytes == "\x1b") return kKeyEsc;
    // A key with a sequence or a character of more than one byte is no one-key answer.
    if (bytes.size() > 1) return kKeyNone;
    return static_cast<unsigned char>(bytes[0]);
  }
}

}  // namespace

int ReadSingleKey() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (StdInIsTerminal()) return KeyFromConsole(input);
  // A line ending of CR LF in piped answers is one Return, not two.
  static bool after_cr = false;
  int byte = ReadInputByte(-1);
  if (after_cr && byte == '\n') byte = ReadInputByte(-1);
  after_cr = byte == '\r';
  if (byte < 0) return kKeyEsc;
  if (byte == '\r' || byte == '\n') return kKeyReturn;
  return byte;
}

}  // namespace jf
