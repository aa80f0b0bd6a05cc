#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/std_output.h"
#include "platform/terminal.h"

namespace jf {
namespace {

constexpr size_t kRestoreCapacity = 64;
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The state to give back, reachable from the signal handlers.
struct termios g_saved_terminal;
volatile sig_atomic_t g_terminal_raw = 0;
volatile sig_atomic_t g_session_open = 0;
char g_restore_text[kRestoreCapacity];
size_t g_restore_length = 0;
struct sigaction g_old_actions[std::size(kSignals)];

// Async-signal-safe: only tcsetattr and write.
void RestoreTerminal() {
  if (g_terminal_raw) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
    g_terminal_raw = 0;
  }
  if (g_session_open && g_restore_length > 0 && ::isatty(STDOUT_FILENO)) {
    ssize_t ignored = ::write(STDOUT_FILENO, g_restore_text, g_restore_length);
    (void)ignored;
  }
  g_session_open = 0;
}

extern "C" void RestoreSessionAndRaise(int signal_number) {
  RestoreTerminal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

int ReadOneByte() {
  unsigned char byte;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

// Waits for input; false when nothing came within wait_ms.
bool InputReady(int wait_ms) {
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&fd, 1, wait_ms);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;  // an error counts as ready: the read then reports it
}

}  // namespace

bool StdInIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }
bool StdOutIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

TerminalSession::TerminalSession(const std::string& restore_text) {
  g_restore_length = std::min(restore_text.size(), kRestoreCapacity);
  std::memcpy(g_restore_text, restore_text.data(), g_restore_length);
  struct sigaction action {};
  action.sa_handler = RestoreSessionAndRaise;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_old_actions[i]);
  g_session_open = 1;
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_saved_terminal) != 0) return;
  struct termios raw = g_saved_terminal;
  // No line editing, no echo, no flow control (Ctrl-S and Ctrl-Q are editing keys), no Ctrl-V or Ctrl-O
  // handling, no suspend on Ctrl-Z; Ctrl+C still interrupts.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) g_terminal_raw = 1;
}

TerminalSession::~TerminalSession() {
  FlushOut();
  RestoreTerminal();
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_old_actions[i], nullptr);
}

int ReadInputByte(int wait_ms) {
  FlushOut();
  if (wait_ms >= 0 && !InputReady(wait_ms)) return -2;
  return ReadOneByte();
}

}  // namespace jf
