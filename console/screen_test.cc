// The console screen in memory and the VT100 sequences.
#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/screen_size.h"

namespace jf {
namespace {

// The size is set to match the 20 by 5 memory screens, because normalising columns and rows uses
// ScreenWidth and ScreenHeight, not the screen's own size.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { SetScreenSizeForTesting(20, 5); }
  ~ScreenTest() override { SetScreenSizeForTesting(0, 0); }
};

TEST_F(ScreenTest, MoveCursorCountsBackFromTheFarEdge) {
  MemoryScreen screen(20, 5);
  screen.MoveCursor(0, 0);
  EXPECT_EQ(screen.cursor_x(), 20);
  EXPECT_EQ(screen.cursor_y(), 5);
  screen.MoveCursor(-1, 2);
  EXPECT_EQ(screen.cursor_x(), 19);
  EXPECT_EQ(screen.cursor_y(), 2);
}

TEST_F(ScreenTest, WriteAtChangesAttributesMidTextAndHonoursTheMask) {
  MemoryScreen screen(20, 5);
  screen.MoveCursor(1, 1);
  // Written from column 3 of row 2; after "AB" the escape switches to 0x1E, so C and D get the new
  // attribute.
  screen.WriteAt(AttributeWord(0x07), "AB\x01\x14\x1E" "CD", 2, 3);
  EXPECT_EQ(screen.Row(2).substr(2, 4), "ABCD");
  EXPECT_EQ(screen.AttributeAt(3, 2), 0x07);
  EXPECT_EQ(screen.AttributeAt(4, 2), 0x07);
  EXPECT_EQ(screen.AttributeAt(5, 2), 0x1E);
  EXPECT_EQ(screen.AttributeAt(6, 2), 0x1E);
  EXPECT_EQ(screen.cursor_x(), 1);  // writing does not move the cursor

  // Mask 0xFF keeps every attribute bit, so x and y take the old colours of the cells they
  // overwrite.
  screen.WriteAt(AttributeWord(0x4F, 0xFF), "xy", 2, 4);
  EXPECT_EQ(screen.Row(2).substr(2, 4), "AxyD");
  EXPECT_EQ(screen.AttributeAt(4, 2), 0x07);
  EXPECT_EQ(screen.AttributeAt(5, 2), 0x1E);

  // From column 15 only six cells fit in 20 columns, so 6 to 9 are dropped.
  screen.WriteAt(AttributeWord(0x07), "0123456789", 1, 15);  // clipped at the right edge
  EXPECT_EQ(screen.Row(1), std::string(14, ' ') + "012345");
  // Empty text changes no cell.
  screen.WriteAt(AttributeWord(0x07), "", 1, 1);
  EXPECT_EQ(screen.Row(1)[0], ' ');
}

TEST(Vt100Test, Sequences) {
  EXPECT_EQ(CursorPositionSequence(7, 3), "\x1b[3;7H");
  EXPECT_EQ(CursorColumnSequence(12), "\x1b[12G");
  EXPECT_EQ(AttributeSequence(kStartAttr), "\x1b[0m");
  EXPECT_EQ(AttributeSequence(0x1E), "\x1b[0;93;44m");  // yellow on blue
  EXPECT_EQ(AttributeSequence(0x4F), "\x1b[0;97;41m");  // white on red
  EXPECT_EQ(CursorShapeSequence(CursorShape::kBlock), "\x1b[2 q");
  EXPECT_EQ(CursorShapeSequence(CursorShape::kNormal), "\x1b[5 q");
  EXPECT_EQ(Vt100Screen::RestoreText(), "\x1b[0 q\x1b[0m");
}

}  // namespace
}  // namespace jf
