/*
 * Puts text on two kinds of screen: a grid of character and attribute cells in memory, and a VT100
 * terminal driven by escape sequences. Both normalise coordinates against ScreenWidth and
 * ScreenHeight, not against their own size, and both split text into attribute runs at the 0x01
 * 0x14 escape. The memory screen merges each run's colour into the cells through the mask. The
 * terminal screen builds one string wrapped in cursor save and restore, so writing never moves the
 * cursor.
 */
#include "console/screen.h"

#include "console/screen_size.h"
#include "platform/console_text.h"
#include "platform/std_output.h"

namespace jf {
namespace {

constexpr char kAttributeEscape[] = "\x01\x14";
constexpr size_t kAttributeEscapeLength = 2;
constexpr char kSaveCursor[] = "\x1b" "7";
constexpr char kRestoreCursor[] = "\x1b" "8";
constexpr char kDefaultColours[] = "\x1b[0m";
constexpr char kDefaultCursorShape[] = "\x1b[0 q";
constexpr char kBarCursor[] = "\x1b[5 q";
constexpr char kBlockCursor[] = "\x1b[2 q";
// PC colour order (blue 1, green 2, red 4) to ANSI order (red 1, green 2, blue 4).
constexpr int kAnsiColour[] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kBright = 0x08;

}  // namespace

// x = 0 gives ScreenWidth and -1 gives ScreenWidth - 1; positive values pass through unchecked.
int NormalColumn(int x) { return x <= 0 ? x + ScreenWidth() : x; }
int NormalRow(int y) { return y <= 0 ? y + ScreenHeight() : y; }

// The result always has at least one run, and runs can be empty, for example when the text starts
// with an escape. An escape at the very end, with no value byte, keeps the attribute and adds an
// empty last run. Example: "AB", escape, 0x1E, "CD" under 0x07 gives {0x07, "AB"} and {0x1E,
// "CD"}. The new attribute is a single byte, so its mask is 0.
std::vector<AttributeRun> SplitAttributeRuns(const std::string& text, uint16_t attribute) {
  std::vector<AttributeRun> runs;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(kAttributeEscape, start);
    if (at == std::string::npos) {
      runs.push_back({attribute, text.substr(start)});
      return runs;
    }
    runs.push_back({attribute, text.substr(start, at - start)});
    size_t value = at + kAttributeEscapeLength;
    // The cast to uint8_t keeps a value byte of 0x80 or more from being sign-extended into the
    // mask byte.
    attribute = value < text.size() ? static_cast<uint8_t>(text[value]) : attribute;
    // Caps start at the size, because substr throws for a position beyond the end.
    start = std::min(value + 1, text.size());
  }
}

MemoryScreen::MemoryScreen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

void MemoryScreen::WriteAt(uint16_t attribute, const std::string& text, int y, int x) {
  x = NormalColumn(x);
  y = NormalRow(y);
  // A row outside the screen is dropped whole. Columns are checked per character while x keeps
  // advancing, so text starting left of column 1 shows only its tail.
  if (y < 1 || y > rows_) return;
  for (const AttributeRun& run : SplitAttributeRuns(text, attribute)) {
    const uint8_t colour = run.attribute & 0xFF;
    const uint8_t mask = run.attribute >> 8;
    for (char c : run.text) {
      if (x >= 1 && x <= columns_) {
        Cell& cell = cells_[static_cast<size_t>((y - 1) * columns_ + x - 1)];
        cell.character = c;
        // Bits set in the mask keep the cell's old attribute bits; mask 0xFF changes only the
        // character.
        cell.attribute = static_cast<uint8_t>((cell.attribute & mask) | (colour & ~mask));
      }
      ++x;
    }
  }
}

void MemoryScreen::MoveCursor(int x, int y) {
  cursor_x_ = NormalColumn(x);
  cursor_y_ = NormalRow(y);
}

// y is not checked and must be between 1 and rows_.
std::string MemoryScreen::Row(int y) const {
  std::string row;
  for (int x = 1; x <= columns_; ++x) row += cells_[static_cast<size_t>((y - 1) * columns_ + x - 1)].character;
  return row;
}

uint8_t MemoryScreen::AttributeAt(int x, int y) const {
  return cells_[static_cast<size_t>((y - 1) * columns_ + x - 1)].attribute;
}

std::string CursorPositionSequence(int x, int y) {
  return "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H";
}

std::string CursorColumnSequence(int x) { return "\x1b[" + std::to_string(x) + "G"; }

// Low nibble foreground, high nibble background; bit 3 selects the bright range (90 or 100).
// Example: 0x1E has fore 0xE, which is bright with colour 6, mapped to 3, giving 93; back 1 maps
// to 4, giving 44.
std::string AttributeSequence(uint8_t attribute) {
  // The start attribute becomes a plain reset, so the terminal shows its own colours rather than
  // grey on black.
  if (attribute == kStartAttr) return kDefaultColours;
  const uint8_t fore = attribute & 0x0F;
  const uint8_t back = (attribute >> 4) & 0x0F;
  return "\x1b[0;" + std::to_string((fore & kBright ? 90 : 30) + kAnsiColour[fore & 7]) + ";" +
         std::to_string((back & kBright ? 100 : 40) + kAnsiColour[back & 7]) + "m";
}

std::string CursorShapeSequence(CursorShape shape) {
  return shape == CursorShape::kBlock ? kBlockCursor : kBarCursor;
}

void Vt100Screen::WriteAt(uint16_t attribute, const std::string& text, int y, int x) {
  x = NormalColumn(x);
  y = NormalRow(y);
  // The room is counted to the terminal's width, and the text is cut across all runs, not per run.
  const int room = ScreenWidth() - x + 1;
  if (text.empty() || room <= 0) return;
  std::string out = kSaveCursor + Position(x, y);
  int written = 0;
  for (const AttributeRun& run : SplitAttributeRuns(text, attribute)) {
    // A mask keeps the colours on screen; a terminal cannot tell them, so such a run keeps the current ones.
    if ((run.attribute >> 8) == 0) out += AttributeSequence(run.attribute & 0xFF);
    // std::max stops a negative length once the earlier runs have used up the room; the count is
    // in code page 850 bytes, before conversion.
    std::string part = run.text.substr(0, static_cast<size_t>(std::max(0, room - written)));
    written += static_cast<int>(part.size());
    out += Cp850ToConsole(part, CurrentConsoleCharset());
  }
  // The colours are reset after every write, so other output to the terminal is not left in the
  // field's colours.
  out += kDefaultColours;
  out += kRestoreCursor;
  Out(out);
}

void Vt100Screen::MoveCursor(int x, int y) {
  Out(Position(NormalColumn(x), NormalRow(y)));
}

std::string Vt100Screen::Position(int x, int y) const {
  // Current-row mode sends only a column, so the given y has no effect.
  return current_row_only_ ? CursorColumnSequence(x) : CursorPositionSequence(x, y);
}

void Vt100Screen::SetCursorShape(CursorShape shape) { Out(CursorShapeSequence(shape)); }

std::string Vt100Screen::RestoreText() { return std::string(kDefaultCursorShape) + kDefaultColours; }

}  // namespace jf
