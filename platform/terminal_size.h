// The size of the terminal that standard output writes to.
#pragma once

namespace jf {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

// The window size of the terminal on standard output; 80 by 25 when standard output is not a terminal (a file or
// a pipe) or the terminal reports no size.
TerminalSize StdOutTerminalSize();

}  // namespace jf
