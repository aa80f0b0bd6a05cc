// The in-place line editor: one line of text edited in a field of fixed width at a screen position, scrolling
// sideways with markers when the text is longer than the field, driven by WordStar codes (the key translation
// turns the PC keys into them). Editing starts in overwrite mode; the mode is kept from one call to the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/strings.h"
#include "console/screen.h"

namespace jf {

// Everything the editor reads and writes goes through these.
struct EditorHooks {
  std::function<uint8_t()> read_key;                            // the next key code
  std::function<void()> refused;                                // a key the editor does not take
  std::function<void()> help;                                   // Ctrl-J (F1)
  std::function<void(const std::string&, int, int)> write_at;   // text, x, y
  std::function<void(int, int)> move_cursor;                    // x, y
  std::function<void(CursorShape)> set_cursor_shape;
};

// Hooks that draw on screen and read keys from read_key; refusal and help do nothing.
EditorHooks ScreenEditorHooks(Screen& screen, std::function<uint8_t()> read_key);

class LineEditor {
 public:
  static constexpr uint8_t kLeftMarker = 0x11;
  static constexpr uint8_t kRightMarker = 0x10;
  static constexpr uint8_t kReturn = 0x0D;
  static constexpr uint8_t kEsc = 0x1B;

  explicit LineEditor(EditorHooks hooks) : hooks_(std::move(hooks)) {}

  // The display width of the field for the next call only (0: MaxLen).
  void SetWidth(int width) { width_ = width; }
  bool insert_mode() const { return insert_mode_; }

  // Edits text at (x, y) and returns the result. max_len: longest text; cursor: 1-based start position; allowed:
  // the characters that may be typed; terminators: codes that end the editing (Return and Esc always do); *key
  // receives the code that ended it. Esc gives back the initial text.
  std::string EditLine(int x, int y, const std::string& text, int max_len, int cursor, const CharSet& allowed,
                       CharSet terminators, uint8_t* key);

 private:
  struct EditState;
  void ApplyInsertMode();
  // Carries out a key that does not end the editing.
  void ApplyKey(uint8_t code, EditState& state);

  EditorHooks hooks_;
  int width_ = 0;
  bool insert_mode_ = false;
};

}  // namespace jf
