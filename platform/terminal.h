// The terminal for the line editor: raw key input on standard input. A
// TerminalSession puts a terminal on standard input in raw mode for its lifetime and gives it back as it was on
// every way out: its end, an error that unwinds past it, SIGINT, SIGTERM and SIGHUP. On the way out it also
// writes its restore text (cursor shape and colours back to the terminal's own) when standard output is a
// terminal.
#pragma once

#include <optional>
#include <string>

namespace jf {

bool StdInIsTerminal();
bool StdOutIsTerminal();

class TerminalSession {
 public:
  // restore_text: written to standard output (when a terminal) as the session ends; at most 63 bytes.
  explicit TerminalSession(const std::string& restore_text);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
};

// The next byte of standard input: waits at most wait_ms milliseconds (a negative value waits as long as it
// takes); -1 at the end of the input or on an error, -2 when nothing came in time.
int ReadInputByte(int wait_ms);

}  // namespace jf
