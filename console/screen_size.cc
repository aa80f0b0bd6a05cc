/*
 * Reads the terminal size on first use and caches it, so later width and height calls reuse it.
 * The testing setter replaces the cache, or clears it so the next call reads the terminal again.
 */
#include "console/screen_size.h"

#include <optional>

#include "platform/terminal_size.h"

namespace jf {
namespace {

std::optional<TerminalSize>& Size() {
  static std::optional<TerminalSize> size;
  return size;
}

const TerminalSize& CurrentSize() {
  if (!Size()) Size() = StdOutTerminalSize();
  return *Size();
}

}  // namespace

int ScreenWidth() { return CurrentSize().columns; }
int ScreenHeight() { return CurrentSize().rows; }

void SetScreenSizeForTesting(int columns, int rows) {
  if (columns <= 0 || rows <= 0) {
    Size().reset();
  } else {
    Size() = TerminalSize{columns, rows};
  }
}

}  // namespace jf
