// The merge on generated databases held in memory: merging a database into itself, into an empty copy, and
// against a plain record-by-record rendering of the pairing and placement rules.
#include "tools/tovaly/merger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/screen_size.h"
#include "jfile/model/model_test_support.h"
#include "platform/stream.h"

namespace jf {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

struct Generated {
  std::vector<uint16_t> types;
  std::vector<std::string> names;
  Rows records;
};

// The bytes of a database with the structure and records; the first field's popup list holds A, B and C.
std::string Build(const Generated& g, const Rows& records) {
  TJFILE db;
  db.SetFieldCount(static_cast<int>(g.types.size()));
  for (size_t i = 0; i < g.types.size(); ++i) {
    db.SetFieldName(g.names[i], static_cast<int>(i + 1));
    db.SetFieldType(g.types[i], static_cast<int>(i + 1));
    if (g.types[i] == field_type::kList) {
      for (int p = 1; p <= 3; ++p) db.SetPopupValue(std::string(1, static_cast<char>('A' + p - 1)), p, static_cast<int>(i + 1));
    }
  }
  db.SetRecordCount(static_cast<uint16_t>(records.size()));
  for (size_t r = 0; r < records.size(); ++r) {
    for (size_t i = 0; i < records[r].size(); ++i) {
      db.SetFieldValue(records[r][i], static_cast<int>(i + 1), static_cast<int>(r + 1));
    }
  }
  MemoryStream out;
  db.SaveToStream(out);
  return out.bytes();
}

std::unique_ptr<MergeDatabase> Open(const std::string& bytes) {
  auto db = std::make_unique<MergeDatabase>();
  db->OpenStream(std::make_unique<MemoryStream>(bytes));
  return db;
}

Rows RecordsOf(const TJFILE& db) { return model_test::RecordValues(db); }

// Values from small sets, so that keys repeat and groups form. With plain, values hold no blanks, integers are
// written without leading zeros and never empty, and no field is named DBID: then equal record keys mean equal
// key values.
Generated Generate(std::mt19937& random, bool plain) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Generated g;
  const int fields = 2 + pick(3);
  for (int i = 1; i <= fields; ++i) {
    uint16_t type = field_type::kString;
    if (i <= 2 && pick(2) == 0) {
      type = field_type::kList;
    } else if (pick(3) == 0) {
      type = field_type::kInteger;
    } else if (pick(4) == 0) {
      type = field_type::kBoolean;
    }
    g.types.push_back(type);
    g.names.push_back(!plain && pick(8) == 0 ? "DBID" : "F" + std::to_string(i));
  }
  const int records = pick(25);
  for (int r = 0; r < records; ++r) {
    Row row;
    for (uint16_t type : g.types) {
      static const char* kLists[] = {"A", "B", "C", ""};
      static const char* kIntegers[] = {"1", "2", "3", "01", "", "x"};
      static const char* kBooleans[] = {"1", "0", ""};
      static const char* kTexts[] = {"", "x", "y", "z", "x y", "0000ABCD"};
      if (type == field_type::kList) {
        row.push_back(kLists[pick(plain ? 3 : 4)]);
      } else if (type == field_type::kInteger) {
        row.push_back(kIntegers[pick(plain ? 3 : 6)]);
      } else if (type == field_type::kBoolean) {
        row.push_back(kBooleans[pick(3)]);
      } else {
        row.push_back(kTexts[pick(plain ? 4 : 6)]);
      }
    }
    g.records.push_back(row);
  }
  return g;
}

// The pairing and placement rules taken literally: a search from the first record for every record of <New>,
// keys built afresh from the current values, and insertion by moving the records that follow.
void PlainRecordMerge(MergeDatabase& master, const MergeDatabase& update, int* lines) {
  const int master_dbid = DbidField(master);
  const int update_dbid = DbidField(update);
  const bool grouped = master.GetFieldType(1) == field_type::kList;
  for (int f = 1; f <= update.RecordCount(); ++f) {
    const std::string key = RecordKey(update, update.KeyFields(), update_dbid, f);
    int e = 0;
    for (int r = 1; r <= master.RecordCount() && e == 0; ++r) {
      if (RecordKey(master, master.KeyFields(), master_dbid, r) == key) e = r;
    }
    if (e != 0) {
      for (int w = 1; w <= update.GetFieldCount(); ++w) {
        if (master.GetFieldValue(w, e).empty() && !update.GetFieldValue(w, f).empty()) {
          master.SetFieldValue(update.GetFieldValue(w, f), w, e);
          ++*lines;
        }
      }
      continue;
    }
    ++*lines;
    int position = master.RecordCount() + 1;
    if (grouped) {
      const std::string group = GroupKey(update, f);
      for (int r = 1; r <= master.RecordCount(); ++r) {
        if (GroupKey(master, r) != group) continue;
        position = r;
        while (position <= master.RecordCount() && GroupKey(master, position) == group) ++position;
        break;
      }
    }
    master.InsertRecord(position);
    for (int w = 1; w <= update.GetFieldCount(); ++w) master.SetFieldValue(update.GetFieldValue(w, f), w, position);
  }
}

// True for the lines about records of <New> that pair with the record an earlier one took, and for their count.
bool IsFoldLine(const std::string& line) {
  return line.rfind("Record ", 0) == 0 || line.find(" paired with the same record as an earlier one.") != std::string::npos;
}

class MergeProperty : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenSizeForTesting(1000, 25); }
  void TearDown() override { SetScreenSizeForTesting(0, 0); }
};

TEST_F(MergeProperty, PairsAndPlacesLikeThePlainRules) {
  std::mt19937 random(20261212);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    Generated master = Generate(random, false);
    Generated update = Generate(random, false);
    update.types = master.types;
    update.names = master.names;
    // The same structure for both, so that only the records step differs from the plain rules.
    for (Row& row : update.records) row.resize(master.types.size());
    std::string master_bytes = Build(master, master.records);
    std::string update_bytes = Build(master, update.records);

    auto merged = Open(master_bytes);
    auto merged_update = Open(update_bytes);
    int merged_lines = 0;
    MergeOutcome outcome =
        MergeDatabases(*merged, *merged_update, {"M", "N"}, {}, [&](const std::string& line) {
          if (!IsFoldLine(line)) ++merged_lines;
        });

    auto plain = Open(master_bytes);
    auto plain_update = Open(update_bytes);
    int plain_lines = 0;
    PlainRecordMerge(*plain, *plain_update, &plain_lines);

    EXPECT_EQ(RecordsOf(*merged), RecordsOf(*plain));
    if (outcome == MergeOutcome::kSaved) {
      // The save wrote the records in their new order.
      EXPECT_EQ(RecordsOf(*Open(dynamic_cast<MemoryStream&>(merged->GetStream()).bytes())), RecordsOf(*plain));
    }
    EXPECT_EQ(merged_lines, plain_lines == 0 ? 1 : plain_lines);  // "No updates made." when nothing changed
  }
}

TEST_F(MergeProperty, MergingACopyOfItselfChangesNothing) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Generated g = Generate(random, true);
    std::string bytes = Build(g, g.records);
    auto master = Open(bytes);
    auto update = Open(bytes);
    std::vector<std::string> lines;
    MergeOutcome outcome =
        MergeDatabases(*master, *update, {"M", "N"}, {}, [&](const std::string& line) {
          if (!IsFoldLine(line)) lines.push_back(line);  // records that repeat a key fold into the first
        });
    EXPECT_EQ(outcome, MergeOutcome::kNoUpdates);
    EXPECT_EQ(lines, std::vector<std::string>{"No updates made."});
    EXPECT_EQ(RecordsOf(*master), g.records);
  }
}

TEST_F(MergeProperty, MergingIntoAnEmptyCopyGivesBackEveryRecordWithAKeyOfItsOwn) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Generated g = Generate(random, true);
    auto master = Open(Build(g, {}));
    auto update = Open(Build(g, g.records));
    MergeDatabases(*master, *update, {"M", "N"}, {}, [](const std::string&) {});
    std::map<std::string, int> key_count;
    for (int r = 1; r <= update->RecordCount(); ++r) ++key_count[RecordKey(*update, update->KeyFields(), 0, r)];
    Rows back = RecordsOf(*master);
    for (int r = 1; r <= update->RecordCount(); ++r) {
      if (key_count[RecordKey(*update, update->KeyFields(), 0, r)] != 1) continue;
      const Row& row = g.records[static_cast<size_t>(r - 1)];
      EXPECT_NE(std::find(back.begin(), back.end(), row), back.end()) << "record " << r;
    }
    EXPECT_LE(back.size(), g.records.size());
  }
}

// A master that holds as many records as a Palm database can is not given one more (the 16-bit record count
// would wrap to 0): the run ends with a line saying why, and nothing is saved.
TEST(MergeLimitTest, AFullMasterTakesNoNewRecord) {
  Generated g{{field_type::kString}, {"Name"}, {}};
  Rows full;
  for (int r = 1; r <= 65535; ++r) full.push_back({std::to_string(r)});
  const std::string master_bytes = Build(g, full);
  auto master = Open(master_bytes);
  auto update = Open(Build(g, {{"7"}, {"new one"}}));
  std::vector<std::string> lines;
  MergeOutcome outcome =
      MergeDatabases(*master, *update, {"M", "N"}, {}, [&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(outcome, MergeOutcome::kEnded);
  EXPECT_EQ(lines, std::vector<std::string>{
                       "Cannot add new record \"new one\" to database: a database holds at most 65535 records."});
  EXPECT_EQ(dynamic_cast<MemoryStream&>(master->GetStream()).bytes(), master_bytes);
}

TEST(KeyFieldsTest, FirstUniqueFieldComparedOnItsFirst255Characters) {
  Generated g{{field_type::kString, field_type::kString, field_type::kString}, {"A", "B", "C"}, {}};
  const std::string long_value(300, 'v');
  struct Case {
    Rows records;
    int key_fields;
  };
  const Case cases[] = {
      {{{"x", "1", "a"}}, 1},
      {{{"x", "1", "a"}, {"y", "1", "a"}}, 1},
      {{{"x", "1", "a"}, {"x", "2", "a"}}, 2},
      {{{"x", "1", "a"}, {"x", "1", "a"}}, 3},
      // The earlier value is cut to 255 characters before the comparison: a later copy of its cut form is equal.
      {{{long_value, "1", ""}, {long_value.substr(0, 255), "2", ""}}, 2},
      {{{long_value.substr(0, 255), "1", ""}, {long_value, "2", ""}}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeKeyFields(*Open(Build(g, c.records))), c.key_fields);
  }
}

}  // namespace
}  // namespace jf
