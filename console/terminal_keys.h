// Key events from standard input: a terminal's keys or the bytes of a pipe, decoded as PC key events in the
// console's character set. The end of the input gives Esc.
#pragma once

#include "console/key_translation.h"
#include "platform/key_events.h"

namespace jf {

class StdInKeyEventSource : public KeyEventSource {
 public:
  StdInKeyEventSource();
  KeyEvent NextKeyEvent() override;

 private:
  KeyEventDecoder decoder_;
};

}  // namespace jf
