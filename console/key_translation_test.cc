// Key translation and the editor's key table: PC keys to the editor's codes.
#include "console/key_translation.h"

#include <gtest/gtest.h>

#include <string>

namespace jf {
namespace {

// Short names for the KeyEvent fields in the cases below. Shift is detected by masking with
// kShiftState, and the Shift cases rely on kLeftShift passing that mask.
constexpr uint8_t kGrey = kGreyKeyCharacter;
constexpr uint8_t kShift = kLeftShift;
constexpr uint8_t kCtrl = kCtrlState;

// What one key puts into the editor's queue.
std::string Queued(const KeyEvent& event, const KeyMacroTable& table) {
  TranslatedKey key = TranslateKeyEvent(event);
  return key.through_table ? table.Macro(key.code) : key.bytes;
}

TEST(KeyTranslationTest, PcKeysGiveTheEditorsCodes) {
  const KeyMacroTable table = EditorKeyTable();
  struct Case {
    const char* key;
    KeyEvent event;
    std::string queued;
  };
  // KeyEvent fields are the character, the scan code and the shift state. An empty expectation
  // means EditorKeyTable cleared that key's code.
  const Case cases[] = {
      {"Left", {kGrey, scan::kLeft, 0}, "\x13"},
      {"Right", {kGrey, scan::kRight, 0}, "\x04"},
      {"Home", {kGrey, scan::kHome, 0}, "\x11"},
      {"End", {kGrey, scan::kEnd, 0}, "\x1a"},
      {"Ins", {kGrey, scan::kIns, 0}, "\x16"},
      {"Del", {kGrey, scan::kDel, 0}, "\x07"},
      {"Ctrl+Left", {kGrey, scan::kLeft, kCtrl}, "\x01"},
      {"Ctrl+Right", {kGrey, scan::kRight, kCtrl}, "\x06"},
      {"Ctrl+Home", {kGrey, scan::kHome, kCtrl}, "\x15"},
      {"Ctrl+End", {kGrey, scan::kEnd, kCtrl}, "\x11\x19"},
      {"Ctrl+PgUp", {kGrey, scan::kPgUp, kCtrl}, "\x11\x12"},
      {"Ctrl+PgDn", {kGrey, scan::kPgDn, kCtrl}, "\x11\x03"},
      {"Shift+Del", {kGrey, scan::kDel, kShift}, "\x19"},
      {"keypad decimal point", {'.', scan::kDel, 0}, "\x19"},
      {"Backspace", {'\b', scan::kBackspace, 0}, "\b"},
      {"Ctrl+Backspace", {0x7F, scan::kBackspace, 0}, "\x7f"},
      {"Tab", {'\t', scan::kTab, 0}, "\t"},
      {"Shift+Tab", {0, scan::kTab, kShift}, "\x0c"},
      {"Enter", {'\r', scan::kEnter, 0}, "\r"},
      {"Shift+Enter", {'\r', scan::kEnter, kShift}, "\r"},
      {"keypad Enter", {'\r', 0xE0, 0}, "\r"},
      {"Esc", kEscKeyEvent, "\x1b"},
      {"Shift+Esc", {0x1B, scan::kEsc, kShift}, "\x1b"},
      {"F1", {0, scan::kF1, 0}, "\x0a"},
      {"Up", {kGrey, scan::kUp, 0}, "\x05"},
      {"Down", {kGrey, scan::kDown, 0}, "\x18"},
      {"PgUp", {kGrey, scan::kPgUp, 0}, "\x12"},
      {"PgDn", {kGrey, scan::kPgDn, 0}, "\x03"},
      {"Left with character 0", {0, scan::kLeft, 0}, "\x13"},
      {"Shift+Left", {kGrey, scan::kLeft, kShift}, ""},
      {"Shift+Home", {kGrey, scan::kHome, kShift}, ""},
      {"Shift+Ins", {kGrey, scan::kIns, kShift}, ""},
      {"Ctrl+Up", {kGrey, scan::kUp, kCtrl}, ""},
      {"F2", {0, 0x3C, 0}, ""},
      {"keypad +", {'+', 0x4E, 0}, "+"},
      {"keypad -", {'-', 0x4A, 0}, "-"},
      {"keypad *", {'*', 0x37, 0}, "*"},
      {"keypad /", {'/', 0xE0, 0}, "/"},
      {"keypad 7 with NumLock", {'7', 0x47, 0}, "7"},
      {"Shift+Space", {' ', scan::kSpace, kShift}, " "},
      {"Ctrl+Space", {' ', scan::kSpace, kCtrl}, " "},
      {"Shift+Alt+3", {0, 0x04, kShift | kAltState}, "\x0b" "3"},
      {"Alt+1", {0, 0x78, kAltState}, "\x11" "1"},
      {"a letter", {'x', 0, 0}, "x"},
      {"a code page 850 letter", {0x81, 0, 0}, "\x81"},
      {"Ctrl-S typed", {0x13, 0, 0}, "\x13"},
      {"an unassignable scan code", {0, 0x72, 0}, std::string("\x00", 1) + "\x72"},
  };
  // The key name is printed with a failure, so a broken case can be found.
  for (const Case& c : cases) EXPECT_EQ(Queued(c.event, table), c.queued) << c.key;
}

TEST(KeyMacroTableTest, AssignableCodesAndAliases) {
  EXPECT_TRUE(IsAssignableKeyCode(1));
  EXPECT_FALSE(IsAssignableKeyCode(3));
  EXPECT_FALSE(IsAssignableKeyCode(8));
  EXPECT_FALSE(IsAssignableKeyCode(41));
  EXPECT_FALSE(IsAssignableKeyCode(114));
  EXPECT_FALSE(IsAssignableKeyCode(186));
  EXPECT_TRUE(IsAssignableKeyCode(187));
  EXPECT_TRUE(IsAssignableKeyCode(255));

  KeyMacroTable table;
  // The first code of the Home pair sets both 71 and 212; the empty result is the previous, unset
  // text.
  EXPECT_EQ(table.SetKeyMacro("a", 71, true), "");
  EXPECT_EQ(table.Macro(71), "a");
  EXPECT_EQ(table.Macro(212), "a");           // Home's alias
  // Setting the second code of a pair returns its old text and leaves the first code alone.
  EXPECT_EQ(table.SetKeyMacro("b", 212), "a");  // the second code of a pair gives no alias back
  EXPECT_EQ(table.Macro(71), "a");
  EXPECT_EQ(table.SetKeyMacro("c", 8), "");   // not assignable: left alone
  EXPECT_EQ(table.Macro(8), "");
  EXPECT_EQ(table.SetKeyMacro("d", 237, true), "");
  // 237 is the first code of the pair {237, 7}, so 7 receives its text too.
  EXPECT_EQ(table.Macro(7), "d");             // keypad decimal point and Shift+Del
}

TEST(EditKeyReaderTest, QueuesSubstitutionsAndEndsWithEsc) {
  const KeyMacroTable table = EditorKeyTable();
  // Ctrl+End queues two bytes and Shift+Left queues none, so the reader moves straight on to the
  // next event for "z".
  ListKeyEventSource source({{kGrey, scan::kEnd, kCtrl}, {kGrey, scan::kLeft, kShift}, {'z', 0, 0}});
  EditKeyReader reader(source, table);
  EXPECT_EQ(reader.ReadEditKey(), 0x11);
  EXPECT_EQ(reader.ReadEditKey(), 0x19);
  EXPECT_EQ(reader.ReadEditKey(), 'z');  // Shift+Left gave nothing
  // An exhausted source keeps giving Esc, so every later read ends with it.
  EXPECT_EQ(reader.ReadEditKey(), 0x1B);  // the end of the input
  EXPECT_EQ(reader.ReadEditKey(), 0x1B);
}

}  // namespace
}  // namespace jf
