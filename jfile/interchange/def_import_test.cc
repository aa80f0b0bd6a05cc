/*
 * Tests the strict DEF import against a fresh three-field database. Each test writes a DEF file
 * beside that database and compares the string from Outcome, "ok" or the error type and message.
 * Import writes the section header and lines, then imports by the bare name "db", so ImportDEF
 * looks beside db.pdb and adds the DEF extension. The cases cover every rejection, which settings
 * are applied before an error, each key's effect, values left empty, the preset mode gate and
 * where the file is looked for.
 */
#include "jfile/interchange/def_import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/errors.h"
#include "jfile/interchange/interchange_test_support.h"
#include "jfile/model/field_types.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using interchange_test::Outcome;
using testing::TempDir;
using testing::WriteFileBytes;

class DefImportTest : public ::testing::Test {
 protected:
  // A new database of three fields without types, to be written at db.pdb.
  void SetUp() override {
    // CreateNew gives the database a file name, which ImportDEF needs to resolve bare DEF names
    // beside it.
    db_.CreateNew(dir_.File("db.pdb"));
    db_.SetFieldCount(3);
    for (int i = 1; i <= 3; ++i) db_.SetFieldName("F" + std::to_string(i), i);
  }
  // Writes the DEF lines (a [JFilePro] section) to db.DEF and imports it by its bare name.
  std::string Import(const std::string& lines) {
    // Each call overwrites db.DEF, so an earlier import's file never leaks into a later one.
    WriteFileBytes(dir_.File("db.DEF"), "[JFilePro]\r\n" + lines);
    return Outcome([&] { ImportDEF(db_, "db"); });
  }

  TempDir dir_;
  TJFILE db_;
};

TEST_F(DefImportTest, EveryFailure) {
  struct Case {
    std::string lines;
    std::string outcome;
  };
  // Each case holds one key, so the outcome comes from that key's own check, with no other key
  // failing first.
  const Case cases[] = {
      {"Types=STRING,DATE\r\n", "EFormatError: ImportDEF: Types: Field count mismatch!"},
      {"Types=STRING,,DATE\r\n", "EFormatError: ImportDEF: Types: Field count mismatch!"},
      {"Types=STRING,DATE,LIST,BOOLEAN\r\n", "EFormatError: ImportDEF: Types: Too many fields in .DEF file!"},
      {"Types=STRING,DATE,LIST,\r\n", "EFormatError: ImportDEF: Types: Too many fields in .DEF file!"},
      {"Widths=10,20\r\n", "EFormatError: ImportDEF: Widths: Field count mismatch!"},
      {"Widths=10,20,30,40\r\n", "EFormatError: ImportDEF: Widths: Too many fields in .DEF file!"},
      {"Widths=10,abc,30\r\n", "EFormatError: ImportDEF: Invalid field width: \"abc\"!"},
      {"Sort=1,2\r\n", "EFormatError: ImportDEF: Sort: Field count mismatch!"},
      {"Sort=1,2,3,1\r\n", "EFormatError: ImportDEF: Sort: Too many fields in .DEF file!"},
      {"Sort=1,x,3\r\n", "EFormatError: ImportDEF: Invalid sort field: \"x\"!"},
      {"FirstCol=0\r\n", "EFormatError: ImportDEF: Invalid FirstCol value: \"0\"!"},
      {"FirstCol=4\r\n", "EFormatError: ImportDEF: Invalid FirstCol value: \"4\"!"},
      {"FirstCol=A\r\n", "EFormatError: ImportDEF: Invalid FirstCol value: \"A\"!"},
      // Numbers the database cannot hold are refused rather than stored cut.
      {"Widths=10,40000,30\r\n", "ERangeError: ImportDEF: Widths value 40000 is out of range (-32768..32767)"},
      {"Sort=1,2,65536\r\n", "ERangeError: ImportDEF: Sort value 65536 is out of range (0..65535)"},
      {"Find=70000,x\r\n", "ERangeError: ImportDEF: Find value 70000 is out of range (0..65535)"},
      {"Filter=-1,x\r\n", "ERangeError: ImportDEF: Filter value -1 is out of range (0..65535)"},
      {"Category=16\r\n", "ERangeError: ImportDEF: Category value 16 is out of range (0..15)"},
      {"Sort2=\"a\",1,99999,0\r\n",
       "ERangeError: ImportDEF: Sort2 value 99999 is out of range (-32768..32767)"},
  };
  for (const Case& c : cases) {
    // SetUp runs again to restore a fresh untyped database, since a failed case may already have
    // changed the title or other settings.
    SetUp();
    EXPECT_EQ(Import(c.lines), c.outcome) << c.lines;
  }
}

TEST_F(DefImportTest, ATypedFieldKeepsItsType) {
  db_.SetFieldType(field_type::kList, 2);
  // Field 2 already has a type, so STRING fails in WorkingType and the whole Types list is left
  // unapplied; field 1 takes DATE only from the next import.
  EXPECT_EQ(Import("Types=DATE,STRING,DATE\r\n"), "EFormatError: ImportDEF: Field type mismatch!");
  // Items are upper-cased before the comparison, so "list" matches the existing type's name.
  EXPECT_EQ(Import("Types=DATE,list,DATE\r\n"), "ok");
  EXPECT_EQ(db_.GetFieldType(1), field_type::kDate);
  EXPECT_EQ(db_.GetFieldType(2), field_type::kList);
}

TEST_F(DefImportTest, AnErrorInAListLeavesOnlyTheTitleChanged) {
  db_.SetFindField(1);
  // Title is applied as soon as it is read. Types parses fine, but Widths fails before any list is
  // applied and before Find is reached, whatever order the keys have in the file.
  EXPECT_EQ(Import("Title=New\r\nWidths=30,30\r\nFind=2,abc\r\nTypes=DATE,DATE,DATE\r\n"),
            "EFormatError: ImportDEF: Widths: Field count mismatch!");
  EXPECT_EQ(db_.Header().name, "New");
  EXPECT_EQ(db_.GetFieldType(1), field_type::kUnset);
  EXPECT_EQ(db_.GetFindField(), 1);
  // 100 is the width the database had before the import.
  EXPECT_EQ(db_.GetFieldWidth(1), 100);
}

TEST_F(DefImportTest, AppliesEveryKey) {
  ASSERT_EQ(Import("Title=A title longer than thirty-one characters\r\n"
                   "Types=date,[00FF],INT.DATE\r\n"
                   "Widths=5,-300,0\r\n"
                   "Sort=3,1,0\r\n"
                   "Find=2,a,b\r\n"
                   "Filter=3\r\n"
                   "FirstCol=3\r\n"
                   "ReadOnly=yes\r\n"
                   "Category=7\r\n"
                   "Sort1=\"By, name\",1,-2,3\r\n"
                   "Sort2=Plain,2\r\n"
                   "Popup1=a,b\r\n"),
            "ok");
  // The title is cut to 31 characters, keeping the trailing space.
  EXPECT_EQ(db_.Header().name, "A title longer than thirty-one ");
  EXPECT_EQ(db_.GetFieldType(1), field_type::kDate);
  // Type names come from FieldTypeName, so this item names code 255 directly.
  EXPECT_EQ(db_.GetFieldType(2), 255);
  EXPECT_EQ(db_.GetFieldType(3), field_type::kDate);  // INT.DATE is set by the database itself
  EXPECT_EQ(db_.GetFieldWidth(1), 20);
  EXPECT_EQ(db_.GetFieldWidth(2), -300);
  // Only the signed 16-bit range is checked, so negative and zero widths are accepted.
  EXPECT_EQ(db_.GetFieldWidth(3), 0);
  EXPECT_EQ(db_.GetSortField(1), 3);
  EXPECT_EQ(db_.GetSortField(2), 1);
  EXPECT_EQ(db_.GetSortField(3), 0);
  EXPECT_EQ(db_.GetFindField(), 2);
  // The field number ends at the first comma; everything after it, later commas included, is the
  // text.
  EXPECT_EQ(db_.GetFindString(), "a,b");
  EXPECT_EQ(db_.GetFilterField(), 1);  // a value without a comma changes nothing
  EXPECT_EQ(db_.GetFirstColumn(), 3);
  EXPECT_TRUE(db_.GetReadOnly());
  EXPECT_EQ(db_.GetCategory(), 7);
  // SplitPresetItems keeps a comma inside the quotes as part of the name.
  EXPECT_EQ(db_.GetSortPresetName(1), "By, name");
  EXPECT_EQ(db_.GetSortPresetField(2, 1), -2);
  EXPECT_EQ(db_.GetSortPresetName(2), "Plain");
  EXPECT_EQ(db_.GetSortPresetField(1, 2), 2);
  // Sort2 has one field item, so the missing ones read as 0. GetSortPresetField takes the field
  // number first, the preset number second.
  EXPECT_EQ(db_.GetSortPresetField(2, 2), 0);
  EXPECT_EQ(db_.PopupCount(1), 0);  // popup lists are not read
  // The title change marks the database modified through Changed.
  EXPECT_TRUE(db_.IsModified());
}

TEST_F(DefImportTest, ReadOnlyValues) {
  const std::pair<const char*, bool> cases[] = {{"yes", true}, {"Y", true},      {"1", true},  {"TRUE", true},
                                                {"no", false}, {"FALSE", false}, {"0", false}, {"x", false}};
  for (const auto& [text, expected] : cases) {
    // Starting from the opposite value makes each case prove that the import set the flag.
    db_.SetReadOnly(!expected);
    ASSERT_EQ(Import(std::string("ReadOnly=") + text + "\r\n"), "ok");
    EXPECT_EQ(db_.GetReadOnly(), expected) << text;
  }
}

TEST_F(DefImportTest, WhatTheFileLeavesEmptyStaysAsItWas) {
  db_.SetFieldType(field_type::kList, 1);
  db_.SetFieldType(field_type::kDate, 2);
  db_.SetFieldWidth(60, 3);
  db_.SetSortField(2, 1);
  db_.SetSortPresetName("Kept", 1);
  db_.SetSortPresetName("Cleared", 2);
  // Only Sort2 is present. Its empty name and zero fields still form a preset, so preset 2 is
  // cleared, while preset 1, absent from the file, keeps its name.
  ASSERT_EQ(Import("Sort2=\"\",0,0,0\r\n"), "ok");
  EXPECT_EQ(db_.GetFieldType(1), field_type::kList);
  EXPECT_EQ(db_.GetFieldType(2), field_type::kDate);
  EXPECT_EQ(db_.GetFieldWidth(3), 60);
  EXPECT_EQ(db_.GetSortField(1), 2);
  EXPECT_EQ(db_.GetSortPresetName(1), "Kept");
  EXPECT_EQ(db_.GetSortPresetName(2), "");
  // No file at all changes nothing either.
  EXPECT_EQ(Outcome([&] { ImportDEF(db_, dir_.File("missing")); }), "ok");
  EXPECT_EQ(db_.GetFieldType(1), field_type::kList);
}

TEST_F(DefImportTest, FiftyFieldsOfLongTypeNames) {
  db_.SetFieldCount(50);
  std::string types;
  for (int i = 1; i <= 50; ++i) types += i == 1 ? "MULTLIST" : ",MULTLIST";
  // Forty-nine commas and fifty names make 449 bytes, so a list value longer than 255 bytes must
  // come through whole.
  ASSERT_GT(types.size(), 255u);
  ASSERT_EQ(Import("Types=" + types + "\r\n"), "ok");
  EXPECT_EQ(db_.GetFieldType(50), field_type::kMultList);
}

TEST_F(DefImportTest, PresetsOnlyInTheJFile5Layouts) {
  // PRO is neither JF5 nor JF6, so ApplyDefFile skips the Sort<k> keys entirely.
  db_.SetDataBaseMode(DataBaseMode::PRO);
  ASSERT_EQ(Import("Sort1=\"x\",1,99999,0\r\n"), "ok");  // not read, so not refused
  EXPECT_EQ(db_.GetSortPresetName(1), "");
}

TEST_F(DefImportTest, WhereTheFileIsLookedFor) {
  TempDir elsewhere;
  const std::string here = dir_.File("db.DEF");
  // A bare name is looked for beside the database, not in the current folder.
  WriteFileBytes(here, "[JFilePro]\r\nTitle=Beside\r\n");
  // The bare name gets db.pdb's folder, then the DEF extension.
  ASSERT_EQ(Outcome([&] { ImportDEF(db_, "db"); }), "ok");
  EXPECT_EQ(db_.Header().name, "Beside");
  // A folder gets the database's own file name.
  WriteFileBytes(elsewhere.File("db.DEF"), "[JFilePro]\r\nTitle=Folder\r\n");
  // A trailing slash leaves no file name part, so the database's own name is used with the
  // extension forced to DEF.
  ASSERT_EQ(Outcome([&] { ImportDEF(db_, elsewhere.path() + "/"); }), "ok");
  EXPECT_EQ(db_.Header().name, "Folder");
  // A DEF file that is there but cannot be read is an error, not a missing file.
  ASSERT_EQ(mkdir(elsewhere.File("dir.DEF").c_str(), 0700), 0);
  // The message names the path after DEF was added, as it was passed to ApplyDefFile.
  EXPECT_EQ(Outcome([&] { ImportDEF(db_, elsewhere.File("dir")); }),
            "EFOpenError: Cannot open file " + elsewhere.File("dir.DEF"));
}

}  // namespace
}  // namespace jf
