// The line editor on an in-memory screen with key codes given in advance.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_translation.h"
#include "console/screen_size.h"

namespace jf {
namespace {

// Excludes 0x7F and 0xFF, so those bytes count as not allowed in every test that uses this set.
constexpr CharSet kPrintable = CharSet().AddRange(0x20, 0x7E).AddRange(0x80, 0xFE);
constexpr CharSet kCapitals = CharSet().AddRange('A', 'Z');
constexpr CharSet kLetters = CharSet().AddRange('A', 'Z').AddRange('a', 'z');
// The editor's scroll markers as one-character strings, so expected rows can be built by
// concatenation.
const std::string kLeft(1, static_cast<char>(LineEditor::kLeftMarker));
const std::string kRight(1, static_cast<char>(LineEditor::kRightMarker));

// What the screen showed each time the editor asked for a key.
struct Snapshot {
  std::string row;
  int cursor_x;
  CursorShape shape;
};

// Uses an 80 by 25 memory screen and sets the screen size to match, because negative field columns
// are normalised against ScreenWidth. The destructor makes the size be read from the terminal
// again.
class LineEditorTest : public ::testing::Test {
 protected:
  LineEditorTest() : screen_(80, 25), editor_(Hooks()) { SetScreenSizeForTesting(80, 25); }
  ~LineEditorTest() override { SetScreenSizeForTesting(0, 0); }

  // Before each key the editor asks for, the hook records row 1, the cursor column and the cursor
  // shape. It then hands over the next queued key. Once the queue is empty it returns Esc without
  // advancing next_, so every edit ends even if its keys would not end it.
  EditorHooks Hooks() {
    EditorHooks hooks = ScreenEditorHooks(screen_, [this] {
      snapshots_.push_back({screen_.Row(1), screen_.cursor_x(), screen_.shape()});
      return next_ < keys_.size() ? static_cast<uint8_t>(keys_[next_++]) : LineEditor::kEsc;
    });
    hooks.refused = [this] { ++refusals_; };
    hooks.help = [this] { ++helps_; };
    return hooks;
  }

  // Resets only the key queue and the snapshots; refusals_, helps_ and editor_ keep their state,
  // so insert mode and width carry over from one call to the next. The field is always on row 1
  // and has no extra terminators.
  std::string Edit(const std::string& text, const std::string& keys, int cursor = 1, int max_len = 255,
                   const CharSet& allowed = kPrintable, int x = 1) {
    keys_ = keys;
    next_ = 0;
    snapshots_.clear();
    return editor_.EditLine(x, 1, text, max_len, cursor, allowed, CharSet(), &key_);
  }

  MemoryScreen screen_;
  LineEditor editor_;
  std::string keys_;
  size_t next_ = 0;
  std::vector<Snapshot> snapshots_;
  uint8_t key_ = 0;
  int refusals_ = 0;
  int helps_ = 0;
};

TEST_F(LineEditorTest, EditingCodes) {
  struct Case {
    const char* what;
    std::string text;
    int cursor;
    std::string keys;
    std::string result;
  };
  const Case cases[] = {
      {"typing overwrites at first", "abcdef", 1, "XY\r", "XYcdef"},
      {"Ins switches to insert", "abcdef", 1, "\x16XY\r", "XYabcdef"},
      {"typing at the end appends", "ab", 1, "\x1a" "c\r", "abc"},
      {"Right, Right, Left", "abc", 1, "\x04\x04\x13X\r", "aXc"},
      {"End then Home", "abc", 1, "\x1a\x11Z\r", "Zbc"},
      {"Left stops at 1", "abc", 1, "\x13\x13X\r", "Xbc"},
      {"Right stops after the end", "ab", 1, "\x04\x04\x04\x04X\r", "abX"},
      {"the cursor starts at most after the end", "ab", 9, "X\r", "abX"},
      {"word right twice", "one two  three", 1, "\x06\x06X\r", "one two  Xhree"},
      {"word right stops after the end", "one", 1, "\x06\x06X\r", "oneX"},
      {"word left from the end", "one two  three", 15, "\x01X\r", "one two  Xhree"},
      {"word left from a word's first letter", "one two  three", 10, "\x01X\r", "one Xwo  three"},
      {"word left within the first word", "one two", 3, "\x01X\r", "Xne two"},
      {"Del deletes under the cursor", "abc", 2, "\x07\r", "ac"},
      {"Shift+Tab deletes as Del", "abc", 2, "\x0c\r", "ac"},
      {"Del after the end does nothing", "abc", 4, "\x07\r", "abc"},
      {"Backspace in overwrite leaves a blank", "abc", 3, "\b\r", "a c"},
      {"Backspace on the last character shortens", "abc", 4, "\b\r", "ab"},
      {"Backspace in insert mode deletes", "abc", 3, "\x16\b\r", "ac"},
      {"Backspace at 1 does nothing", "abc", 1, "\b\r", "abc"},
      {"Tab inserts a blank", "abc", 2, "\t\r", "a bc"},
      {"Ctrl-U gives back the initial text", "abc", 1, "XY\x15\r", "abc"},
      {"Ctrl-Y clears", "abc", 2, "\x19\r", ""},
      {"Ctrl-Y twice restores", "abc", 2, "\x19\x19\r", "abc"},
      {"typing between two Ctrl-Y keeps the kept copy", "abc", 2, "\x19Z\x19\r", "abc"},
      {"Ctrl-Y restores the cursor", "abc", 2, "\x19\x19X\r", "aXc"},
      {"Esc gives back the initial text", "abc", 1, "XY\x1b", "abc"},
      {"Ctrl-T from 1 to 8", "aaaaaaaaaaaaaaaaaaaa", 1, "\x14X\r", "aaaaaaaXaaaaaaaaaaaa"},
      {"Ctrl-T from 8 to 16", "aaaaaaaaaaaaaaaaaaaa", 8, "\x14X\r", "aaaaaaaaaaaaaaaXaaaa"},
      {"Ctrl-B from 9 to 8", "aaaaaaaaaaaaaaaaaaaa", 9, "\x02X\r", "aaaaaaaXaaaaaaaaaaaa"},
      {"Ctrl-B from 8 to 1", "aaaaaaaaaaaaaaaaaaaa", 8, "\x02X\r", "Xaaaaaaaaaaaaaaaaaaa"},
      {"Ctrl-T beyond the end stops after it", "abc", 1, "\x14X\r", "abcX"},
      {"unknown control codes are refused", "abc", 1, "\x05\x12\x03X\r", "Xbc"},
  };
  for (const Case& c : cases) {
    // A new editor for each case, so insert mode switched on by an earlier case does not change
    // later results.
    LineEditor fresh(Hooks());
    keys_ = c.keys;
    next_ = 0;
    EXPECT_EQ(fresh.EditLine(1, 1, c.text, 255, c.cursor, kPrintable, CharSet(), &key_), c.result) << c.what;
    // Checks that every given key was read, so no case passes because its edit ended early.
    EXPECT_EQ(next_, c.keys.size()) << c.what;
  }
}

TEST_F(LineEditorTest, LimitsAndAllowedCharacters) {
  // With MaxLen 3, End puts the cursor after "ab", X fills the third place, and Y and Z are
  // refused.
  EXPECT_EQ(Edit("ab", "\x1aXYZ\r", 1, 3), "abX");
  EXPECT_EQ(refusals_, 2);  // beyond MaxLen
  EXPECT_EQ(Edit("abc", "\x16Z\r", 1, 3), "Zab");  // insert mode pushes the last character out
  // Insert mode is still on from the call before, so Tab gives " abc", cut to " ab". Ins then
  // switches insert mode off for the calls that follow.
  EXPECT_EQ(Edit("abc", "\t\x16\r", 1, 3), " ab");     // Tab makes room within MaxLen
  // With no editing, an initial text longer than MaxLen comes back cut to MaxLen.
  EXPECT_EQ(Edit("abcdef", "\r", 1, 3), "abc");

  refusals_ = 0;
  // The digit, hyphen and full stop are not letters and are refused (3). The b overwrites the a in
  // overwrite mode.
  EXPECT_EQ(Edit("ab", "1-.b\r", 1, 255, kLetters), "bb");
  EXPECT_EQ(refusals_, 3);
  EXPECT_EQ(Edit("AB", "xy\r", 1, 255, kCapitals), "XY");  // small letters typed as capitals
  // This key runs the help hook and leaves the text as it was; Return then ends the edit, as key_
  // reports.
  EXPECT_EQ(Edit("ab", "\x0a\r"), "ab");
  EXPECT_EQ(helps_, 1);
  EXPECT_EQ(key_, LineEditor::kReturn);
}

TEST_F(LineEditorTest, Terminators) {
  // Calls editor_ directly so that 'q' can be passed as an extra terminator. The edit made before
  // 'q' is kept in the result.
  keys_ = "aq";
  next_ = 0;
  EXPECT_EQ(editor_.EditLine(1, 1, "xyz", 255, 1, kPrintable, CharSet().Add('q'), &key_), "ayz");
  EXPECT_EQ(key_, 'q');
  EXPECT_EQ(Edit("xyz", "ab\x1b"), "xyz");
  EXPECT_EQ(key_, LineEditor::kEsc);
  // Columns 4 and 5 must be blank: the typed "ab" overwrote only the first two cells, and
  // redrawing the initial text puts them back.
  EXPECT_EQ(screen_.Row(1).substr(0, 5), "xyz  ");  // the field shows the initial text again
  EXPECT_EQ(Edit("xyz", ""), "xyz");                   // no more keys: Esc
  EXPECT_EQ(key_, LineEditor::kEsc);
}

TEST_F(LineEditorTest, ScrollingWithMarkers) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  editor_.SetWidth(10);
  // Cursor 25 of 30 in a 10-cell field: column 1 holds the left marker, columns 2 to 9 hold
  // characters 18 to 25, and column 10 holds the right marker, which puts the cursor on column 9.
  // Column 11 lies outside the field and stays blank.
  Edit(text, "\r", 25);
  ASSERT_FALSE(snapshots_.empty());
  EXPECT_EQ(snapshots_[0].row.substr(0, 11), kLeft + text.substr(17, 8) + kRight + " ");
  EXPECT_EQ(snapshots_[0].cursor_x, 9);
  // The end of the call draws the text from its first character, without markers.
  EXPECT_EQ(screen_.Row(1).substr(0, 11), text.substr(0, 10) + " ");

  editor_.SetWidth(10);
  // With the cursor after the end (31), the last nine characters fill columns 2 to 10 and the
  // cursor sits on column 11, just past the field.
  Edit(text, "\r", 31);
  EXPECT_EQ(snapshots_[0].row.substr(0, 10), kLeft + text.substr(21, 9));
  EXPECT_EQ(snapshots_[0].cursor_x, 11);

  editor_.SetWidth(10);
  // A text that exactly fills the width needs no markers, even with the cursor after its end.
  Edit("abcdefghij", "\r", 11);
  EXPECT_EQ(snapshots_[0].row.substr(0, 10), "abcdefghij");
  EXPECT_EQ(snapshots_[0].cursor_x, 11);

  // Moving left from the end scrolls only when the cursor reaches the left marker; Home shows the start with a
  // right marker.
  editor_.SetWidth(10);
  Edit(text, "\x13\x13\x11\r", 31);
  // One snapshot before each of the four keys: the initial view, after each Left, and after Home.
  ASSERT_EQ(snapshots_.size(), 4u);
  EXPECT_EQ(snapshots_[1].row.substr(0, 10), kLeft + text.substr(21, 9));
  // The first Left moves onto character 30 in column 10 without scrolling; the second moves to
  // column 9, still next to the left marker.
  EXPECT_EQ(snapshots_[1].cursor_x, 10);
  EXPECT_EQ(snapshots_[2].row.substr(0, 10), kLeft + text.substr(21, 9));
  EXPECT_EQ(snapshots_[2].cursor_x, 9);
  EXPECT_EQ(snapshots_[3].row.substr(0, 10), text.substr(0, 9) + kRight);
  EXPECT_EQ(snapshots_[3].cursor_x, 1);
}

TEST_F(LineEditorTest, WidthAppliesToOneCallAndIsClippedAtTheScreenEdge) {
  const std::string text(30, 'x');
  editor_.SetWidth(5);
  // A width of 5 shows four characters and a right marker, and column 6 is left alone.
  Edit(text, "\r");
  EXPECT_EQ(snapshots_[0].row.substr(0, 6), "xxxx" + kRight + " ");
  Edit(text, "\r");  // no width: MaxLen, cut at the screen's edge
  // The whole 30-character text fits within the 80 columns, so no marker is shown and column 31
  // stays blank.
  EXPECT_EQ(snapshots_[0].row.substr(0, 31), text + " ");

  editor_.SetWidth(10);
  Edit(text, "\r", 1, 255, kPrintable, 75);  // columns 75 to 80: six cells
  // x = 75 with width 10 leaves only columns 75 to 80, so five characters and the marker are
  // shown.
  EXPECT_EQ(snapshots_[0].row.substr(74), "xxxxx" + kRight);

  editor_.SetWidth(0);
  // -9 + 80 = 71, so the field covers columns 71 to 80: nine characters and the right marker.
  Edit(text, "\r", 1, 255, kPrintable, -9);  // counted back from the right edge: column 71
  EXPECT_EQ(snapshots_[0].row.substr(70), "xxxxxxxxx" + kRight);
}

TEST_F(LineEditorTest, InsertModeOutlivesTheCallAndSetsTheCursorShape) {
  EXPECT_FALSE(editor_.insert_mode());
  Edit("abc", "\r");
  EXPECT_EQ(snapshots_[0].shape, CursorShape::kNormal);
  Edit("abc", "\x16X\r");
  // Snapshot 1 is taken after Ins, when the cursor has already turned into a block.
  EXPECT_EQ(snapshots_[1].shape, CursorShape::kBlock);
  EXPECT_TRUE(editor_.insert_mode());
  // The third call starts in insert mode, so Y is inserted rather than overwriting a.
  EXPECT_EQ(Edit("abc", "Y\r"), "Yabc");
  EXPECT_EQ(snapshots_[0].shape, CursorShape::kBlock);
  // The call leaves the screen with the block cursor rather than resetting it.
  EXPECT_EQ(screen_.shape(), CursorShape::kBlock);
}

TEST_F(LineEditorTest, PcKeysThroughTheTranslation) {
  // Ctrl+PgUp goes to the start (Ctrl-Q); the Ctrl-R after it is refused.
  const KeyMacroTable table = EditorKeyTable();
  // Grey keys share this character and are told apart by their scan codes.
  const uint8_t grey = kGreyKeyCharacter;
  ListKeyEventSource source({{grey, scan::kEnd, 0},
                             {grey, scan::kLeft, 0},
                             {'\b', scan::kBackspace, 0},
                             {grey, scan::kPgUp, kCtrlState},
                             {grey, scan::kDel, 0},
                             {grey, scan::kIns, 0},
                             {'Z', 0, 0},
                             {grey, scan::kRight, kCtrlState},
                             {'W', 0, 0},
                             {'\r', scan::kEnter, 0}});
  EditKeyReader reader(source, table);
  // Keys come through the translation table instead of the fixture's queue. There is no Esc
  // fallback here, so the event list ends with Enter.
  EditorHooks hooks = ScreenEditorHooks(screen_, [&reader] { return reader.ReadEditKey(); });
  int refused = 0;
  hooks.refused = [&refused] { ++refused; };
  LineEditor editor(hooks);
  uint8_t key = 0;
  // Trace: End puts the cursor at 8 and Left at 7. Backspace in overwrite mode blanks position 6,
  // giving "one t o". Going to the start and Del give "ne t o". Ins, then Z, give "Zne t o".
  // Ctrl+Right reaches the t at position 5, where W is inserted, giving "Zne Wt o".
  EXPECT_EQ(editor.EditLine(1, 1, "one two", 255, 1, kPrintable, CharSet(), &key), "Zne Wt o");
  EXPECT_EQ(key, LineEditor::kReturn);
  EXPECT_EQ(refused, 1);
}

}  // namespace
}  // namespace jf
