// A program run in a real terminal for a test: a tmux server on a private socket with one detached window of a
// given size. Keys are sent as tmux names them ("Enter", "Left", "C-c", "Escape") or as literal text, and the
// screen is read back as text.
#pragma once

#include <string>
#include <vector>

namespace jf::testing {

class TmuxTerminal {
 public:
  // True when the tmux program can be run.
  static bool Available();

  // Runs command (a shell command line) with /bin/bash in cwd, in a window of columns x rows.
  TmuxTerminal(const std::string& cwd, const std::string& command, int columns, int rows);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  void SendKeys(const std::vector<std::string>& keys);
  void SendText(const std::string& text);
  // The window's lines, trailing blanks removed.
  std::vector<std::string> Screen();
  // Waits until some line of the screen holds text; false after timeout_ms.
  bool WaitForText(const std::string& text, int timeout_ms = 5000);

 private:
  std::string Tmux(const std::string& arguments);  // runs tmux on the private socket, returns its output
  std::string socket_;
};

// text in single quotes for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace jf::testing
