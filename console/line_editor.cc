#include "console/line_editor.h"

#include <algorithm>

#include "console/screen_size.h"

namespace jf {
namespace {

constexpr uint8_t kCtrlA = 0x01;  // word left
constexpr uint8_t kCtrlB = 0x02;  // back to the previous multiple of 8
constexpr uint8_t kCtrlD = 0x04;  // right
constexpr uint8_t kCtrlF = 0x06;  // word right
constexpr uint8_t kCtrlG = 0x07;  // delete the character under the cursor
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCtrlJ = 0x0A;  // help
constexpr uint8_t kCtrlL = 0x0C;  // delete, as Ctrl-G
constexpr uint8_t kCtrlQ = 0x11;  // home
constexpr uint8_t kCtrlS = 0x13;  // left
constexpr uint8_t kCtrlT = 0x14;  // on to the next multiple of 8
constexpr uint8_t kCtrlU = 0x15;  // undo all
constexpr uint8_t kCtrlV = 0x16;  // insert mode on or off
constexpr uint8_t kCtrlY = 0x19;  // clear the line, or bring it back
constexpr uint8_t kCtrlZ = 0x1A;  // end
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kTabMask = 0xF8;
constexpr int kTabStep = 8;

constexpr CharSet kEditingCodes = CharSet()
                                      .Add(kCtrlA).Add(kCtrlB).Add(kCtrlD).Add(kCtrlF).Add(kCtrlG).Add(kBackspace)
                                      .Add(kTab).Add(kCtrlJ).Add(kCtrlL).Add(kCtrlQ).Add(kCtrlS).Add(kCtrlT)
                                      .Add(kCtrlU).Add(kCtrlV).Add(kCtrlY).Add(kCtrlZ);

bool IsBlank(const std::string& text, int position) { return text[static_cast<size_t>(position - 1)] == ' '; }

// Where the visible part of the text starts, so that the cursor lies between the markers.
struct View {
  int offset;
  int width;
  int length;
  bool left() const { return offset > 1; }
  bool right() const { return length >= offset + width; }
  int lo() const { return offset + (left() ? 1 : 0); }
  int hi() const { return offset + width - 2 * (right() ? 1 : 0); }
};

void Scroll(View& view, int cursor) {
  // A field too narrow for both markers never settles; the bound keeps it from trying for ever.
  for (int steps = 0; steps <= 2 * (view.length + view.width + 2); ++steps) {
    if (view.lo() > cursor) {
      --view.offset;
    } else if (view.hi() < cursor) {
      ++view.offset;
    } else {
      return;
    }
  }
  view.offset = std::max(1, cursor - view.width + 1);
}

}  // namespace

EditorHooks ScreenEditorHooks(Screen& screen, std::function<uint8_t()> read_key) {
  EditorHooks hooks;
  hooks.read_key = std::move(read_key);
  hooks.refused = [] {};
  hooks.help = [] {};
  hooks.write_at = [&screen](const std::string& text, int x, int y) {
    screen.WriteAt(AttributeWord(kStartAttr), text, y, x);
  };
  hooks.move_cursor = [&screen](int x, int y) { screen.MoveCursor(x, y); };
  hooks.set_cursor_shape = [&screen](CursorShape shape) { screen.SetCursorShape(shape); };
  return hooks;
}

void LineEditor::ApplyInsertMode() {
  hooks_.set_cursor_shape(insert_mode_ ? CursorShape::kBlock : CursorShape::kNormal);
}

// The text being edited, its cursor, and what Ctrl-U and Ctrl-Y bring back.
struct LineEditor::EditState {
  const std::string& initial;
  int initial_cursor;
  int max_len;
  std::string text;
  int cursor;
  bool cleared = false;  // Ctrl-Y cleared the line; the next Ctrl-Y brings kept back
  std::string kept;
  int kept_cursor = 1;
};

namespace {

// Moves the cursor for a movement key; false for any other key. length is the text's length.
bool MoveCursor(uint8_t code, const std::string& text, int length, int& cursor) {
  switch (code) {
    case kCtrlS: --cursor; return true;
    case kCtrlD: ++cursor; return true;
    case kCtrlA:
      if (cursor > 1) {
        --cursor;
        if (!IsBlank(text, cursor)) {
          while (cursor > 1 && !IsBlank(text, cursor)) --cursor;
        } else {
          while (cursor > 1 && IsBlank(text, cursor)) --cursor;
          while (cursor > 1 && !IsBlank(text, cursor)) --cursor;
        }
        if (cursor > 1) ++cursor;
      }
      return true;
    case kCtrlF:
      while (cursor <= length && !IsBlank(text, cursor)) ++cursor;
      while (cursor <= length && IsBlank(text, cursor)) ++cursor;
      return true;
    case kCtrlQ: cursor = 1; return true;
    case kCtrlZ: cursor = length + 1; return true;
    case kCtrlT: cursor = (cursor & kTabMask) + kTabStep; return true;
    case kCtrlB: cursor = (cursor - 1) & kTabMask; return true;
    default: return false;
  }
}

// Shows the text in the field at (x, y), scrolled so that the cursor lies between the markers.
void Draw(const EditorHooks& hooks, const std::string& text, int cursor, int x, int y, View& view) {
  view.length = static_cast<int>(text.size());
  Scroll(view, cursor);
  std::string field = text.substr(std::min(text.size(), static_cast<size_t>(view.offset - 1)),
                                  static_cast<size_t>(view.width));
  field.resize(static_cast<size_t>(view.width), ' ');
  if (view.left()) field.front() = static_cast<char>(LineEditor::kLeftMarker);
  if (view.right()) field.back() = static_cast<char>(LineEditor::kRightMarker);
  hooks.write_at(field, x, y);
  hooks.move_cursor(x + cursor - view.offset, y);
}

// The next key the field takes (a small letter may stand for its capital); the others are refused.
uint8_t ReadAcceptedKey(const EditorHooks& hooks, const std::function<bool(uint8_t)>& accepted,
                        const CharSet& terminators) {
  for (;;) {
    uint8_t code = hooks.read_key();
    // A small letter that is not taken stands for its capital, unless that would end the editing.
    if (!accepted(code) && code >= 'a' && code <= 'z') {
      uint8_t capital = static_cast<uint8_t>(code - 'a' + 'A');
      if (accepted(capital) && !terminators.Contains(capital)) code = capital;
    }
    if (accepted(code)) return code;
    hooks.refused();
  }
}

}  // namespace

void LineEditor::ApplyKey(uint8_t code, EditState& s) {
  std::string& text = s.text;
  int& cursor = s.cursor;
  const int length = static_cast<int>(text.size());
  if (MoveCursor(code, text, length, cursor)) return;
  switch (code) {
    case kCtrlV:
      insert_mode_ = !insert_mode_;
      ApplyInsertMode();
      break;
    case kCtrlG:
    case kCtrlL:
      if (cursor <= length) text.erase(static_cast<size_t>(cursor - 1), 1);
      s.cleared = false;
      break;
    case kBackspace:
      if (cursor > 1) {
        s.cleared = false;
        --cursor;
        if (insert_mode_ || cursor == length) {
          text.erase(static_cast<size_t>(cursor - 1), 1);
        } else {
          text[static_cast<size_t>(cursor - 1)] = ' ';
        }
      }
      break;
    case kTab:
      if (static_cast<int>(text.size()) > s.max_len - 1) {
        text.resize(static_cast<size_t>(std::max(0, s.max_len - 1)));
      }
      text.insert(std::min(text.size(), static_cast<size_t>(cursor - 1)), 1, ' ');
      s.cleared = false;
      break;
    case kCtrlU:
      text = s.initial;
      cursor = s.initial_cursor;
      s.cleared = false;
      break;
    case kCtrlY:
      if (!s.cleared) {
        s.kept = text;
        s.kept_cursor = cursor;
        text.clear();
        cursor = 1;
      } else {
        text = s.kept;
        cursor = s.kept_cursor;
      }
      s.cleared = !s.cleared;
      break;
    case kCtrlJ: hooks_.help(); break;
    default:
      if (code < kFirstPrintable || cursor > s.max_len) {
        hooks_.refused();
      } else {
        if (insert_mode_) {
          text.insert(static_cast<size_t>(cursor - 1), 1, static_cast<char>(code));
        } else if (cursor <= length) {
          text[static_cast<size_t>(cursor - 1)] = static_cast<char>(code);
        } else {
          text += static_cast<char>(code);
        }
        ++cursor;
      }
      break;
  }
}

std::string LineEditor::EditLine(int x, int y, const std::string& initial, int max_len, int cursor,
                                 const CharSet& allowed, CharSet terminators, uint8_t* key) {
  x = NormalColumn(x);
  y = NormalRow(y);
  max_len = std::max(max_len, 0);
  cursor = std::min(cursor, static_cast<int>(initial.size()) + 1);

  int width = width_ != 0 ? width_ : max_len;
  if (width + x > ScreenWidth()) width = ScreenWidth() - x + 1;
  width = std::max(1, std::min(width, max_len));

  terminators.Add(kReturn).Add(kEsc);
  auto accepted = [&](uint8_t c) {
    return allowed.Contains(c) || kEditingCodes.Contains(c) || terminators.Contains(c);
  };

  EditState state{initial, cursor, max_len, initial, cursor, false, std::string(), 1};
  View view{cursor - width > 1 ? cursor - width : 1, width, 0};
  ApplyInsertMode();

  uint8_t code;
  for (;;) {
    if (static_cast<int>(state.text.size()) > max_len) state.text.resize(static_cast<size_t>(max_len));
    state.cursor = std::clamp(state.cursor, 1, static_cast<int>(state.text.size()) + 1);
    Draw(hooks_, state.text, state.cursor, x, y, view);
    code = ReadAcceptedKey(hooks_, accepted, terminators);
    if (terminators.Contains(code)) break;
    ApplyKey(code, state);
  }

  *key = code;
  std::string text = code == kEsc ? initial : state.text;
  std::string field = text.substr(0, static_cast<size_t>(width));
  field.resize(static_cast<size_t>(width), ' ');
  hooks_.write_at(field, x, y);
  width_ = 0;
  return text;
}

}  // namespace jf
