#include "jfile/interchange/def_format.h"

#include <gtest/gtest.h>

namespace jf {
namespace {

using Items = std::vector<std::string>;

TEST(DefFormatTest, KeyNamesAndExportNames) {
  EXPECT_EQ(PopupKey(7), "Popup7");
  EXPECT_EQ(DefaultKey(50), "Default50");
  EXPECT_EQ(SortPresetKey(1), "Sort1");
  EXPECT_EQ(FilterPresetKey(5), "Filter5");
  EXPECT_EQ(ExportCsvName("/d/a"), "/d/a.CSV");
  EXPECT_EQ(ExportCsvName("/d/a.txt"), "/d/a.txt");
  EXPECT_EQ(ExportDefName("/d/a.txt"), "/d/a.DEF");
  EXPECT_EQ(ExportDefName("/d/a"), "/d/a.DEF");
}

TEST(DefFormatTest, LineFeedSubstitute) {
  EXPECT_EQ(SubstituteLineFeeds("a\nb\r\n"), "a\xCF" "b\r\xCF");
  EXPECT_EQ(RestoreLineFeeds("a\xCF" "b"), "a\nb");
  EXPECT_EQ(DefValueText("a\r\nb\nc"), "a\xCF" "b\xCF" "c");
}

TEST(DefFormatTest, PresetValues) {
  SortPreset sort{"By name", {1, -2, 32767}};
  EXPECT_EQ(FormatSortPreset(sort), "\"By name\",1,-2,32767");
  EXPECT_EQ(FormatSortPreset(SortPreset{}), "\"\",0,0,0");

  FilterPreset filter{"Open, late", {"a", "", "x y", "", "z"}, 65535, {0, 1, -1, 127, -128}};
  EXPECT_EQ(FormatFilterPreset(filter), "\"Open, late\",\"a\",\"\",\"x y\",\"\",\"z\",65535,0,1,-1,127,-128");
}

TEST(DefFormatTest, SplitPresetItems) {
  struct Case {
    std::string value;
    int max_items;
    Items expected;
  };
  const Case cases[] = {
      {"\"By name\",1,-2,3", 4, {"By name", "1", "-2", "3"}},
      {"\"a,b\",1,,3", 4, {"a,b", "1", "", "3"}},          // a comma inside quotes, an empty item
      {"\"a\",1,2,3,4", 4, {"a", "1", "2", "3"}},          // items past the wanted count are left
      {"\"a\",1", 4, {"a", "1"}},                          // the text runs out
      {"\"open,1,2,3", 4, {}},                             // no closing quote: reading stops
      {"\"a\",\"b,1", 4, {"a"}},                           // stops at the second, unclosed item
      {"plain,\"q\"", 4, {"plain", "q"}},
      {",x", 4, {"x"}},                                    // one leading comma is dropped
      {"a,", 4, {"a", ""}},
      {"", 4, {}},
      {"\"a\"\"b\"", 4, {"a", "b"}},                       // the next item may follow the quote directly
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPresetItems(c.value, c.max_items), c.expected) << c.value;
}

TEST(DefFormatTest, FormattedPresetsSplitBack) {
  FilterPreset filter{"Late", {"a", "", "b c", "", "-"}, 12, {1, 0, -1, 2, 3}};
  EXPECT_EQ(SplitPresetItems(FormatFilterPreset(filter), kFilterPresetItems),
            (Items{"Late", "a", "", "b c", "", "-", "12", "1", "0", "-1", "2", "3"}));
  EXPECT_EQ(SplitPresetItems(FormatSortPreset({"", {0, 0, 0}}), kSortPresetItems), (Items{"", "0", "0", "0"}));
}

// The lines come out without carriage returns; a line holding none before its last byte is a view into the
// text, any other a copy, and the text is never written.
TEST(DefFormatTest, CsvLinesDropCarriageReturnsWithoutWritingTheText) {
  struct Case {
    std::string text;
    Items lines;
    bool copied;  // whether some line is a copy
  };
  const Case cases[] = {
      {"a,b\nc", {"a,b", "c"}, false},
      {"a\r\nb\r\n", {"a", "b"}, false},               // a carriage return ending a line only shortens it
      {"a\rb\r\nc\n", {"ab", "c"}, true},
      {"x\r\r\ry\rz\n\rw", {"xyz", "w"}, true},
      {"a\r\r\nb", {"a", "b"}, true},
      {"\r\n\n\r", {"", "", ""}, false},
      {"x\ny\x1A" "z\r\nw\rv", {"x", "y"}, false},     // the text ends at its Ctrl-Z byte
      {"\x1A" "a\n", {}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    Items lines;
    bool copied = false;
    size_t raw_start = 0;
    ForEachCsvLine(text, [&](std::string_view line, bool copy) {
      if (copy) {
        copied = true;
      } else {
        EXPECT_EQ(static_cast<size_t>(line.data() - text.data()), raw_start) << c.text;
      }
      raw_start = c.text.find('\n', raw_start) + 1;
      lines.emplace_back(line);
      return true;
    });
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(copied, c.copied) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

// Lines after the one that stops the walk are not looked at.
TEST(DefFormatTest, CsvLinesStopWhenAsked) {
  const std::string text = "a\r\nb\rc\r\nd\n";
  Items lines;
  ForEachCsvLine(text, [&](std::string_view line, bool) {
    lines.emplace_back(line);
    return false;
  });
  EXPECT_EQ(lines, Items{"a"});
}

}  // namespace
}  // namespace jf
