// Key translation: PC key events become the one-byte codes the line editor works with. Special keys (arrows,
// Home, End, Ins, Del, Backspace, Enter, Tab and their Shift and Ctrl variants, keypad keys) get codes of their
// own, which the key macro table replaces by their substitution; every other key gives its character. The table
// that LoadEditorKeyTable builds turns the PC keys into the WordStar codes of the editor (Left Ctrl-S, Right
// Ctrl-D, Home Ctrl-Q, End Ctrl-Z, Ins Ctrl-V, Del Ctrl-G, Ctrl+Left Ctrl-A, Ctrl+Right Ctrl-F, ...).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_events.h"

namespace jf {

// Codes that can hold a substitution: 1, 2, 4 to 7, 11 to 40, 43 to 53, 55, 56, 59 to 68, 71 to 113, 115 to 153,
// 155, 157, 159 to 166 and 187 to 255.
bool IsAssignableKeyCode(int code);

// A substitution text for each key code 1 to 255.
class KeyMacroTable {
 public:
  // Assigns the substitution of an assignable code (others are left alone) and returns the previous one. With
  // alias, the second code of the code's alias pair (Home 71 and 212, End 79 and 213, ...) receives it too.
  std::string SetKeyMacro(const std::string& text, int code, bool alias = false);
  const std::string& Macro(int code) const;

 private:
  std::array<std::string, 256> macros_;
};

// The table for the line editor: only the keys it knows produce input.
KeyMacroTable EditorKeyTable();

// One piece of a translated key: a code that goes through the table, or bytes that go to the queue as they are.
struct TranslatedKey {
  bool through_table = false;
  int code = 0;          // through_table
  std::string bytes;     // otherwise
};
TranslatedKey TranslateKeyEvent(const KeyEvent& event);

// Where key events come from: the keyboard, or a list in tests. At the end of the input a source gives Esc.
class KeyEventSource {
 public:
  virtual ~KeyEventSource() = default;
  virtual KeyEvent NextKeyEvent() = 0;
};

// Key events given in advance; Esc once they are used up.
class ListKeyEventSource : public KeyEventSource {
 public:
  explicit ListKeyEventSource(std::vector<KeyEvent> events) : events_(std::move(events)) {}
  KeyEvent NextKeyEvent() override;
  bool Exhausted() const { return next_ >= events_.size(); }

 private:
  std::vector<KeyEvent> events_;
  size_t next_ = 0;
};

// The key queue between the translation and the editor (255 bytes).
class EditKeyReader {
 public:
  static constexpr size_t kQueueCapacity = 255;
  EditKeyReader(KeyEventSource& source, const KeyMacroTable& table) : source_(source), table_(table) {}
  // The next byte of the queue, translating key events (waiting for them) while it is empty.
  uint8_t ReadEditKey();

 private:
  void Enqueue(const std::string& bytes);
  KeyEventSource& source_;
  const KeyMacroTable& table_;
  std::string queue_;
};

}  // namespace jf
