// The console's size, read once at start: the columns and rows of the terminal on standard output, 80 by 25 when
// output goes to a file or a pipe.
#pragma once

namespace jf {

int ScreenWidth();
int ScreenHeight();

// Replaces the size read from the terminal (for tests); a value of 0 or less goes back to reading it.
void SetScreenSizeForTesting(int columns, int rows);

}  // namespace jf
