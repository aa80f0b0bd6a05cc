/*
 * Checks that field edits carry each field's name, type, width, popup list and values, and its
 * sort fields and sort preset entries, through a save and a load, and that record edits keep every
 * record's values together. Sample builds one small database. FieldView, Fields, Settings and
 * RecordsOf render it as text, so each case compares the reloaded copy with expected strings. Bad
 * numbers must raise ERangeError with a given message and leave the fields and the modified mark
 * as they were.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "jfile/model/jfile.h"
#include "jfile/model/model_test_support.h"

namespace jf {
namespace {

using model_test::Hex;
using model_test::Load;
using model_test::Reload;
using model_test::Save;
using model_test::ToHex;
using model_test::ViewOf;

// Offsets of the 4.x-and-later block, from the layout table.
constexpr size_t kTypesOffset = 1050;
// Each entry is a two-byte big-endian number, so four fields' widths take 8 bytes and three sort
// fields take 6.
constexpr size_t kWidthsOffset = 1154;
constexpr size_t kSortFieldsOffset = 1256;

// A JF6 database of fields A (STRING), B (BOOLEAN), C (LIST with Red/Blue), D (INT.DATE) and records
// r1..r3; sort fields 1, 3, 4; sort preset 1 on fields 4, 2, 1; defaults on A and C; find 2, filter 3, first
// column 4.
std::unique_ptr<TJFILE> Sample() {
  // Widths come out as 30, 40, 50 and 60. Record r3 holds "TRUE" in STRING field A, a text that
  // must not turn into "1" when field moves pass it through a BOOLEAN place.
  auto db = std::make_unique<TJFILE>();
  db->SetFieldCount(4);
  const char* names[] = {"A", "B", "C", "D"};
  const uint16_t types[] = {field_type::kString, field_type::kBoolean, field_type::kList, field_type::kIntDate};
  for (int i = 1; i <= 4; ++i) {
    db->SetFieldName(names[i - 1], i);
    db->SetFieldType(types[i - 1], i);
    db->SetFieldWidth(20 + 10 * i, i);
  }
  db->SetPopupValue("Red", 1, 3);
  db->SetPopupValue("Blue", 2, 3);
  db->SetRecordCount(3);
  const char* values[3][4] = {{"a1", "1", "Red", "100"}, {"a2", "0", "Blue", "200"}, {"TRUE", "1", "Red", "300"}};
  for (int r = 1; r <= 3; ++r) {
    for (int i = 1; i <= 4; ++i) db->SetFieldValue(values[r - 1][i - 1], i, r);
  }
  db->SetSortField(1, 1);
  db->SetSortField(3, 2);
  db->SetSortField(4, 3);
  db->SetSortPresetName("By date", 1);
  db->SetSortPresetField(4, 1, 1);
  db->SetSortPresetField(2, 2, 1);
  db->SetSortPresetField(1, 3, 1);
  db->SetDefault("dA", 1);
  db->SetDefault("dC", 3);
  db->SetFindField(2);
  db->SetFilterField(3);
  db->SetFirstColumn(4);
  return db;
}

// Everything a field carries, as one text: name, type, width, popup list and the values of every record.
std::string FieldView(const TJFILE& db, int i) {
  // For field 3 of Sample this gives "C LIST 50 [Red;Blue;] Red Blue Red".
  std::string view = db.GetFieldName(i) + " " + db.GetFieldTypeName(i) + " " + std::to_string(db.GetFieldWidth(i)) +
                     " [";
  for (int j = 1; j <= db.PopupCount(i); ++j) view += db.GetPopupValue(j, i) + ";";
  view += "]";
  for (int r = 1; r <= db.RecordCount(); ++r) view += " " + db.GetFieldValue(i, r);
  return view;
}

std::vector<std::string> Fields(const TJFILE& db) {
  std::vector<std::string> views;
  for (int i = 1; i <= db.GetFieldCount(); ++i) views.push_back(FieldView(db, i));
  return views;
}

// An empty default leaves two spaces in a row, as in "defaults dA  dC ".
std::string Settings(const TJFILE& db) {
  std::string s = "sort";
  for (int k = 1; k <= 3; ++k) s += " " + std::to_string(db.GetSortField(k));
  s += " preset";
  for (int j = 1; j <= 3; ++j) s += " " + std::to_string(db.GetSortPresetField(j, 1));
  s += " find " + std::to_string(db.GetFindField()) + " filter " + std::to_string(db.GetFilterField()) +
       " first " + std::to_string(db.GetFirstColumn()) + " defaults";
  for (int i = 1; i <= 4; ++i) s += " " + db.GetDefault(i);
  return s;
}

const std::string kA = "A STRING 30 [] a1 a2 TRUE";
const std::string kB = "B BOOLEAN 40 [] 1 0 1";
const std::string kC = "C LIST 50 [Red;Blue;] Red Blue Red";
const std::string kD = "D INT.DATE 60 [] 100 200 300";

TEST(FieldEditingTest, CompanionsMoveTogetherThroughASave) {
  struct Case {
    const char* name;
    std::function<void(TJFILE&)> edit;
    std::vector<std::string> fields;
    std::string settings;
  };
  // Expected numbers follow NewNumberOf: MoveField(1, 3) gives source {2, 3, 1, 4}, so sort fields
  // 1, 3, 4 become 3, 2, 4 and preset fields 4, 2, 1 become 4, 1, 3. DeleteField(2) first moves
  // field 2 last (source {1, 3, 4, 2}), giving sort 1 2 3 and preset 3 4 1. Find, filter, first
  // column and defaults stay by place in every case.
  const Case cases[] = {
      {"MoveField(1, 3)", [](TJFILE& db) { db.MoveField(1, 3); }, {kB, kC, kA, kD},
       "sort 3 2 4 preset 4 1 3 find 2 filter 3 first 4 defaults dA  dC "},
      {"MoveField(3, 1)", [](TJFILE& db) { db.MoveField(3, 1); }, {kC, kA, kB, kD},
       "sort 2 1 4 preset 4 3 2 find 2 filter 3 first 4 defaults dA  dC "},
      {"SwapFields(2, 4)", [](TJFILE& db) { db.SwapFields(2, 4); }, {kA, kD, kC, kB},
       "sort 1 3 2 preset 2 4 1 find 2 filter 3 first 4 defaults dA  dC "},
      {"DeleteField(2)", [](TJFILE& db) { db.DeleteField(2); }, {kA, kC, kD},
       "sort 1 2 3 preset 3 4 1 find 2 filter 3 first 4 defaults dA  dC "},
      {"DeleteField(4), the last", [](TJFILE& db) { db.DeleteField(4); }, {kA, kB, kC},
       "sort 1 3 4 preset 4 2 1 find 2 filter 3 first 4 defaults dA  dC "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Sample();
    Save(*db);  // a save leaves the database unmarked
    c.edit(*db);
    EXPECT_TRUE(db->IsModified());
    auto back = Reload(*db);
    EXPECT_EQ(Fields(*back), c.fields);
    EXPECT_EQ(Settings(*back), c.settings);
  }
}

TEST(FieldEditingTest, SwappedTypesAndWidthsInTheFileBlock) {
  auto db = Sample();
  db->SwapFields(1, 4);
  // After SwapFields(1, 4) the widths read 60, 40, 50, 30 (003C 0028 0032 001E), and sort fields
  // 1, 3, 4 read 4, 3, 1.
  std::string block = ViewOf(Save(*db)).appinfo;
  // INT.DATE is stored as DATE (4) with its mark, which moves with the field.
  EXPECT_EQ(ToHex(block.substr(kTypesOffset, 8)), ToHex(Hex("0004 0002 0040 0001")));
  EXPECT_EQ(ToHex(block.substr(kWidthsOffset, 8)), ToHex(Hex("003C 0028 0032 001E")));
  EXPECT_EQ(ToHex(block.substr(kSortFieldsOffset, 6)), ToHex(Hex("0004 0003 0001")));
}

TEST(FieldEditingTest, BadNumbersChangeNothing) {
  struct Case {
    std::function<void(TJFILE&)> edit;
    std::string message;
  };
  // Each case fails on a range check before any change. MoveRecords(1, {2, 9}) accepts 2 and
  // throws on 9 while it is still only checking.
  const Case cases[] = {
      {[](TJFILE& db) { db.MoveField(0, 1); }, "MoveField: FromIndex out of range (0)"},
      {[](TJFILE& db) { db.MoveField(1, 5); }, "MoveField: ToIndex out of range (5)"},
      {[](TJFILE& db) { db.DeleteField(5); }, "DeleteField: FieldIDX out of range (5)"},
      {[](TJFILE& db) { db.SwapFields(2, 7); }, "SwapFields: FieldIDX out of range (7)"},
      {[](TJFILE& db) { db.InsertRecord(5); }, "Insert: Record index out of range (5)"},
      {[](TJFILE& db) { db.DeleteRecord(0); }, "Delete: Record index out of range (0)"},
      {[](TJFILE& db) { db.SwapRecords(1, 4); }, "SwapRecords: Record index out of range (4)"},
      {[](TJFILE& db) { db.MoveRecords(1, {2, 9}); }, "MoveRecords: Record index out of range (9)"},
      {[](TJFILE& db) { db.MoveRecords(1, {2, 2}); }, "MoveRecords: Record listed twice (2)"},
      {[](TJFILE& db) { db.ArrangeRecords({1, 1, 2}); }, "ArrangeRecords: Record named twice (1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto db = Reload(*Sample());
    std::vector<std::string> before = Fields(*db);
    try {
      c.edit(*db);
      ADD_FAILURE() << "no error";
    } catch (const ERangeError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(Fields(*db), before);
    EXPECT_FALSE(db->IsModified());
  }
  // Moving a field onto its own place returns early and leaves the copy unmarked.
  auto db = Reload(*Sample());
  db->MoveField(2, 2);
  EXPECT_FALSE(db->IsModified());
}

TEST(FieldEditingTest, AddedFieldFindsNothingOfADeletedOne) {
  auto db = Sample();
  db->DeleteField(3);
  db->AddField("E", field_type::kString, 35);
  auto back = Reload(*db);
  // Field 3 is deleted and E takes place 4, the place the deleted field was moved to before the
  // count shrank; the three trailing spaces are the three records' empty values.
  ASSERT_EQ(back->GetFieldCount(), 4);
  // The deleted list field's popup list would have turned the new field into a list on saving.
  EXPECT_EQ(FieldView(*back, 4), "E STRING 35 []   ");
  EXPECT_EQ(back->GetDefault(4), "");
}

// Field 1 of every record, joined with commas; an inserted record shows as an empty item, as in
// "a1,,a2,TRUE".
std::string RecordsOf(const TJFILE& db) {
  std::string s;
  for (int r = 1; r <= db.RecordCount(); ++r) s += (r > 1 ? "," : "") + db.GetFieldValue(1, r);
  return s;
}

TEST(RecordEditingTest, HoldersAndCountStayInStepThroughASave) {
  struct Case {
    const char* name;
    std::function<void(TJFILE&)> edit;
    std::string records;
  };
  // MoveRecords(1, {3, 2, 0, 1}) stops at the 0 and puts 3 then 2 before a1. MoveRecords(5, {1})
  // has only two records outside the list, so it finds no fifth one.
  const Case cases[] = {
      {"InsertRecord(2)", [](TJFILE& db) { db.InsertRecord(2); }, "a1,,a2,TRUE"},
      {"InsertRecord(N + 1)", [](TJFILE& db) { db.InsertRecord(4); }, "a1,a2,TRUE,"},
      {"DeleteRecord(1)", [](TJFILE& db) { db.DeleteRecord(1); }, "a2,TRUE"},
      {"DeleteRecord(3)", [](TJFILE& db) { db.DeleteRecord(3); }, "a1,a2"},
      {"SwapRecords(1, 3)", [](TJFILE& db) { db.SwapRecords(1, 3); }, "TRUE,a2,a1"},
      {"MoveRecords(1, {3, 2})", [](TJFILE& db) { db.MoveRecords(1, {3, 2, 0, 1}); }, "TRUE,a2,a1"},
      {"MoveRecords(2, {1})", [](TJFILE& db) { db.MoveRecords(2, {1}); }, "a2,a1,TRUE"},
      // A position past the records not in the list puts the listed ones at the end rather than losing them.
      {"MoveRecords(5, {1})", [](TJFILE& db) { db.MoveRecords(5, {1}); }, "a2,TRUE,a1"},
      {"ArrangeRecords({3, 1, 2})", [](TJFILE& db) { db.ArrangeRecords({3, 1, 2}); }, "TRUE,a1,a2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Reload(*Sample());
    c.edit(*db);
    EXPECT_TRUE(db->IsModified());
    auto back = Reload(*db);
    EXPECT_EQ(RecordsOf(*back), c.records);
    // Every value of a record stays with it.
    for (int r = 1; r <= back->RecordCount(); ++r) {
      const std::string first = back->GetFieldValue(1, r);
      const std::string date = back->GetFieldValue(4, r);
      EXPECT_EQ(date, first.empty() ? "" : first == "a1" ? "100" : first == "a2" ? "200" : "300") << r;
    }
  }
  // Deleting the only record leaves a database with no records that still saves and loads.
  auto one = std::make_unique<TJFILE>();
  one->SetFieldCount(1);
  one->SetRecordCount(1);
  one->DeleteRecord(1);
  EXPECT_EQ(Reload(*one)->RecordCount(), 0);
}

}  // namespace
}  // namespace jf
