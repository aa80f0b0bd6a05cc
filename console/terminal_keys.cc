/*
 * Turns bytes read from standard input into key events, decoding in the console's character set
 * and trying again until the decoder yields a whole event.
 */
#include "console/terminal_keys.h"

#include "platform/console_text.h"
#include "platform/terminal.h"

namespace jf {

StdInKeyEventSource::StdInKeyEventSource() : decoder_(ReadInputByte, CurrentConsoleCharset()) {}

KeyEvent StdInKeyEventSource::NextKeyEvent() {
  for (;;) {
    if (std::optional<KeyEvent> event = decoder_.Read()) return *event;
  }
}

}  // namespace jf
