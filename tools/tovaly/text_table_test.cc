// The table that pairs record keys: equal texts get one number, unequal ones (however alike) their own, through
// the growth of the table and after it is cleared; the arena's copies stay in place.
#include "tools/tovaly/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jf {
namespace {

TEST(TextTableTest, EqualTextsShareANumberThroughGrowth) {
  // Texts that differ only in a NUL, a high byte, a trailing blank or their length, and many plain ones after
  // them so that the table grows several times.
  std::vector<std::string> texts = {"",          std::string("a\0b", 3), std::string("a\0c", 3), "a", "a ",
                                    "\xE9t\xE9", "\xC9T\xC9",            std::string(300, 'x'),  std::string(299, 'x')};
  for (int i = 0; i < 5000; ++i) texts.push_back("Person " + std::to_string(i));
  TextTable table;
  for (size_t k = 0; k < texts.size(); ++k) {
    bool added = false;
    EXPECT_EQ(table.Insert(texts[k], &added), static_cast<int>(k));
    EXPECT_TRUE(added) << k;
  }
  EXPECT_EQ(table.Count(), static_cast<int>(texts.size()));
  for (size_t k = 0; k < texts.size(); ++k) {
    // A copy of the text, at other bytes, finds the same number.
    const std::string copy = texts[k];
    bool added = true;
    EXPECT_EQ(table.Insert(copy, &added), static_cast<int>(k));
    EXPECT_FALSE(added);
    EXPECT_EQ(table.Text(static_cast<int>(k)), texts[k]);
  }
  EXPECT_EQ(table.Find("Person 5000"), TextTable::kNone);
  EXPECT_EQ(table.Find(std::string("a\0", 2)), TextTable::kNone);

  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Find("a"), TextTable::kNone);
  bool added = false;
  EXPECT_EQ(table.Insert("a", &added), 0);
  EXPECT_TRUE(added);
}

TEST(TextArenaTest, CopiesStayInPlaceAndWhole) {
  TextArena arena;
  std::vector<std::string> texts;
  std::vector<std::string_view> copies;
  // Small texts fill blocks; one larger than a block gets a block of its own.
  for (int i = 0; i < 20000; ++i) texts.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 7), '\0'));
  texts.push_back(std::string(200000, '\xFF'));
  texts.push_back("");
  texts.push_back("last");
  for (const std::string& text : texts) copies.push_back(arena.Copy(text));
  for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(copies[k], texts[k]) << k;
}

}  // namespace
}  // namespace jf
