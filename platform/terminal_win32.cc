#include <windows.h>

#include <deque>
#include <memory>

#include "platform/std_output.h"
#include "platform/terminal.h"
#include "platform/win32_files.h"

namespace jf {
namespace {

// Bytes of a key event not yet handed out: a key can stand for several bytes.
std::deque<int> g_pending;
std::unique_ptr<win32::RawConsole> g_session;

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// Milliseconds left of a wait that began at start; INFINITE for a negative wait.
DWORD Remaining(int wait_ms, ULONGLONG start) {
  if (wait_ms < 0) return INFINITE;
  const ULONGLONG spent = ::GetTickCount64() - start;
  return spent >= static_cast<ULONGLONG>(wait_ms) ? 0 : static_cast<DWORD>(wait_ms - spent);
}

// The next byte from the console's key events: -2 when none came in time.
int ReadConsoleByte(HANDLE input, int wait_ms) {
  const ULONGLONG start = ::GetTickCount64();
  while (g_pending.empty()) {
    if (::WaitForSingleObject(input, Remaining(wait_ms, start)) != WAIT_OBJECT_0) return -2;
    INPUT_RECORD record;
    DWORD read = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &read)) return -1;
    if (read == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const std::string bytes = win32::BytesOfKeyEvent(key);
    for (WORD repeat = 0; repeat < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++repeat) {
      for (char c : bytes) g_pending.push_back(static_cast<unsigned char>(c));
    }
  }
  const int byte = g_pending.front();
  g_pending.pop_front();
  return byte;
}

// The next byte of a pipe or file: -2 when nothing came in time from a pipe, -1 at its end.
int ReadStreamByte(HANDLE input, int wait_ms) {
  if (wait_ms >= 0 && ::GetFileType(input) == FILE_TYPE_PIPE) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
      DWORD available = 0;
      if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) break;  // closed: the read tells
      if (available > 0) break;
      if (Remaining(wait_ms, start) == 0) return -2;
      ::Sleep(5);
    }
  }
  unsigned char byte = 0;
  DWORD read = 0;
  if (!::ReadFile(input, &byte, 1, &read, nullptr) || read == 0) return -1;
  return byte;
}

}  // namespace

bool StdInIsTerminal() { return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)); }
bool StdOutIsTerminal() { return IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE)); }

// The console modes and cursor are held by a RawConsole for the session's lifetime.
TerminalSession::TerminalSession(const std::string& restore_text) {
  if (g_session == nullptr) g_session = std::make_unique<win32::RawConsole>(restore_text);
}

TerminalSession::~TerminalSession() {
  FlushOut();
  g_session.reset();
}

int ReadInputByte(int wait_ms) {
  FlushOut();
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!g_pending.empty() || IsConsole(input)) return ReadConsoleByte(input, wait_ms);
  return ReadStreamByte(input, wait_ms);
}

}  // namespace jf
