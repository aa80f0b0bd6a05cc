/*
 * Drives tmux through popen for terminal tests. Each TmuxTerminal gets its own server socket,
 * named from the process id and a counter. The constructor starts a detached session "main" that
 * runs the command under bash, and the destructor kills that server. Sending keys, sending text
 * and reading the screen all go through Tmux, which uses /dev/null as the config file and discards
 * error output.
 */
#include "testing/tmux.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace jf::testing {
namespace {

constexpr int kPollMs = 50;

int ProcessId() {
#ifdef _WIN32
  return ::_getpid();
#else
  return ::getpid();
#endif
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // If popen fails, the result is empty output.
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace

// Each ' becomes '\'' (close the quote, add an escaped quote, reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Windows has no tmux.
bool TmuxTerminal::Available() {
#ifdef _WIN32
  return false;
#else
  return std::system("tmux -V >/dev/null 2>&1") == 0;
#endif
}

TmuxTerminal::TmuxTerminal(const std::string& cwd, const std::string& command, int columns, int rows) {
  static std::atomic<int> counter{0};
  // The atomic counter gives constructors on different threads distinct sockets.
  socket_ = "jftest-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++);
  Tmux("new-session -d -s main -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
       ShellQuote(cwd) + " " + ShellQuote("/bin/bash -c " + ShellQuote(command)));
}

TmuxTerminal::~TmuxTerminal() { Tmux("kill-server"); }

std::string TmuxTerminal::Tmux(const std::string& arguments) {
  return Run("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
}

void TmuxTerminal::SendKeys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys -t main";
  for (const std::string& key : keys) arguments += " " + ShellQuote(key);
  Tmux(arguments);
}

// With -l, tmux sends the text literally instead of reading words as key names.
void TmuxTerminal::SendText(const std::string& text) { Tmux("send-keys -t main -l " + ShellQuote(text)); }

std::vector<std::string> TmuxTerminal::Screen() {
  std::vector<std::string> lines;
  std::string text = Tmux("capture-pane -p -t main");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool TmuxTerminal::WaitForText(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    for (const std::string& line : Screen()) {
      if (line.find(text) != std::string::npos) return true;
    }
    // The deadline is checked only after a screen read, so even a zero timeout reads the screen
    // once; between reads the loop sleeps kPollMs.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

}  // namespace jf::testing
