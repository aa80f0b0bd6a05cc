// The console screen: text written at positions with colour attributes, the cursor and its shape. Texts are in
// code page 850, one byte per cell. Columns and rows count from 1; a value of 0 or less counts back from the far
// edge (X + ScreenWidth, Y + ScreenHeight), so (0, 0) is the last cell of the last row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jf {

// The colour attribute in force at start (light grey on black, the console's default).
constexpr uint8_t kStartAttr = 0x07;
// An attribute word: low byte the colour attribute, high byte the mask.
constexpr uint16_t AttributeWord(uint8_t attribute, uint8_t mask = 0) {
  return static_cast<uint16_t>(attribute | (mask << 8));
}

enum class CursorShape { kNormal, kBlock };

int NormalColumn(int x);
int NormalRow(int y);

// One stretch of a text written with one attribute word.
struct AttributeRun {
  uint16_t attribute = 0;
  std::string text;
};
// Splits a text at its attribute changes: the bytes 0x01 0x14 a switch to attribute a (mask 0) for what follows.
std::vector<AttributeRun> SplitAttributeRuns(const std::string& text, uint16_t attribute);

class Screen {
 public:
  virtual ~Screen() = default;
  // Writes text at (x, y) without moving the cursor, honouring attribute changes and the mask (a cell keeps
  // the colour bits the mask has set); clipped at the right edge.
  virtual void WriteAt(uint16_t attribute, const std::string& text, int y, int x) = 0;
  virtual void MoveCursor(int x, int y) = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
};

// A screen in memory (for tests, and where standard output is no terminal): cells of character and attribute.
class MemoryScreen : public Screen {
 public:
  MemoryScreen(int columns, int rows);
  void WriteAt(uint16_t attribute, const std::string& text, int y, int x) override;
  void MoveCursor(int x, int y) override;
  void SetCursorShape(CursorShape shape) override { shape_ = shape; }

  // The characters of row y (1-based), all columns.
  std::string Row(int y) const;
  uint8_t AttributeAt(int x, int y) const;
  int cursor_x() const { return cursor_x_; }
  int cursor_y() const { return cursor_y_; }
  CursorShape shape() const { return shape_; }

 private:
  struct Cell {
    char character = ' ';
    uint8_t attribute = kStartAttr;
  };
  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int cursor_x_ = 1;
  int cursor_y_ = 1;
  CursorShape shape_ = CursorShape::kNormal;
};

// A VT100/ANSI terminal on standard output: cursor placement (CUP), colours (SGR from the attribute nibbles; the
// start attribute is the terminal's own colours), cursor shape (DECSCUSR: a bar for the normal cursor, a block for
// the block cursor). Text is shown in the console's character set.
//
// In current-row mode the screen works on the row the cursor is on, whatever row it is given: a prompt that
// edits a value at the end of the output uses it, so no row number has to be known.
class Vt100Screen : public Screen {
 public:
  explicit Vt100Screen(bool current_row_only = false) : current_row_only_(current_row_only) {}
  void WriteAt(uint16_t attribute, const std::string& text, int y, int x) override;
  void MoveCursor(int x, int y) override;
  void SetCursorShape(CursorShape shape) override;

  // What puts the terminal back as it was: the terminal's own cursor shape and colours.
  static std::string RestoreText();

 private:
  std::string Position(int x, int y) const;
  bool current_row_only_;
};

// The escape sequences the VT100 screen writes.
std::string CursorPositionSequence(int x, int y);
std::string CursorColumnSequence(int x);
std::string AttributeSequence(uint8_t attribute);
std::string CursorShapeSequence(CursorShape shape);
constexpr char kClearToEndOfLine[] = "\x1b[K";

}  // namespace jf
