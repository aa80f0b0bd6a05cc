// End-to-end tests of tovaly: the built program runs in a temporary folder on databases made here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "jfile/model/jfile.h"
#include "jfile/model/model_test_support.h"
#include "platform/file_io.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using testing::FileExists;
using testing::Lines;
using testing::ReadFileBytes;
using testing::RunOptions;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFileBytes;

namespace fs = std::filesystem;

// This text is handed to LinesAfterBanner, so each test compares only the output that follows the
// program's banner.
constexpr char kBanner[] = "Tovaly/32 1.35";

// The tool runs with dir as its working folder, so bare names such as "Master" name files there.
// env adds variables such as LC_ALL, and the timeout bounds a run that hangs.
RunResult Tovaly(const TempDir& dir, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {}) {
  RunOptions options;
  options.cwd = dir.path();
  options.env = env;
  options.timeout_seconds = 30;
  return RunProgram(testing::ToolPath("tovaly"), args, options);
}

// The output lines after the banner block.
std::vector<std::string> Body(const RunResult& r) { return testing::LinesAfterBanner(r, kBanner); }

// ---- Databases made for the tests ----

struct Field {
  std::string name;
  // The defaults make {"Name"} a plain STRING field with no popup list.
  uint16_t type = field_type::kString;
  std::vector<std::string> popup = {};
};

using Rows = std::vector<std::vector<std::string>>;

// This describes a database to build: fields in order, each row's values by field position, and
// the mode that sets the saved layout.
struct DatabaseShape {
  std::vector<Field> fields;
  Rows records;
  DataBaseMode mode = DataBaseMode::JF6;
  bool values_as_typed = false;  // values stored as written, as a CSV import leaves "TRUE" in a BOOLEAN field
};

// The order of steps matters: the field count comes before names and types, and the record count
// comes before any value.
void Make(const std::string& path, const DatabaseShape& shape) {
  TJFILE db;
  db.CreateNew(path);
  db.SetDataBaseMode(shape.mode);
  db.SetFieldCount(static_cast<int>(shape.fields.size()));
  for (size_t i = 0; i < shape.fields.size(); ++i) {
    const int field = static_cast<int>(i + 1);
    db.SetFieldName(shape.fields[i].name, field);
    // With the type set before the values, each value is stored as its field's type takes it.
    // values_as_typed delays the types until after the values so the texts stay as written.
    if (!shape.values_as_typed) db.SetFieldType(shape.fields[i].type, field);
    // Each field gets a different width (41, 42, ...).
    db.SetFieldWidth(40 + field, field);
    for (size_t p = 0; p < shape.fields[i].popup.size(); ++p) {
      // Popup entries are numbered from 1, as fields and records are.
      db.SetPopupValue(shape.fields[i].popup[p], static_cast<int>(p + 1), field);
    }
  }
  // SetRecordCount takes a 16-bit count.
  db.SetRecordCount(static_cast<uint16_t>(shape.records.size()));
  for (size_t r = 0; r < shape.records.size(); ++r) {
    for (size_t i = 0; i < shape.records[r].size(); ++i) {
      // A row shorter than the field list leaves the later fields unset. For example, {{"a"}} with
      // 20 fields sets only field 1.
      db.SetFieldValue(shape.records[r][i], static_cast<int>(i + 1), static_cast<int>(r + 1));
    }
  }
  if (shape.values_as_typed) {
    for (size_t i = 0; i < shape.fields.size(); ++i) db.SetFieldType(shape.fields[i].type, static_cast<int>(i + 1));
  }
  // "Test DB" is the name that ExpectPalmPdbReads checks.
  db.SaveAs("Test DB");
}

std::unique_ptr<TJFILE> Open(const std::string& path) {
  auto db = std::make_unique<TJFILE>();
  db->OpenFile(path);
  return db;
}

// The values come back shaped like DatabaseShape.records, so a result compares directly with a
// Rows literal.
Rows RecordsOf(const TJFILE& db) { return model_test::RecordValues(db); }

std::vector<std::string> FieldsOf(const TJFILE& db) {
  std::vector<std::string> fields;
  // Each field appears as "name:TYPE", for example "Phone:STRING".
  for (int i = 1; i <= db.GetFieldCount(); ++i) fields.push_back(db.GetFieldName(i) + ":" + db.GetFieldTypeName(i));
  return fields;
}

// i is the field number; the popup values are read from 1 to PopupCount.
std::vector<std::string> PopupOf(const TJFILE& db, int i) {
  std::vector<std::string> values;
  for (int j = 1; j <= db.PopupCount(i); ++j) values.push_back(db.GetPopupValue(j, i));
  return values;
}

// A file's bytes and modification time, after setting the time an hour back so that any rewrite shows.
struct FileState {
  std::string bytes;
  fs::file_time_type time;
  bool operator==(const FileState&) const = default;
};

FileState Aged(const std::string& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  // The time is read back rather than taken from the value just set, so the comparison uses the
  // time exactly as the file system stores it.
  return {ReadFileBytes(path), fs::last_write_time(path)};
}

// The state is compared with an earlier Aged result, so both the bytes and the time must match.
FileState StateOf(const std::string& path) { return {ReadFileBytes(path), fs::last_write_time(path)}; }

// Runs tovaly on Master.pdb and New.pdb made from the shapes; the lines after the banner.
struct Merged {
  RunResult run;
  std::vector<std::string> body;
};

// This builds both databases and runs "Master New" plus options. It expects exit code 0 and
// expects New to be neither changed nor rewritten.
Merged MergeShapes(const TempDir& dir, const DatabaseShape& master, const DatabaseShape& update,
                  const std::vector<std::string>& options = {}) {
  Make(dir.File("Master.pdb"), master);
  Make(dir.File("New.pdb"), update);
  // Only New is aged, because Master is expected to be rewritten in most merges.
  FileState update_before = Aged(dir.File("New.pdb"));
  std::vector<std::string> args = {"Master", "New"};
  args.insert(args.end(), options.begin(), options.end());
  Merged merged;
  merged.run = Tovaly(dir, args);
  // A failing exit code prints the run's error output.
  EXPECT_EQ(merged.run.exit_code, 0) << merged.run.err;
  merged.body = Body(merged.run);
  EXPECT_EQ(StateOf(dir.File("New.pdb")), update_before) << "New was written";
  return merged;
}

// The independent reader sees a Palm database with the number of records.
void ExpectPalmPdbReads(const std::string& path, size_t records) {
  if (!testing::PalmPdbAvailable()) GTEST_SKIP() << "Palm::PDB is not installed";
  testing::PalmPdbView view = testing::ReadWithPalmPdb(path);
  ASSERT_TRUE(view.ok) << view.error;
  EXPECT_EQ(view.name, "Test DB");
  // The outside reader must count as many records as the merged file is meant to hold.
  EXPECT_EQ(view.records.size(), records);
}

// These are three text fields with Name first; in the tests that use them, records pair by their
// Name values.
const std::vector<Field> kContact = {{"Name"}, {"Phone"}, {"City"}};

// ---- The merge ----

TEST(TovalyMerge, IdenticalDatabasesChangeNothing) {
  TempDir dir;
  DatabaseShape shape{{{"Group", field_type::kList, {"A", "B"}}, {"Name"}, {"Count", field_type::kInteger}},
            {{"A", "Ann", "1"}, {"B", "Bob", "2"}, {"A", "Cy", "3"}}};
  Make(dir.File("Master.pdb"), shape);
  Make(dir.File("New.pdb"), shape);
  FileState before = Aged(dir.File("Master.pdb"));
  // /V5 differs from the JF6 layout the file was made in, yet with nothing to update the file is
  // not saved in the other layout either.
  RunResult r = Tovaly(dir, {"Master", "New", "/V5"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Body(r), std::vector<std::string>{"No updates made."});
  // Equal bytes and modification time mean the master was not rewritten at all.
  EXPECT_EQ(StateOf(dir.File("Master.pdb")), before);
}

TEST(TovalyMerge, OnlyEmptyValuesAreFilled) {
  TempDir dir;
  // Ann keeps "Oslo" although New has "Bergen", because only empty master values take New's value;
  // Bob's empty Phone and City both fill.
  Merged m = MergeShapes(dir, {kContact, {{"Ann", "", "Oslo"}, {"Bob", "", ""}}},
                        {kContact, {{"Ann", "555", "Bergen"}, {"Bob", "666", "Rome"}}});
  EXPECT_EQ(m.body, (std::vector<std::string>{
                        "Updating field Phone of record Ann to \"555\"",
                        "Updating field Phone of record Bob to \"666\"",
                        "Updating field City of record Bob to \"Rome\"",
                    }));
  EXPECT_EQ(RecordsOf(*Open(dir.File("Master.pdb"))), (Rows{{"Ann", "555", "Oslo"}, {"Bob", "666", "Rome"}}));
  ExpectPalmPdbReads(dir.File("Master.pdb"), 2);
}

// A database saved before its field types were set holds type 0, which the next save makes STRING.
TEST(TovalyMerge, FieldsSavedWithoutATypeAreTextFields) {
  TempDir dir;
  // The master's fields hold type 0, while New's are typed STRING. The types do not clash, and
  // New's extra City field is added.
  Merged m = MergeShapes(dir, {{{"Name", field_type::kUnset}, {"Phone", field_type::kUnset}}, {{"Ann", ""}}},
                        {kContact, {{"Ann", "555", "Oslo"}}});
  // The field additions are reported before any record update.
  EXPECT_EQ(m.body, (std::vector<std::string>{"Adding field City of type STRING to master database.",
                                              "Updating field Phone of record Ann to \"555\""}));
  EXPECT_EQ(RecordsOf(*Open(dir.File("Master.pdb"))), (Rows{{"Ann", "555", "Oslo"}}));
}

TEST(TovalyMerge, AddedFieldsAreFilledWithoutUpdateLines) {
  TempDir dir;
  Merged m = MergeShapes(dir, {{{"Name"}, {"Phone"}}, {{"Ann", ""}}},
                        {{{"Name"}, {"Phone"}, {"Email"}, {"Size", field_type::kList, {"S", "M"}}},
                         {{"Ann", "555", "ann@x", "M"}, {"Bob", "", "bob@x", "S"}}});
  // Ann's Email and Size arrive with the added fields and get no update line; only Phone, which
  // existed before, does. Bob is added whole.
  EXPECT_EQ(m.body, (std::vector<std::string>{
                        "Adding field Email of type STRING to master database.",
                        "Adding field Size of type LIST to master database.",
                        "Updating field Phone of record Ann to \"555\"",
                        "Adding new record Bob to database.",
                    }));
  auto master = Open(dir.File("Master.pdb"));
  EXPECT_EQ(FieldsOf(*master), (std::vector<std::string>{"Name:STRING", "Phone:STRING", "Email:STRING", "Size:LIST"}));
  // The added LIST field brings New's popup values in their order.
  EXPECT_EQ(PopupOf(*master, 4), (std::vector<std::string>{"S", "M"}));
  EXPECT_EQ(RecordsOf(*master), (Rows{{"Ann", "555", "ann@x", "M"}, {"Bob", "", "bob@x", "S"}}));
}

TEST(TovalyMerge, FieldsMatchedByName) {
  TempDir dir;
  // The same field names in another order, so pairing by position and pairing by name give
  // different results.
  DatabaseShape master{{{"Name"}, {"Phone"}, {"Notes"}}, {{"Ann", "", "n1"}, {"Bob", "2", ""}}};
  DatabaseShape update{{{"Email"}, {"Phone"}, {"Name"}}, {{"ann@x", "555", "Ann"}, {"bob@x", "9", "Bob"}}};
  // Without /X fields pair by position: names are taken from <New> and no record pairs up.
  Merged plain = MergeShapes(dir, master, update);
  // By position, fields 1 and 3 take New's names (Email, Name) and field 2 stays Phone. Field 1
  // then holds "ann@x" against "Ann", so both New records are added.
  EXPECT_EQ(plain.body, (std::vector<std::string>{
                            "Updating Field Name for field #1 to Email",
                            "Updating Field Name for field #3 to Name",
                            "Adding new record ann@x to database.",
                            "Adding new record bob@x to database.",
                        }));
  TempDir dir2;
  // /X pairs fields by name. Email is appended as field 4. Bob's Phone "2" is not empty, so it
  // stays, and his Email fills without a line.
  Merged m = MergeShapes(dir2, master, update, {"/X"});
  EXPECT_EQ(m.body, (std::vector<std::string>{
                        "Adding field Email of type STRING to master database.",
                        "Updating field Phone of record Ann to \"555\"",
                    }));
  auto db = Open(dir2.File("Master.pdb"));
  EXPECT_EQ(FieldsOf(*db), (std::vector<std::string>{"Name:STRING", "Phone:STRING", "Notes:STRING", "Email:STRING"}));
  EXPECT_EQ(RecordsOf(*db), (Rows{{"Ann", "555", "n1", "ann@x"}, {"Bob", "2", "", "bob@x"}}));
}


TEST(TovalyMerge, PopupValuesTakeCaseCorrectionsAndNewEntries) {
  TempDir dir;
  Merged m = MergeShapes(dir, {{{"Name"}, {"Colour", field_type::kList, {"Red", "Green"}}}, {{"Ann", "Red"}, {"Bob", "Green"}}},
                        {{{"Name"}, {"Colour", field_type::kList, {"red", "Blue", "Green"}}},
                         {{"Ann", "red"}, {"Cy", "Blue"}}});
  // "red" differs from "Red" only in case, so it replaces index 1 in place. Blue is appended, and
  // Green is already present.
  EXPECT_EQ(m.body, (std::vector<std::string>{
                        "Updating Popup value for field 2, index 1 to red",
                        "Adding Popup value for field 2: Blue",
                        "Adding new record Cy to database.",
                    }));
  auto master = Open(dir.File("Master.pdb"));
  // The corrected entry keeps index 1 and the new one goes to the end.
  EXPECT_EQ(PopupOf(*master, 2), (std::vector<std::string>{"red", "Green", "Blue"}));
  // The corrected value carries through the records that held it.
  EXPECT_EQ(RecordsOf(*master), (Rows{{"Ann", "red"}, {"Bob", "Green"}, {"Cy", "Blue"}}));
}

TEST(TovalyMerge, FullPopupListSaysWhatItCannotAdd) {
  TempDir dir;
  std::vector<std::string> fifty;
  // Fifty values fill the popup list, as the expected message states.
  for (int i = 1; i <= 50; ++i) fifty.push_back("v" + std::to_string(i));
  DatabaseShape master{{{"Name"}, {"Size", field_type::kList, fifty}}, {{"Ann", "v1"}}};
  // "v2" is already in the master's list; only "Extra" would need a new entry.
  DatabaseShape update{{{"Name"}, {"Size", field_type::kList, {"v2", "Extra"}}}, {{"Ann", "v1"}}};
  Make(dir.File("Master.pdb"), master);
  FileState before = Aged(dir.File("Master.pdb"));
  Make(dir.File("New.pdb"), update);
  RunResult r = Tovaly(dir, {"Master", "New"});
  // The refused popup value is reported, and with no other change the run ends with "No updates
  // made." and no save.
  EXPECT_EQ(Body(r), (std::vector<std::string>{"Popup list of field 2 is full (50 values): Extra not added",
                                               "No updates made."}));
  EXPECT_EQ(StateOf(dir.File("Master.pdb")), before);
}

TEST(TovalyMerge, NewRecordsJoinTheirPopupGroup) {
  TempDir dir;
  std::vector<Field> fields = {{"Group", field_type::kList, {"A", "B", "C"}}, {"Name"}};
  // The master holds the A run x1, x2 and then B; New brings two more A records, a C and an
  // existing B.
  Merged m = MergeShapes(dir, {fields, {{"A", "x1"}, {"A", "x2"}, {"B", "x3"}}},
                        {fields, {{"A", "x4"}, {"C", "x5"}, {"A", "x6"}, {"B", "x3"}}});
  // Field 1 repeats, so each line names the record by both values, in quotes.
  EXPECT_EQ(m.body, (std::vector<std::string>{
                        "Adding new record \"A x4\" to database.",
                        "Adding new record \"C x5\" to database.",
                        "Adding new record \"A x6\" to database.",
                    }));
  // The new A records go after x2, the end of the first A run, in the order they arrive (x4, then
  // x6). C has no record in the master, so x5 goes to the end. B x3 already exists and is not
  // added.
  EXPECT_EQ(RecordsOf(*Open(dir.File("Master.pdb"))),
            (Rows{{"A", "x1"}, {"A", "x2"}, {"A", "x4"}, {"A", "x6"}, {"B", "x3"}, {"C", "x5"}}));
  ExpectPalmPdbReads(dir.File("Master.pdb"), 6);
}

TEST(TovalyMerge, RecordKeys) {
  struct Case {
    const char* name;
    DatabaseShape master;
    DatabaseShape update;
    std::vector<std::string> lines;
    Rows result;
  };
  // A field named DBID supplies the key. When the DBID value is eight hex digits, Name's value is
  // also shown, in parentheses.
  const std::vector<Field> with_dbid = {{"Name"}, {"Phone"}, {"DBID"}};
  // An INTEGER key field compares as a number: "7" pairs with "007" and "08" with "8". The
  // master's "x" is not empty, so "y" makes no change.
  const std::vector<Field> numbered = {{"Num", field_type::kInteger}, {"Phone"}};
  // Field 1 repeats "Ann" in New but Code does not, so New's keys use both fields, while the
  // master's keys use field 1 alone.
  const std::vector<Field> coded = {{"Name"}, {"Code"}, {"Phone"}};
  const Case cases[] = {
      {"A DBID field is the key; eight hex digits bring field 1 along",
       {with_dbid, {{"Ann", "", "0000ABCD"}, {"Bob", "", "12345"}}},
       {with_dbid, {{"Ann B", "555", "0000ABCD"}, {"Cy", "7", "0000FFFF"}}},
       {"Updating field Phone of record 0000ABCD (Ann) to \"555\"", "Adding new record 0000FFFF (Cy) to database."},
       {{"Ann", "555", "0000ABCD"}, {"Bob", "", "12345"}, {"Cy", "7", "0000FFFF"}}},
      // Records of <New> that pair with a record an earlier one took are named, and counted at the end.
      {"Records of New that fold into one",
       {with_dbid, {{"Ann", "", "0000ABCD"}}},
       {with_dbid, {{"Ann B", "555", "0000ABCD"}, {"Ann C", "777", "0000ABCD"}, {"Cy", "7", "99"},
                    {"Dan", "8", "99"}, {"Eve", "9", "0000ABCD"}}},
       {"Updating field Phone of record 0000ABCD (Ann) to \"555\"",
        "Record 2 of <New> with key 0000ABCD (Ann C) pairs with the same record as record 1.",
        "Adding new record 99 to database.",
        "Record 4 of <New> with key 99 pairs with the same record as record 3.",
        "Record 5 of <New> with key 0000ABCD (Eve) pairs with the same record as record 1.",
        "3 records of <New> paired with the same record as an earlier one."},
       {{"Ann", "555", "0000ABCD"}, {"Cy", "7", "99"}}},
      {"Integer keys without leading zeros",
       {numbered, {{"007", ""}, {"8", "x"}}},
       {numbered, {{"7", "555"}, {"08", "y"}}},
       {"Updating field Phone of record 7 to \"555\""},
       {{"007", "555"}, {"8", "x"}}},
      // Field 1 is unique in <Master> but not in <New>, where field 2 is: the keys are "Ann 1" against field 1.
      {"Each database its own key fields",
       {coded, {{"Ann 1", "", ""}, {"Bob", "2", ""}}},
       {coded, {{"Ann", "1", "555"}, {"Ann", "3", "777"}}},
       {"Updating field Code of record \"Ann 1\" to \"1\"", "Updating field Phone of record \"Ann 1\" to \"555\"",
        "Adding new record \"Ann 3\" to database."},
       {{"Ann 1", "1", "555"}, {"Bob", "2", ""}, {"Ann", "3", "777"}}},
  };
  // Each case runs in a fresh folder, so no merged file carries into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Merged m = MergeShapes(dir, c.master, c.update);
    EXPECT_EQ(m.body, c.lines);
    EXPECT_EQ(RecordsOf(*Open(dir.File("Master.pdb"))), c.result);
  }
}

TEST(TovalyMerge, RawUpdateCopiesChangedValuesByFieldName) {
  TempDir dir;
  const std::string long_old(30, '2');
  Merged m = MergeShapes(
      dir, {{{"Name"}, {"Phone"}, {"Active", field_type::kBoolean}}, {{"Ann", "111", "1"}, {"Bob", long_old, "1"}, {"Dan", "", "0"}}},
      {{{"name"}, {"PHONE"}, {"active", field_type::kBoolean}},
       {{"Ann", "999", "0"}, {"Bob", "3", "1"}, {"Cy", "5", "1"}, {"Dan", "", "1"}}},
      {"/RAW"});
  // /RAW pairs fields by name regardless of case and replaces values that differ even when they
  // are not empty. Cy is not added, and Dan's empty Phone makes no line. Bob's 30-character old
  // value is not shown after "from".
  EXPECT_EQ(m.body, (std::vector<std::string>{
                        "Updating field PHONE of record Ann from \"111\" to \"999\"",
                        "Updating field PHONE of record Bob to \"3\"",
                        "Updating field active of record Dan from \"0\" to \"1\"",
                    }));
  auto master = Open(dir.File("Master.pdb"));
  // The master keeps its own field names and types; the update lines use New's names.
  EXPECT_EQ(FieldsOf(*master), (std::vector<std::string>{"Name:STRING", "Phone:STRING", "Active:BOOLEAN"}));
  EXPECT_EQ(RecordsOf(*master), (Rows{{"Ann", "999", "1"}, {"Bob", "3", "1"}, {"Dan", "", "1"}}));
}

// "TRUE" and "FALSE" typed into a BOOLEAN field of <New> are the master's "1" and "0": no update line for a
// value that would not change, and a "FALSE" counts as empty like "0".
TEST(TovalyMerge, RawUpdateComparesBooleanTextsAsStored) {
  TempDir dir;
  DatabaseShape update{{{"Name"}, {"Active", field_type::kBoolean}},
                       {{"Ann", "TRUE"}, {"Bob", "FALSE"}, {"Cy", "true"}}};
  update.values_as_typed = true;
  Merged m = MergeShapes(
      dir, {{{"Name"}, {"Active", field_type::kBoolean}}, {{"Ann", "1"}, {"Bob", "1"}, {"Cy", "0"}}}, update, {"/RAW"});
  // Ann's "TRUE" equals the stored "1", and Bob's "FALSE" counts as empty and leaves "1"; only
  // Cy's "true" changes the master's "0".
  EXPECT_EQ(m.body, (std::vector<std::string>{"Updating field Active of record Cy from \"0\" to \"1\""}));
  auto master = Open(dir.File("Master.pdb"));
  EXPECT_EQ(RecordsOf(*master), (Rows{{"Ann", "1"}, {"Bob", "1"}, {"Cy", "1"}}));
}

TEST(TovalyMerge, VersionOptionChoosesTheSavedLayout) {
  struct Case {
    std::vector<std::string> options;
    DataBaseMode mode;
  };
  // Each option saves in its own layout; with no option the layout is JF6.
  const Case cases[] = {{{"/V3"}, DataBaseMode::STD}, {{"/V4"}, DataBaseMode::PRO}, {{"/V5"}, DataBaseMode::JF5},
                        {{"/V6"}, DataBaseMode::JF6}, {{}, DataBaseMode::JF6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "none" : c.options[0]);
    TempDir dir;
    Merged m = MergeShapes(dir, {{{"Name"}, {"Phone"}}, {{"Ann", ""}}}, {{{"Name"}, {"Phone"}}, {{"Ann", "5"}}},
                          c.options);
    EXPECT_EQ(m.body, std::vector<std::string>{"Updating field Phone of record Ann to \"5\""});
    auto master = Open(dir.File("Master.pdb"));
    // JFile 5.x files are read as JF6, so the creator tells the layout.
    EXPECT_EQ(IdText(master->Header().creator), IdText(ModeCreator(c.mode)));
    EXPECT_EQ(RecordsOf(*master), (Rows{{"Ann", "5"}}));
    ExpectPalmPdbReads(dir.File("Master.pdb"), 1);
  }
}

// The fields are F1 to Fn, all STRING.
std::vector<Field> NumberedFields(int n) {
  std::vector<Field> fields;
  for (int i = 1; i <= n; ++i) fields.push_back({"F" + std::to_string(i)});
  return fields;
}

TEST(TovalyMerge, AThreeXMasterTakesMoreFieldsOnlyInALargerLayout) {
  // The 3.x (STD) master already has 20 fields, and New adds a 21st.
  DatabaseShape master{NumberedFields(20), {{"a"}}, DataBaseMode::STD};
  // The rest of the row stays empty, so only F1 and F21 get values.
  std::vector<std::string> values(21);
  values[0] = "a";
  values[20] = "z";
  DatabaseShape update{NumberedFields(21), {values}};
  TempDir dir;
  // With /V5 the master is saved in the 5.x layout, which takes the 21st field; without it the run
  // ends with the "at most 20 fields" error.
  Merged m = MergeShapes(dir, master, update, {"/V5"});
  EXPECT_EQ(m.body, std::vector<std::string>{"Adding field F21 of type STRING to master database."});
  auto db = Open(dir.File("Master.pdb"));
  EXPECT_EQ(IdText(db->Header().creator), "JFi5");
  EXPECT_EQ(db->GetFieldCount(), 21);
  EXPECT_EQ(db->GetFieldValue(21, 1), "z");
}

// The example: BookClub (written by another program) has no field of Contacts' key, so after /X all its
// keys are empty. The first record is added; the other two are named as folding into it, and a second merge of
// the same file changes nothing.
TEST(TovalyMerge, BookClubIntoContactsNamesTheRecordsThatFold) {
  TempDir dir;
  // The example files are copied into the temporary folder so the merge rewrites copies, not the
  // sources.
  WriteFileBytes(dir.File("Contacts.pdb"), ReadFileBytes(testing::SourcePath("examples/Contacts.pdb")));
  WriteFileBytes(dir.File("BookClub.pdb"), ReadFileBytes(testing::SourcePath("tools/tovaly/testdata/BookClub.pdb")));
  // The master's record count before the merge; the first merge adds exactly one record.
  const size_t records_before = static_cast<size_t>(Open(dir.File("Contacts.pdb"))->RecordCount());
  // The two later BookClub records pair with the record that the first one added, because all
  // three have an empty key after /X.
  const std::vector<std::string> folded = {
      "Record 2 of <New> with key \"\" pairs with the same record as record 1.",
      "Record 3 of <New> with key \"\" pairs with the same record as record 1.",
  };
  const std::string count = "2 records of <New> paired with the same record as an earlier one.";

  RunResult first = Tovaly(dir, {"Contacts", "BookClub", "/X"});
  EXPECT_EQ(first.exit_code, 0) << first.err;
  std::vector<std::string> expected;
  for (const char* field : {"Title of type STRING", "Author of type STRING", "Read of type BOOLEAN",
                            "Finished of type DATE", "Pages of type INTEGER", "Rating of type FLOAT",
                            "Starts of type TIME"}) {
    expected.push_back(std::string("Adding field ") + field + " to master database.");
  }
  // The first BookClub record is added under its empty key, shown as "".
  expected.push_back("Adding new record \"\" to database.");
  expected.insert(expected.end(), folded.begin(), folded.end());
  expected.push_back(count);
  EXPECT_EQ(Body(first), expected);
  std::unique_ptr<TJFILE> merged = Open(dir.File("Contacts.pdb"));
  EXPECT_EQ(static_cast<size_t>(merged->RecordCount()), records_before + 1);

  // The second run merges the same file into the master already merged.
  FileState before = Aged(dir.File("Contacts.pdb"));
  RunResult second = Tovaly(dir, {"Contacts", "BookClub", "/X"});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  // The fold lines still come before "No updates made.", and the count line comes last.
  expected = folded;
  expected.push_back("No updates made.");
  expected.push_back(count);
  EXPECT_EQ(Body(second), expected);
  // The second run changes nothing, so Contacts is not rewritten.
  EXPECT_EQ(StateOf(dir.File("Contacts.pdb")), before);
}

// ---- Endings before the save: both files stay as they were ----

TEST(TovalyEnding, ConflictsLeaveBothFilesAlone) {
  struct Case {
    const char* name;
    DatabaseShape master;
    DatabaseShape update;
    std::vector<std::string> options;
    std::vector<std::string> lines;  // "<M>" and "<N>" stand for the two full paths
  };
  const Case cases[] = {
      {"types differ",
       {{{"Name"}, {"Count", field_type::kInteger}}, {{"Ann", ""}}},
       {{{"Name"}, {"Count"}}, {{"Ann", "5"}}},
       {},
       {"Field #2 of <M> (Count) is INTEGER", "Field #2 of <N> (Count) is STRING", "Databases are not compatible!"}},
      {"more fields in the master", {kContact, {{"Ann", "", ""}}}, {{{"Name"}, {"Phone"}}, {{"Ann", "5"}}}, {},
       {"<M> has more fields (3) than <N> (2)"}},
      {"names that cannot be paired", {{{"A"}, {"A"}, {"B"}}, {{"1", "", ""}}}, {{{"A"}, {"B"}, {"B"}}, {{"1", "2", "3"}}},
       {"/X"}, {"Synchronization error!"}},
      {"field counts that cannot be paired", {{{"A"}, {"A"}}, {{"1", ""}}}, {{{"A"}, {"B"}}, {{"1", "2"}}}, {"/X"},
       {"Adding field B of type STRING to master database.", "Internal synchronization error!"}},
      {"a 3.x master full of fields", {NumberedFields(20), {{"a"}}, DataBaseMode::STD}, {NumberedFields(21), {{"a"}}},
       {},
       {"Cannot add field F21: the master database holds at most 20 fields in its format (save it in JFile 4.x or "
        "5.x format with /V4 or /V5)."}},
      {"more fields than 3.x holds", {NumberedFields(20), {{"a"}}, DataBaseMode::PRO}, {NumberedFields(21), {{"a"}}},
       {"/V3"},
       {"Adding field F21 of type STRING to master database.",
        "Cannot save <M> in JFile 3.x format: it has 21 fields, the format holds at most 20."}},
  };
  // Each case must exit with code 1 and leave both files as they were, including cases whose lines
  // first report a field being added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Make(dir.File("Master.pdb"), c.master);
    Make(dir.File("New.pdb"), c.update);
    FileState master = Aged(dir.File("Master.pdb"));
    FileState update = Aged(dir.File("New.pdb"));
    std::vector<std::string> args = {"Master", "New"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = Tovaly(dir, args);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::vector<std::string> expected;
    for (std::string line : c.lines) {
      // 3 is the length of each mark; the first occurrence of each mark is replaced by the file's
      // full path.
      for (auto [mark, path] : {std::pair{"<M>", dir.File("Master.pdb")}, std::pair{"<N>", dir.File("New.pdb")}}) {
        if (size_t at = line.find(mark); at != std::string::npos) line.replace(at, 3, path);
      }
      expected.push_back(line);
    }
    EXPECT_EQ(Body(r), expected);
    EXPECT_EQ(StateOf(dir.File("Master.pdb")), master);
    EXPECT_EQ(StateOf(dir.File("New.pdb")), update);
  }
}

TEST(TovalyEnding, MissingFilesAndUsage) {
  TempDir dir;
  Make(dir.File("Master.pdb"), {kContact, {}});
  // A name without an extension is sought as "Nope.PDB", a name with one as given; both missing
  // files are reported.
  RunResult r = Tovaly(dir, {"Nope", "Gone.pdb"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Body(r), (std::vector<std::string>{"File doesn't exist: " + dir.File("Nope.PDB"),
                                               "File doesn't exist: " + dir.File("Gone.pdb")}));
  // With Master present, only New's absence is reported.
  RunResult one = Tovaly(dir, {"Master", "New"});
  EXPECT_EQ(one.exit_code, 1);
  EXPECT_EQ(Body(one), std::vector<std::string>{"File doesn't exist: " + dir.File("New.PDB")});
  // No arguments, one argument or three arguments all print the usage text, 20 lines long, and
  // exit with code 0.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"Master"}, {"Master", "Master", "x"}}) {
    RunResult usage = Tovaly(dir, args);
    EXPECT_EQ(usage.exit_code, 0);
    std::vector<std::string> body = Body(usage);
    ASSERT_EQ(body.size(), 20u);
    EXPECT_EQ(body[0], "Calling syntax:");
    EXPECT_EQ(body[1], "  Tovaly <Master> <New>");
    EXPECT_EQ(body[19], "in a Popup List only differs in case, it is updated in-place.");
  }
}

TEST(TovalyEnding, OneFileNamedTwiceIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "making a symbolic link needs a privilege on Windows";
#endif
  TempDir dir;
  // Each naming below reaches Master.pdb by another spelling: with the extension added, with other
  // letter case, through a link, or through a ".." path.
  Make(dir.File("Master.pdb"), {kContact, {{"Ann", "", ""}}});
  std::error_code linked;
  fs::create_symlink(dir.File("Master.pdb"), dir.File("Link.pdb"), linked);
  ASSERT_FALSE(linked) << linked.message();
  fs::create_directory(dir.File("sub"));
  FileState before = Aged(dir.File("Master.pdb"));
  const std::vector<std::vector<std::string>> namings = {
      {"Master", "Master.pdb"}, {"Master", "MASTER.PDB"}, {"Link", "Master"}, {"Master", "sub/../Master.pdb"}};
  for (const std::vector<std::string>& args : namings) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    RunResult r = Tovaly(dir, args);
    EXPECT_EQ(r.exit_code, 1);
    std::vector<std::string> body = Body(r);
    ASSERT_EQ(body.size(), 1u);
    // The first 38 characters are compared, because the path that follows depends on the naming.
    EXPECT_EQ(body[0].substr(0, 38), "<Master> and <New> are the same file: ");
    EXPECT_EQ(StateOf(dir.File("Master.pdb")), before);
  }
}

TEST(TovalyEnding, UnreadableDatabasesEndTheRunWithAnError) {
  TempDir dir;
  Make(dir.File("Master.pdb"), {kContact, {{"Ann", "", ""}}});
  // Memo.pdb is a Palm database that is not a JFile database, and Text.pdb is plain CSV text, not
  // a PDB file.
  WriteFileBytes(dir.File("Memo.pdb"), ReadFileBytes(testing::SourcePath("tools/dbdump/testdata/MemoDB.pdb")));
  WriteFileBytes(dir.File("Text.pdb"), "Name,Phone\r\nAnn,5\r\n");
  FileState before = Aged(dir.File("Master.pdb"));
  for (const char* other : {"Memo", "Text"}) {
    SCOPED_TRACE(other);
    // Each file is tried both as <Master> and as <New>.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"Master", other}, {other, "Master"}}) {
      RunResult r = Tovaly(dir, args);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err.substr(0, 8), "tovaly: ") << r.err;
      // Only the Memo message is fixed here; the text file is checked just for the "tovaly: "
      // prefix.
      if (std::string(other) == "Memo") {
        EXPECT_EQ(r.err, "tovaly: Not a JFile/JFile Pro database!\n");
      }
      EXPECT_EQ(StateOf(dir.File("Master.pdb")), before);
    }
  }
}

// ---- Update lines on the console ----

TEST(TovalyLines, UpdateLinesFitTheScreenWidth) {
  TempDir dir;
  // The key is 90 characters, already wider than the screen line.
  const std::string long_key(90, 'k');
  Merged m = MergeShapes(dir, {{{"Name"}, {"Notes"}}, {{"Ann", ""}, {long_key, ""}}},
                        {{{"Name"}, {"Notes"}}, {{"Ann", std::string(200, 'x')}, {long_key, "short"}}});
  ASSERT_EQ(m.body.size(), 2u);
  // The 39-character prefix, the 39 kept characters and the closing quote make 79 in all, so the
  // value is cut to fit.
  EXPECT_EQ(m.body[0], "Updating field Notes of record Ann to \"" + std::string(39, 'x') + "\"");
  EXPECT_EQ(m.body[0].size(), 79u);
  // A text already as wide as the screen is followed by the value as it is.
  EXPECT_EQ(m.body[1], "Updating field Notes of record " + long_key + " to short");
}

// A line feed in a key or value shows as the line-feed substitute, so each change stays one line of the width.
TEST(TovalyLines, LineFeedsShowAsTheSubstitute) {
  TempDir dir;
  // The key and both values hold line feeds; Place holds 100 of them.
  DatabaseShape master{{{"Name"}, {"Notes"}, {"Place"}}, {{"Ann\nB", "", ""}}};
  DatabaseShape update{{{"Name"}, {"Notes"}, {"Place"}}, {{"Ann\nB", "one\ntwo", std::string(100, '\n')}}};
  Make(dir.File("Master.pdb"), master);
  Make(dir.File("New.pdb"), update);
  RunResult plain = Tovaly(dir, {"Master", "New"});
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  std::vector<std::string> body = Body(plain);
  ASSERT_EQ(body.size(), 2u);
  // The literal is split after "\xCF" so the hex escape stops there instead of taking "B" as
  // another digit. The byte stands in for each line feed.
  EXPECT_EQ(body[0], "Updating field Notes of record Ann\xCF" "B to \"one\xCFtwo\"");
  // The 100 line feeds are cut like any text: a 41-character prefix, 37 substitutes and the quote
  // make 79.
  EXPECT_EQ(body[1], "Updating field Place of record Ann\xCF" "B to \"" + std::string(37, '\xCF') + "\"");

  if (!testing::kConsoleCharsetFollowsLocale) GTEST_SKIP() << testing::kNoUtf8ConsoleReason;
  // The master is rebuilt because the first run already filled its values and would report
  // nothing.
  Make(dir.File("Master.pdb"), master);
  RunResult utf8 = Tovaly(dir, {"Master", "New"}, {{"LC_ALL", "C.UTF-8"}});
  body = Body(utf8);
  ASSERT_EQ(body.size(), 2u);
  // On a UTF-8 console the substitute appears as U+00A4.
  EXPECT_EQ(body[0], "Updating field Notes of record Ann\u00A4B to \"one\u00A4two\"");
  std::string substitutes;
  for (int i = 0; i < 37; ++i) substitutes += "\u00A4";
  EXPECT_EQ(body[1], "Updating field Place of record Ann\u00A4B to \"" + substitutes + "\"");
  // Only the console shows the substitute; the saved value keeps its real line feed.
  EXPECT_EQ(Open(dir.File("Master.pdb"))->GetFieldValue(2, 1), "one\ntwo");
}

// Counts UTF-8 characters.
size_t Characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

TEST(TovalyLines, DatabaseTextOnAUtf8Console) {
  if (!testing::kConsoleCharsetFollowsLocale) GTEST_SKIP() << testing::kNoUtf8ConsoleReason;
  TempDir dir;
  // The field name and New's values hold the single byte \xE9, converted for a UTF-8 console.
  DatabaseShape master{{{"Name"}, {"Caf\xE9"}}, {{"Ann", ""}, {"Bob", ""}}};
  DatabaseShape update{{{"Name"}, {"Caf\xE9"}}, {{"Ann", "\xE9t\xE9"}, {"Bob", std::string(100, '\xE9')}}};
  Make(dir.File("Master.pdb"), master);
  Make(dir.File("New.pdb"), update);
  FileState before = Aged(dir.File("Master.pdb"));
  // A UTF-8 console shows the Windows-1252 text converted, and the cut counts characters as shown.
  RunResult utf8 = Tovaly(dir, {"Master", "New"}, {{"LC_ALL", "C.UTF-8"}});
  std::vector<std::string> body = Body(utf8);
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0], "Updating field Caf\xC3\xA9 of record Ann to \"\xC3\xA9t\xC3\xA9\"");
  // The line is 79 characters as shown, though it takes more bytes.
  EXPECT_EQ(Characters(body[1]), 79u);
  // The master was written, so this run really merged.
  EXPECT_NE(StateOf(dir.File("Master.pdb")), before);
  EXPECT_EQ(Open(dir.File("Master.pdb"))->GetFieldValue(2, 1), "\xE9t\xE9");

  // The master is rebuilt for a second run that finds the same updates.
  Make(dir.File("Master.pdb"), master);
  // A code page 850 console gets the database's bytes.
  RunResult plain = Tovaly(dir, {"Master", "New"});
  body = Body(plain);
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0], "Updating field Caf\xE9 of record Ann to \"\xE9t\xE9\"");
  // One byte per character, so the line is 79 bytes as well.
  EXPECT_EQ(body[1].size(), 79u);
}

// On a terminal the update lines follow the terminal's width.
TEST(TovalyLines, TerminalWidth) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  Make(dir.File("Master.pdb"), {{{"Name"}, {"Notes"}}, {{"Ann", ""}}});
  Make(dir.File("New.pdb"), {{{"Name"}, {"Notes"}}, {{"Ann", std::string(200, 'x')}}});
  // The tmux socket name includes the process id, so test runs at the same time use separate tmux
  // servers.
  const std::string socket = "jf-tovaly-test-" + std::to_string(::getpid());
  std::string command = "cd '" + dir.path() + "' && '" + testing::ToolPath("tovaly") +
                        "' Master New; echo $? >rc.txt; sleep 30";
  // The pane is 50 columns wide and 20 rows high.
  ASSERT_EQ(std::system(("tmux -L " + socket + " new-session -d -x 50 -y 20 -s q \"" + command + "\"").c_str()), 0);
  // The test waits up to 400 × 25 ms, that is 10 seconds, for rc.txt to hold the exit code.
  for (int i = 0; i < 400 && !(FileExists(dir.File("rc.txt")) && ReadFileBytes(dir.File("rc.txt")) != ""); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::system(("tmux -L " + socket + " capture-pane -p -t q >'" + dir.File("pane.txt") + "'").c_str());
  std::system(("tmux -L " + socket + " kill-server >/dev/null 2>&1").c_str());
  EXPECT_EQ(ReadFileBytes(dir.File("rc.txt")), "0\n");
  std::string pane = ReadFileBytes(dir.File("pane.txt"));
  // At width 50 the line keeps 9 characters: a 39-character prefix, 9 x's and the quote make 49.
  EXPECT_NE(pane.find("Updating field Notes of record Ann to \"" + std::string(9, 'x') + "\"\n"), std::string::npos)
      << pane;
}

}  // namespace
}  // namespace jf
