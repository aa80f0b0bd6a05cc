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

std::string LineEditor::EditLine(int x, int y, const std::string& initial, int max_len, int cursor,
                                 const CharSet& allowed, CharSet terminators, uint8_t* key) {
  x = NormalColumn(x);
  y = NormalRow(y);
  max_len = std::max(max_len, 0);
  std::string text = initial;
  cursor = std::min(cursor, static_cast<int>(text.size()) + 1);

  int width = width_ != 0 ? width_ : max_len;
  if (width + x > ScreenWidth()) width = ScreenWidth() - x + 1;
  width = std::max(1, std::min(width, max_len));

  terminators.Add(kReturn).Add(kEsc);
  auto accepted = [&](uint8_t c) {
    return allowed.Contains(c) || kEditingCodes.Contains(c) || terminators.Contains(c);
  };

  const int initial_cursor = cursor;
  bool cleared = false;
  std::string kept;
  int kept_cursor = 1;
  View view{cursor - width > 1 ? cursor - width : 1, width, 0};
  ApplyInsertMode();

  uint8_t code;
  for (;;) {
    if (static_cast<int>(text.size()) > max_len) text.resize(static_cast<size_t>(max_len));
    const int length = static_cast<int>(text.size());
    cursor = std::clamp(cursor, 1, length + 1);

    view.length = length;
    Scroll(view, cursor);
    std::string field = text.substr(std::min(text.size(), static_cast<size_t>(view.offset - 1)),
                                    static_cast<size_t>(width));
    field.resize(static_cast<size_t>(width), ' ');
    if (view.left()) field.front() = static_cast<char>(kLeftMarker);
    if (view.right()) field.back() = static_cast<char>(kRightMarker);
    hooks_.write_at(field, x, y);
    hooks_.move_cursor(x + cursor - view.offset, y);

    for (;;) {
      code = hooks_.read_key();
      if (!accepted(code) && code >= 'a' && code <= 'z') {
        uint8_t capital = static_cast<uint8_t>(code - 'a' + 'A');
        if (accepted(capital) && !terminators.Contains(capital)) code = capital;
      }
      if (accepted(code)) break;
      hooks_.refused();
    }
    if (terminators.Contains(code)) break;

    switch (code) {
      case kCtrlS: --cursor; break;
      case kCtrlD: ++cursor; break;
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
        break;
      case kCtrlF:
        while (cursor <= length && !IsBlank(text, cursor)) ++cursor;
        while (cursor <= length && IsBlank(text, cursor)) ++cursor;
        break;
      case kCtrlQ: cursor = 1; break;
      case kCtrlZ: cursor = length + 1; break;
      case kCtrlT: cursor = (cursor & kTabMask) + kTabStep; break;
      case kCtrlB: cursor = (cursor - 1) & kTabMask; break;
      case kCtrlV:
        insert_mode_ = !insert_mode_;
        ApplyInsertMode();
        break;
      case kCtrlG:
      case kCtrlL:
        if (cursor <= length) text.erase(static_cast<size_t>(cursor - 1), 1);
        cleared = false;
        break;
      case kBackspace:
        if (cursor > 1) {
          cleared = false;
          --cursor;
          if (insert_mode_ || cursor == length) {
            text.erase(static_cast<size_t>(cursor - 1), 1);
          } else {
            text[static_cast<size_t>(cursor - 1)] = ' ';
          }
        }
        break;
      case kTab:
        if (static_cast<int>(text.size()) > max_len - 1) text.resize(static_cast<size_t>(std::max(0, max_len - 1)));
        text.insert(std::min(text.size(), static_cast<size_t>(cursor - 1)), 1, ' ');
        cleared = false;
        break;
      case kCtrlU:
        text = initial;
        cursor = initial_cursor;
        cleared = false;
        break;
      case kCtrlY:
        if (!cleared) {
          kept = text;
          kept_cursor = cursor;
          text.clear();
          cursor = 1;
        } else {
          text = kept;
          cursor = kept_cursor;
        }
        cleared = !cleared;
        break;
      case kCtrlJ: hooks_.help(); break;
      default:
        if (code < kFirstPrintable || cursor > max_len) {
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

  *key = code;
  if (code == kEsc) text = initial;
  std::string field = text.substr(0, static_cast<size_t>(width));
  field.resize(static_cast<size_t>(width), ' ');
  hooks_.write_at(field, x, y);
  width_ = 0;
  return text;
}

}  // namespace jf
