/*
 * Reads standard output's window size with TIOCGWINSZ only when it is a terminal; a zero column or
 * row count keeps that default.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/terminal_size.h"

namespace jf {

TerminalSize StdOutTerminalSize() {
  TerminalSize size;
  struct winsize window {};
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0) {
    if (window.ws_col > 0) size.columns = window.ws_col;
    if (window.ws_row > 0) size.rows = window.ws_row;
  }
  return size;
}

}  // namespace jf
