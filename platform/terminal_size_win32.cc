/*
 * Takes the size of the visible window on standard output's console screen buffer, not of the
 * whole buffer; a failed query keeps the defaults.
 */
#include <windows.h>

#include "platform/terminal_size.h"

namespace jf {

TerminalSize StdOutTerminalSize() {
  TerminalSize size;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    // Right and Bottom are inclusive, so a window spanning 0 to 119 is 120 columns.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns > 0) size.columns = columns;
    if (rows > 0) size.rows = rows;
  }
  return size;
}

}  // namespace jf
