#include "jfile/model/record_holder.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace jf {
namespace {

using jf::testing::Hex;

// The record image's pieces one after the other, as a writer puts them; "(none)" when there is no image.
std::string Joined(const std::optional<RecordPieces>& image) {
  if (!image) return "(none)";
  std::string bytes;
  for (std::string_view piece : {image->table[0], image->table[1], image->texts[0], image->texts[1]}) bytes += piece;
  return bytes;
}

// Texts 1..n as GetAll gives them at once, each checked against Get.
std::vector<std::string> AllTexts(const TDATA& holder, int n) {
  std::vector<std::string_view> views(static_cast<size_t>(n), "unset");
  holder.GetAll(views.data(), n);
  std::vector<std::string> texts;
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(views[static_cast<size_t>(i - 1)], holder.Get(i)) << i;
    texts.emplace_back(views[static_cast<size_t>(i - 1)]);
  }
  return texts;
}

TEST(RecordHolderTest, TextsInsideTheCapacityOnly) {
  TDATA holder(3);
  holder.Set(2, "b");
  holder.Set(0, "x");
  holder.Set(4, "x");
  EXPECT_EQ(holder.Get(1), "");
  EXPECT_EQ(holder.Get(2), "b");
  EXPECT_EQ(holder.Get(4), "");
  EXPECT_EQ(holder.Get(-1), "");
  TDATA none(0);
  none.Set(1, "x");
  EXPECT_EQ(none.Get(1), "");
  EXPECT_FALSE(holder.MayHoldNul());
  holder.Set(3, std::string("a\0b", 3));
  EXPECT_TRUE(holder.MayHoldNul());
  EXPECT_EQ(holder.Get(3), std::string("a\0b", 3));
}

// Copies replaced again and again, and a text set from a view into the holder's own buffer, stay whole while the
// buffer is compacted under them; views stay views until replaced by a copy.
TEST(RecordHolderTest, ViewsAndCopiesThroughReplacements) {
  const std::string file = "alpha beta";
  TDATA holder(4);
  holder.ViewInto(file.data());
  holder.SetView(1, std::string_view(file).substr(0, 5));
  holder.SetView(2, std::string_view(file).substr(6));
  EXPECT_TRUE(holder.IsView(1));
  std::string last;
  for (int round = 0; round < 55; ++round) {
    last = std::string(static_cast<size_t>(round % 7 + 1), static_cast<char>('a' + round % 26));
    holder.Set(3, last);
    holder.Set(4, holder.Get(3));
  }
  EXPECT_EQ(holder.Get(3), last);
  EXPECT_EQ(holder.Get(4), last);
  holder.Set(4, holder.Get(4).substr(2));
  EXPECT_EQ(holder.Get(4), last.substr(2));
  EXPECT_EQ(holder.Get(1), "alpha");
  EXPECT_EQ(holder.Get(2), "beta");
  EXPECT_FALSE(holder.IsView(3));
  holder.Set(1, "gamma");
  EXPECT_FALSE(holder.IsView(1));
  EXPECT_EQ(holder.Get(1), "gamma");
  EXPECT_EQ(file, "alpha beta");
}

// A record read straight from its stored bytes: every form of text reads the same in order, backwards and after
// a change; its bytes are offered as they stand only while they are what a writer would make of its texts.
TEST(RecordHolderTest, RecordReadFromItsStoredBytes) {
  struct Case {
    const char* label;
    std::string record;
    std::array<std::string, 3> texts;
    bool as_stored;
  };
  const Case cases[] = {
      {"each text ends at its NUL", Hex(R"(0003 0001 0002 "ab" 00 00 "c" 00)"), {"ab", "", "c"}, true},
      {"a NUL inside a text", Hex(R"(0005 0002 0001 "a" 00 "bc" 00 "d" 00 00)"), {"a", "d", ""}, false},
      {"a text without its NUL", Hex(R"(0002 0003 0001 "ab" "cd" 00 00)"), {"ab", "cd", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    size_t longest = 0;
    for (int k = 0; k < 3; ++k) {
      longest = std::max<size_t>(longest, static_cast<uint8_t>(c.record[static_cast<size_t>(2 * k + 1)]));
    }
    TDATA in_order(3);
    in_order.ViewRecord(c.record, 3, longest);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(in_order.Get(i), c.texts[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(AllTexts(in_order, 4), (std::vector<std::string>{c.texts[0], c.texts[1], c.texts[2], ""}));
    EXPECT_EQ(AllTexts(in_order, 1), std::vector<std::string>{c.texts[0]});
    EXPECT_EQ(Joined(in_order.RecordImage()), c.as_stored ? c.record : "(none)");
    EXPECT_EQ(in_order.RecordImageCount(), 3);
    TDATA backwards(3);
    backwards.ViewRecord(c.record, 3, longest);
    for (int i = 3; i >= 1; --i) EXPECT_EQ(backwards.Get(i), c.texts[static_cast<size_t>(i - 1)]);
    TDATA changed(3);
    changed.ViewRecord(c.record, 3, longest);
    changed.Set(2, "xyz");
    EXPECT_EQ(changed.Get(1), c.texts[0]);
    EXPECT_EQ(changed.Get(2), "xyz");
    EXPECT_EQ(changed.Get(3), c.texts[2]);
    EXPECT_EQ(AllTexts(changed, 3), (std::vector<std::string>{c.texts[0], "xyz", c.texts[2]}));
    EXPECT_FALSE(changed.RecordImage());
    EXPECT_TRUE(changed.IsView(1));
  }
  // A holder with fewer places than the record's texts keeps the texts it has slots for.
  const std::string three = Hex(R"(0002 0002 0002 "a" 00 "b" 00 "c" 00)");
  TDATA small(2);
  small.ViewRecord(three, 3, 2);
  EXPECT_EQ(small.RecordImageCount(), 0);
}

// A NUL inside a long text is found wherever it stands: the bytes are counted many at a time, then one by one.
TEST(RecordHolderTest, NulInsideALongTextFoundAnywhere) {
  const size_t long_length = 5000;  // past a count that is summed after 255 blocks of sixteen bytes
  std::string record;
  record += static_cast<char>(long_length >> 8);
  record += static_cast<char>(long_length & 0xFF);
  record += Hex("0002");
  record += std::string(long_length - 1, 'x') + '\0' + "y" + '\0';
  for (size_t nul_at : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{4079}, size_t{4080}, size_t{4990},
                        long_length - 2, long_length}) {
    std::string bytes = record;
    if (nul_at < long_length) bytes[4 + nul_at] = '\0';  // else the text has none inside
    TDATA holder(2);
    ASSERT_TRUE(holder.ViewRecord(bytes, 2, long_length));
    EXPECT_EQ(holder.RecordImage().has_value(), nul_at == long_length) << nul_at;
    EXPECT_EQ(holder.Get(1).size(), std::min(nul_at, long_length - 1)) << nul_at;
    EXPECT_EQ(holder.Get(2), "y");
  }
}

// A record viewed with one text left out reads as the record without it, before and after a change, and its
// image is the bytes of that shorter record; only a record whose bytes are as stored can be viewed so.
TEST(RecordHolderTest, RecordViewedWithATextLeftOut) {
  const std::string record = Hex(R"(0003 0001 0002 "ab" 00 00 "c" 00)");
  TDATA source(3);
  ASSERT_TRUE(source.ViewRecord(record, 3, 3));
  struct Case {
    int left_out;
    std::array<std::string, 2> texts;
    std::string image;
  };
  const Case cases[] = {
      {1, {"", "c"}, Hex(R"(0001 0002 00 "c" 00)")},
      {2, {"ab", "c"}, Hex(R"(0003 0002 "ab" 00 "c" 00)")},
      {3, {"ab", ""}, Hex(R"(0003 0001 "ab" 00 00)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left_out);
    TDATA taken(3);
    ASSERT_TRUE(taken.ViewRecordOf(source, c.left_out));
    EXPECT_EQ(taken.RecordImageCount(), 2);
    EXPECT_EQ(taken.Get(2), c.texts[1]);
    EXPECT_EQ(taken.Get(1), c.texts[0]);
    EXPECT_EQ(taken.Get(3), "");
    EXPECT_EQ(Joined(taken.RecordImage()), c.image);
    EXPECT_EQ(AllTexts(taken, 3), (std::vector<std::string>{c.texts[0], c.texts[1], ""}));
    taken.Set(3, "new");
    EXPECT_FALSE(taken.RecordImage());
    EXPECT_EQ(taken.Get(1), c.texts[0]);
    EXPECT_EQ(taken.Get(2), c.texts[1]);
    EXPECT_EQ(taken.Get(3), "new");
    EXPECT_FALSE(taken.ViewRecordOf(source, 0)) << "a holder with texts";
  }
  const std::string nul_inside_bytes = Hex(R"(0005 0002 0001 "a" 00 "bc" 00 "d" 00 00)");
  TDATA nul_inside(3);
  nul_inside.ViewRecord(nul_inside_bytes, 3, 5);
  TDATA taken(3);
  EXPECT_FALSE(taken.ViewRecordOf(nul_inside, 2));
  EXPECT_FALSE(taken.ViewRecordOf(source, 4));
  EXPECT_EQ(taken.Get(1), "");
}

// Holders made in a block, with slots lent from a shared block, grow past the lent room on their own and are
// ended without freeing their room, which the blocks free.
TEST(RecordHolderTest, HoldersAndSlotsMadeInBlocks) {
  HolderBlocks room;
  constexpr size_t kHolders = 100;
  constexpr int kLent = 2;
  TDATA* block = room.NewHolderBlock(kHolders);
  TDATA::Slot* slots = room.NewSlotBlock(kHolders * kLent);
  std::vector<HolderPtr> holders;
  for (size_t k = 0; k < kHolders; ++k) {
    holders.push_back(HolderBlocks::MakeHolder(block, k));
    holders.back()->LendSlots(slots + k * kLent, kLent);
  }
  holders.push_back(HolderBlocks::MakeHolder(nullptr, 0));
  for (size_t k = 0; k < holders.size(); ++k) {
    for (int i = 1; i <= 5; ++i) holders[k]->Set(i, std::to_string(k) + "/" + std::to_string(i));
  }
  for (size_t k = 0; k < holders.size(); k += 33) {
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(holders[k]->Get(i), std::to_string(k) + "/" + std::to_string(i));
  }
  EXPECT_EQ(room.NewHolderBlock(0), nullptr);
  holders.clear();
  room.Clear();
}

}  // namespace
}  // namespace jf
