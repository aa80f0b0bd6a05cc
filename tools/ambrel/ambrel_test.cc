// End-to-end tests of ambrel: the built program run in a temporary folder, its databases read back both with the
// library and with the independent Palm::PDB reader.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/coding.h"
#include "common/tool_main.h"
#include "jfile/model/jfile.h"
#include "platform/directory.h"
#include "testing/test_util.h"
#include "tools/ambrel/ambrel_test_support.h"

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

using testing::ExpectPalmFile;
using testing::ExpectPalmFileAgrees;
using testing::LoadedRecords;
using testing::Records;
using testing::StringList;

// Each test writes CSV and DEF text into a fresh temporary folder, runs the built ambrel program
// there with a command line, and checks its exit code, its standard output line by line (always
// starting with kBanner) and its error text. The test then opens each database written with TJFILE
// and hands the same file to ExpectPalmFile or ExpectPalmFileAgrees, so both readings must match
// the records expected. Csv and Def build the input text, and kPeople with kPeopleDef is the
// shared list that the layout and locale tests convert. Within a test, runs share the folder, so a
// later run meets the files and databases left by an earlier one.
const StringList kBanner = {"", "Ambrel/32 1.35", ""};

// Copies base so the caller's options stay as given, then sets only the working folder: relative
// names on the command line resolve against cwd, and the tool's output paths are compared with
// dir.File results.
RunResult Ambrel(const StringList& args, const std::string& cwd, const RunOptions& base = {}) {
  RunOptions options = base;
  options.cwd = cwd;
  return RunProgram(testing::ToolPath("ambrel"), args, options);
}

// a is taken by value, so the caller's list is untouched; used to put kBanner in front of the
// lines a run is expected to print.
StringList Concat(StringList a, const StringList& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// CSV text of the lines, each value quoted, lines ended by CR LF.
std::string Csv(const Records& lines) {
  std::string text;
  for (const StringList& line : lines) {
    // Every value is quoted and values are joined by commas, so Csv({{"A","B"},{"1","x"}}) gives
    // "\"A\",\"B\"\r\n\"1\",\"x\"\r\n"; the first line is the field-name line the tool requires to
    // be quoted.
    for (size_t i = 0; i < line.size(); ++i) text += (i > 0 ? "," : "") + Quoted(line[i]);
    text += "\r\n";
  }
  return text;
}

// DEF text is a [JFilePro] section followed by one key=value line per entry, all ended by CR LF;
// Def({"Title=x"}) gives "[JFilePro]\r\nTitle=x\r\n".
std::string Def(const StringList& keys) {
  std::string text = "[JFilePro]\r\n";
  for (const std::string& key : keys) text += key + "\r\n";
  return text;
}

StringList FieldNames(const TJFILE& db) {
  StringList names;
  // Fields are numbered from 1 up to and including GetFieldCount, so a database with no fields
  // yields an empty list.
  for (int i = 1; i <= db.GetFieldCount(); ++i) names.push_back(db.GetFieldName(i));
  return names;
}

StringList PopupValues(const TJFILE& db, int field) {
  StringList values;
  // GetPopupValue takes the value's index first and the field second; values are read
  // 1..PopupCount in stored order.
  for (int j = 1; j <= db.PopupCount(field); ++j) values.push_back(db.GetPopupValue(j, field));
  return values;
}

TEST(AmbrelTest, UsageAndWrongCommandLines) {
  TempDir dir;
  RunResult r = Ambrel({}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  const StringList lines = Lines(r.out);
  // Three banner lines plus 29 usage lines; the checks pick the syntax line, the default-name line
  // and the last line out of them.
  ASSERT_EQ(lines.size(), 3u + 29u);
  EXPECT_EQ(StringList(lines.begin(), lines.begin() + 5),
            Concat(kBanner, {"Calling syntax:", "  Ambrel <InpName> [<OutName> [<DatabaseName> [<Filter>]]] [/V3|/V4]"}));
  EXPECT_EQ(lines[10], "Default database name is \"JFile Pro Database\", unless another title");
  EXPECT_EQ(lines.back(), "this by specifying /V3 or /V4 on the command line.");
  // Output uses bare line feeds, with no carriage returns, so Lines can split it directly.
  EXPECT_EQ(r.out.find('\r'), std::string::npos);

  // A name without an extension gets .CSV added before the existence check; a missing input ends
  // the run with exit code 2.
  r = Ambrel({"nosuch"}, dir.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"File " + dir.File("nosuch.CSV") + " doesn't exist!"}));

  // A name containing a space is shown in quotes, and a /V switch after the name is still taken as
  // a switch, not as the output name.
  r = Ambrel({"my list", "/V3"}, dir.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"File \"" + dir.File("my list.CSV") + "\" doesn't exist!"}));

  // Six names: a shell-expanded wildcard; nothing is read or written.
  const StringList six = {"a.csv", "b.csv", "c.csv", "d.csv", "e.csv", "f.csv"};
  // Each file is a valid CSV, so the refusal can only come from the argument count; six names
  // exceed the four positions of the syntax.
  for (const std::string& name : six) WriteFileBytes(dir.File(name), Csv({{"A"}, {name}}));
  r = Ambrel(six, dir.path());
  EXPECT_EQ(r.exit_code, kExitTooManyArguments);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {TooManyArgumentsLine()}));
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(ListDirectory(dir.path(), &entries));
  // The folder still holds only the six inputs, proving no database was written before the count
  // was checked.
  EXPECT_EQ(entries.size(), six.size());

  // The text after /V is parsed as an integer; a non-number gives exit code 2 and a message on
  // standard error, not standard output.
  r = Ambrel({"a", "/Vx"}, dir.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "ambrel: 'x' is not a valid integer value\n");
}

// A shell expands ambrel *.csv into a.csv b.csv: b.csv is then the output name and must survive.
TEST(AmbrelTest, NeverWritesOverAFileThatIsNotADatabase) {
  TempDir dir;
  WriteFileBytes(dir.File("a.csv"), Csv({{"A"}, {"1"}}));
  const std::string b = Csv({{"B"}, {"2"}});
  WriteFileBytes(dir.File("b.csv"), b);
  RunResult r = Ambrel({"a.csv", "b.csv"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("a.csv"),
                                           "Writing " + dir.File("b.csv") + " <- Error: " + dir.File("b.csv") +
                                               " is not a Palm database, not overwritten",
                                           "", "Done."}));
  // The second position is the output name, and an existing file there that is not a Palm database
  // keeps its exact bytes; the run still prints Done but exits 1.
  EXPECT_EQ(ReadFileBytes(dir.File("b.csv")), b);

  // A database given as input is not read as CSV text (its output would be the database itself).
  r = Ambrel({"a.csv"}, dir.path());
  // This run produces a.PDB, which the next run then gives as input.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string database = ReadFileBytes(dir.File("a.PDB"));
  r = Ambrel({"a.PDB"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("a.PDB") + " <- Error: " + dir.File("a.PDB") +
                                               " is a Palm database, not a CSV file",
                                           "", "Done."}));
  // The refused database is left byte for byte as the first run wrote it.
  EXPECT_EQ(ReadFileBytes(dir.File("a.PDB")), database);
}

// The list every layout test converts: Born holds dates in the export form or nothing, Other also a non-date.
const Records kPeople = {
    {"Name", "Born", "Member", "Colour", "Other"},
    {"Ann", "07 Mar 2002", "1", "red", "31 dec 1999"},
    {"Bob", "", "0", "green", "not a date"},
    {"Cid", "01 Okt 2010", "1", "red", ""},
};
// Title carries spaces that the database name drops ("People" at ExpectPalmFile), the third width
// is negative, and the popup values are expected back as blue, Green, red, that is ordered without
// regard to case.
const StringList kPeopleDef = {
    "Widths=10,50,-30,40,70",
    "Types=STRING,DATE,BOOLEAN,LIST,DATE",
    "Title=  People  ",
    "Sort=2,1,0",
    "Find=1,An",
    "Filter=4,re",
    "FirstCol=2",
    "Category=5",
    "ReadOnly=yes",
    "Popup4=red,Green,blue",
    "Sort1=\"By born\",2,1,0",
    "Filter1=\"Members\",\"\",\"\",\"1\",\"\",\"\",3,0,1,2,3,4",
    "Default3=1",
    "Default4=red",
};

// One row per /V switch: what that layout writes and what TJFILE reads back from it.
struct LayoutCase {
  std::string version;  // the /V switch, empty for none
  // Text printed after the Writing line, empty for layouts that add none.
  std::string note;
  // Four type bytes followed by four creator bytes, as ExpectPalmFile compares them.
  std::string type_creator;
  // The mode TJFILE reports after opening the file, which the test compares with the switch's
  // layout.
  DataBaseMode loaded_mode;
  // Whether sort and filter presets and Default keys of the DEF survive in that layout.
  bool presets;
  std::array<std::string, 3> born;   // Born of the three records as stored
  std::array<std::string, 3> other;  // Other of the three records as stored
  // Type the loaded Born field reports; field 5 is checked separately.
  uint16_t born_type;
  // Width of field 3 after loading, from the DEF's -30: layouts 3.x and 4.x report 32767 instead.
  int width_of_3;
};

TEST(AmbrelTest, EachVersionGivesItsLayoutAndDates) {
  const std::array<std::string, 3> short_born = {"03/07/2002", "", "10/01/2010"};
  const std::array<std::string, 3> short_other = {"12/31/1999", "not a date", ""};
  const std::array<std::string, 3> export_born = {"07 Mar 2002", "", "01 Okt 2010"};
  const std::array<std::string, 3> export_other = {"31 dec 1999", "not a date", ""};
  // /V3 and /V4 store dates as MM/DD/YYYY ("07 Mar 2002" becomes "03/07/2002"), lose the presets
  // and report 32767 for width -30; /V5 keeps presets and -30 but still stores short dates; /V6
  // and no switch keep the export text and type Born as kIntDate. "/v4" in lower case checks that
  // the switch letter is matched without regard to case.
  const std::vector<LayoutCase> cases = {
      {"/V3", " (JFile 3.x)", "JfDbJBas", DataBaseMode::STD, false, short_born, short_other, field_type::kDate, 32767},
      {"/v4", " (JFile 4.x)", "JfDbJFil", DataBaseMode::PRO, false, short_born, short_other, field_type::kDate, 32767},
      {"/V5", "", "JfD5JFi5", DataBaseMode::JF6, true, short_born, short_other, field_type::kDate, -30},
      {"/V6", "", "JfD5JFi5", DataBaseMode::JF6, true, export_born, export_other, field_type::kIntDate, -30},
      {"", "", "JfD5JFi5", DataBaseMode::JF6, true, export_born, export_other, field_type::kIntDate, -30},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE("version " + c.version);
    TempDir dir;
    WriteFileBytes(dir.File("people.csv"), Csv(kPeople));
    WriteFileBytes(dir.File("people.def"), Def(kPeopleDef));
    StringList args = {"PEOPLE"};
    // The switch is placed before the input name, showing that its position on the command line
    // does not matter.
    if (!c.version.empty()) args.insert(args.begin(), c.version);
    RunResult r = Ambrel(args, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("people.csv"), "Reading " + dir.File("people.def"),
                                             "Writing " + dir.File("people.PDB") + c.note, "", "Done."}));

    Records expected;
    // Row 0 of kPeople is the field-name line, so data row r takes stored values from index r - 1
    // of the case's arrays; Name, Member and Colour stay as written.
    for (size_t r = 1; r < kPeople.size(); ++r) {
      expected.push_back(kPeople[r]);
      expected.back()[1] = c.born[r - 1];
      expected.back()[4] = c.other[r - 1];
    }
    ExpectPalmFile(dir.File("people.PDB"), "People", c.type_creator, expected);

    TJFILE db;
    db.OpenFile(dir.File("people.PDB"));
    EXPECT_EQ(db.GetDataBaseMode(), c.loaded_mode);
    EXPECT_EQ(FieldNames(db), kPeople[0]);
    EXPECT_EQ(LoadedRecords(db), expected);
    EXPECT_EQ(db.GetFieldType(1), field_type::kString);
    EXPECT_EQ(db.GetFieldType(2), c.born_type);
    EXPECT_EQ(db.GetFieldType(3), field_type::kBoolean);
    EXPECT_EQ(db.GetFieldType(4), field_type::kList);
    // Other holds "not a date", so it stays kDate even in layouts where Born becomes kIntDate.
    EXPECT_EQ(db.GetFieldType(5), field_type::kDate) << "one value is no date";
    // The DEF asks for 10; the stored width is raised to 20.
    EXPECT_EQ(db.GetFieldWidth(1), 20) << "widths below 20 become 20";
    EXPECT_EQ(db.GetFieldWidth(2), 50);
    EXPECT_EQ(db.GetFieldWidth(3), c.width_of_3);
    EXPECT_EQ(PopupValues(db, 4), (StringList{"blue", "Green", "red"}));
    EXPECT_EQ(db.GetSortField(1), 2);
    EXPECT_EQ(db.GetSortField(2), 1);
    EXPECT_EQ(db.GetSortField(3), 0);
    EXPECT_EQ(db.GetFindField(), 1);
    EXPECT_EQ(db.GetFindString(), "An");
    EXPECT_EQ(db.GetFilterField(), 4);
    EXPECT_EQ(db.GetFilterString(), "re");
    EXPECT_EQ(db.GetFirstColumn(), 2);
    EXPECT_EQ(db.GetCategory(), 5);
    EXPECT_TRUE(db.GetReadOnly());
    EXPECT_EQ(db.GetSortPresetName(1), c.presets ? "By born" : "");
    EXPECT_EQ(db.GetSortPresetField(1, 1), c.presets ? 2 : 0);
    EXPECT_EQ(db.GetFilterPreset(1).name, c.presets ? "Members" : "");
    EXPECT_EQ(db.GetFilterPreset(1).small[4], c.presets ? 4 : 0);
    EXPECT_EQ(db.GetDefault(3), c.presets ? "1" : "");
    EXPECT_EQ(db.GetDefault(4), c.presets ? "red" : "");
  }
}

TEST(AmbrelTest, DatesFollowTheLocaleShortDateForm) {
  const std::string locales = testing::DayMonthYearLocaleDir();
  // The locale directory comes from a helper that may fail on this machine; an empty result skips
  // rather than fails.
  if (locales.empty()) GTEST_SKIP() << "no day/month/year locale could be built";
  TempDir dir;
  WriteFileBytes(dir.File("people.csv"), Csv(kPeople));
  WriteFileBytes(dir.File("people.def"), Def(kPeopleDef));
  RunOptions options;
  // With this locale the /V3 short dates come out day first: "07 Mar 2002" is stored as
  // "07/03/2002", not "03/07/2002" as in the default case.
  options.env = {{"LOCPATH", locales}, {"LC_ALL", "en_GB.UTF-8"}};
  RunResult r = Ambrel({"people", "/V3"}, dir.path(), options);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  TJFILE db;
  db.OpenFile(dir.File("people.PDB"));
  EXPECT_EQ(db.GetFieldValue(2, 1), "07/03/2002");
  EXPECT_EQ(db.GetFieldValue(2, 3), "01/10/2010");
  EXPECT_EQ(db.GetFieldValue(5, 1), "31/12/1999");
  ExpectPalmFileAgrees(dir.File("people.PDB"), db);
}

TEST(AmbrelTest, NamesAndPlacesOfOutputAndDefFiles) {
  TempDir dir;
  ASSERT_TRUE(EnsureFolder(dir.File("in")));
  ASSERT_TRUE(EnsureFolder(dir.File("out")));
  WriteFileBytes(dir.File("in/list.csv"), Csv({{"A", "B"}, {"1", "x"}}));
  WriteFileBytes(dir.File("in/list.def"), Def({"Title=From input", "Widths=31,32"}));
  WriteFileBytes(dir.File("out/list.def"), Def({"Title=From output", "Widths=41,42"}));

  // The DEF file beside the output wins over the one beside the input.
  RunResult r = Ambrel({"in/list", "out/"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("in/list.csv"), "Reading " + dir.File("out/list.def"),
                                           "Writing " + dir.File("out/list.PDB"), "", "Done."}));
  {
    TJFILE db;
    db.OpenFile(dir.File("out/list.PDB"));
    EXPECT_EQ(db.Header().name, "From output");
    EXPECT_EQ(db.GetFieldWidth(1), 41);
    ExpectPalmFile(dir.File("out/list.PDB"), "From output", "JfD5JFi5", {{"1", "x"}});
  }

  // Without it, the one beside the input; a name without a folder lands beside the input; a database name given
  // on the command line wins over the title and is cut to 31 characters.
  r = Ambrel({dir.File("in/list.csv"), "new", "A name that is longer than thirty-one"}, "/");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("in/list.csv"), "Reading " + dir.File("in/list.def"),
                                           "Writing " + dir.File("in/new.PDB"), "", "Done."}));
  {
    TJFILE db;
    db.OpenFile(dir.File("in/new.PDB"));
    EXPECT_EQ(db.Header().name, "A name that is longer than thir");
    EXPECT_EQ(db.GetFieldWidth(2), 32);
    ExpectPalmFile(dir.File("in/new.PDB"), "A name that is longer than thir", "JfD5JFi5", {{"1", "x"}});
  }

  // "*" stands for omitted positions; no DEF file anywhere gives the default title and widths of 0.
  ASSERT_TRUE(DeleteFilePath(dir.File("in/list.def")));
  r = Ambrel({"in/list", "*", "*"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("in/list.csv"), "Writing " + dir.File("in/list.PDB"),
                                           "", "Done."}));
  {
    TJFILE db;
    db.OpenFile(dir.File("in/list.PDB"));
    EXPECT_EQ(db.Header().name, "JFile Pro DataBase");
    EXPECT_EQ(db.GetFieldWidth(1), 0);
    EXPECT_EQ(db.GetSortField(1), 0);
    EXPECT_EQ(db.GetFirstColumn(), 0);
    ExpectPalmFile(dir.File("in/list.PDB"), "JFile Pro DataBase", "JfD5JFi5", {{"1", "x"}});
  }

  // An output folder that does not exist ends the run.
  r = Ambrel({"in/list", "none/"}, dir.path());
  // The missing folder is not created; the run stops with exit 1 and the message goes to standard
  // error.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "ambrel: Cannot create file " + dir.File("none/list.PDB") + "\n");
}

TEST(AmbrelTest, WildcardRunCarriesDefValuesToFilesWithoutTheirOwn) {
  TempDir dir;
  Records colours = {{"Name", "Colour"}};
  // Rows with i % 3 == 0 are red, so 15 red and 30 blue among 45 records, and n0 makes red the
  // first value met.
  for (int i = 0; i < 45; ++i) colours.push_back({"n" + std::to_string(i), i % 3 == 0 ? "red" : "blue"});
  WriteFileBytes(dir.File("a.csv"), Csv({{"Name", "Colour"}, {"x", "y"}}));
  WriteFileBytes(dir.File("a.def"), Def({"Widths=61,62", "Category=9", "Types=STRING,LIST", "Popup2=q,p",
                                         "Default1=dflt", "Title=Alpha"}));
  WriteFileBytes(dir.File("b.csv"), Csv(colours));
  WriteFileBytes(dir.File("c.txt"), "not matched");

  // The pattern is passed as one argument and matched by the tool itself: a.csv and b.csv in that
  // order, with c.txt left out.
  RunResult r = Ambrel({"*.csv"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("a.csv"), "Reading " + dir.File("a.def"),
                                           "Writing " + dir.File("a.PDB"), "", "Reading " + dir.File("b.csv"),
                                           "Writing " + dir.File("b.PDB"), "", "Done."}));
  TJFILE a;
  a.OpenFile(dir.File("a.PDB"));
  EXPECT_EQ(a.Header().name, "Alpha");
  EXPECT_EQ(PopupValues(a, 2), (StringList{"p", "q"}));
  ExpectPalmFile(dir.File("a.PDB"), "Alpha", "JfD5JFi5", {{"x", "y"}});

  // b has no DEF file: it keeps the widths, category, defaults and popup lists of the last one read, but not
  // its title; its own Colour column is a popup list by its values.
  TJFILE b;
  b.OpenFile(dir.File("b.PDB"));
  EXPECT_EQ(b.Header().name, "JFile Pro DataBase");
  // These values come from a.def, read earlier in the same run; b has no DEF of its own.
  EXPECT_EQ(b.GetFieldWidth(1), 61);
  EXPECT_EQ(b.GetFieldWidth(2), 62);
  EXPECT_EQ(b.GetCategory(), 9);
  EXPECT_EQ(b.GetDefault(1), "dflt");
  EXPECT_EQ(b.GetFieldType(2), field_type::kList);
  // The popup list p, q is carried over from a.def rather than built from b's red and blue values.
  EXPECT_EQ(PopupValues(b, 2), (StringList{"p", "q"}));
  EXPECT_EQ(b.RecordCount(), 45);
  ExpectPalmFile(dir.File("b.PDB"), "JFile Pro DataBase", "JfD5JFi5",
                 Records(colours.begin() + 1, colours.end()));

  // Alone, b's popup list comes from its own values, in order of first appearance.
  ASSERT_TRUE(DeleteFilePath(dir.File("b.PDB")));
  // Run on its own, with no DEF read before, b gets neither widths nor carried-over popup values.
  r = Ambrel({"b"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  TJFILE alone;
  alone.OpenFile(dir.File("b.PDB"));
  // First appearance order: n0 is red, n1 blue, so red comes first; this list is not sorted,
  // unlike the DEF's Popup4 in the layout test.
  EXPECT_EQ(PopupValues(alone, 2), (StringList{"red", "blue"}));
  EXPECT_EQ(alone.GetFieldWidth(1), 0);
  ExpectPalmFileAgrees(dir.File("b.PDB"), alone);
}

TEST(AmbrelTest, FilterKeepsRecordsByTheirFirstValue) {
  TempDir dir;
  // A first value without its closing quote has nothing the filter could match; an unquoted one is a value.
  WriteFileBytes(dir.File("list.csv"),
                 Csv({{"ABName", "V"}, {"ABC1", "1"}, {"abc2", "2"}, {"ABD", "3"}, {"AB", "4"}, {"xAB", "5"}}) +
                     "\"AB,\"x\r\nAB,6\r\n");
  // The fourth position is the filter; "*" keeps the default output name and database name.
  // Matching is a case-sensitive prefix test on the first value: abc2 and xAB are dropped, ABD and
  // AB are kept.
  RunResult r = Ambrel({"list", "*", "*", "AB"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("list.csv") + " (filtering \"AB\"",
                                           "Writing " + dir.File("list.PDB"), "", "Done."}));
  ExpectPalmFile(dir.File("list.PDB"), "JFile Pro DataBase", "JfD5JFi5",
                 {{"ABC1", "1"}, {"ABD", "3"}, {"AB", "4"}, {"AB", "6"}});

  // A fifth argument "-" also strips the matched prefix from each kept first value: ABC1 becomes
  // C1 and AB becomes empty; field names keep the prefix.
  r = Ambrel({"list", "*", "Stripped", "AB", "-"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ExpectPalmFile(dir.File("list.PDB"), "Stripped", "JfD5JFi5", {{"C1", "1"}, {"D", "3"}, {"", "4"}, {"", "6"}});
  TJFILE db;
  db.OpenFile(dir.File("list.PDB"));
  EXPECT_EQ(FieldNames(db), (StringList{"ABName", "V"}));
}

TEST(AmbrelTest, NotesStartIndentedLinesUnderTheirReadingLine) {
  TempDir dir;
  Records wide(2);
  for (int i = 1; i <= 60; ++i) {
    wide[0].push_back("F" + std::to_string(i));
    // Field 2 of the first data line holds 5000 characters; the note counts 5001 bytes and calls
    // it record 2, since the field-name line is record 1.
    wide[1].push_back(i == 2 ? std::string(5000, 'x') : "v" + std::to_string(i));
  }
  WriteFileBytes(dir.File("wide.csv"), Csv(wide));
  std::string popups;
  for (int i = 0; i < 101; ++i) popups += (i > 0 ? "," : "") + std::to_string(i);
  // Each popup list gets 101 values, 0 to 100, one more than the 100 a DEF list may keep.
  WriteFileBytes(dir.File("wide.def"), Def({"Types=LIST,LIST", "Popup1=" + popups, "Popup2=" + popups}));
  RunResult r = Ambrel({"wide", "/V5"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  // Notes are indented by two spaces and printed right after the Reading line of the file that
  // caused them, so CSV notes come before the DEF's Reading line.
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("wide.csv"),
                                           "  Input file truncated from 60 fields to 50 fields!",
                                           "  (Field 2 in record 2 too long - 5001 bytes)",
                                           "Reading " + dir.File("wide.def"),
                                           "  PopUp list for field \"F1\" truncated to 100 entries.",
                                           "  PopUp list for field \"F2\" truncated to 100 entries.",
                                           "Writing " + dir.File("wide.PDB"), "", "Done."}));
  TJFILE db;
  db.OpenFile(dir.File("wide.PDB"));
  EXPECT_EQ(db.GetFieldCount(), 50);
  // /V5 keeps 3999 of the 5000 characters.
  EXPECT_EQ(db.GetFieldValue(2, 1), std::string(3999, 'x'));
  EXPECT_EQ(db.GetFieldValue(50, 1), "v50");
  EXPECT_EQ(db.PopupCount(1), 50) << "the database keeps 50 popup values";
  EXPECT_EQ(db.GetPopupValue(1, 1), "0");
  // The 100 kept values are sorted as text, so the order begins 0, 1, 10, 11 and the third value
  // is "10".
  EXPECT_EQ(db.GetPopupValue(3, 1), "10") << "sorted by their digits as text";
  ExpectPalmFileAgrees(dir.File("wide.PDB"), db);
}

TEST(AmbrelTest, LongValuesAreCutByVersion) {
  struct LimitCase {
    std::string version;
    size_t kept;
  };
  // Kept lengths of a 20000-character value: 15999 with no switch, all 20000 with /V6, 3999 with
  // /V4.
  const std::vector<LimitCase> cases = {{"", 15999}, {"/V6", 20000}, {"/V4", 3999}};
  TempDir dir;
  WriteFileBytes(dir.File("long.csv"), Csv({{"A"}, {std::string(20000, 'y')}}));
  for (const LimitCase& c : cases) {
    SCOPED_TRACE("version " + c.version);
    StringList args = {"long"};
    if (!c.version.empty()) args.push_back(c.version);
    // Every case writes long.PDB in the same folder; the database left by the previous case is
    // overwritten, not refused.
    RunResult r = Ambrel(args, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const bool cut = c.kept < 20000;
    // The too-long note appears exactly when the value is cut; 20000 characters are reported as
    // 20001 bytes.
    EXPECT_EQ(r.out.find("(Field 1 in record 2 too long - 20001 bytes)") != std::string::npos, cut);
    TJFILE db;
    db.OpenFile(dir.File("long.PDB"));
    EXPECT_EQ(db.GetFieldValue(1, 1).size(), c.kept);
    ExpectPalmFile(dir.File("long.PDB"), "JFile Pro DataBase", c.version == "/V4" ? "JfDbJFil" : "JfD5JFi5",
                   {{std::string(c.kept, 'y')}});
  }
}

TEST(AmbrelTest, ValuesOutsideTheTablesEndTheRunWithoutOutput) {
  struct BadCase {
    StringList def;
    std::string message;
  };
  // Ranges: widths signed 16-bit, category 0..15, Find, Filter, FirstCol and Sort fields unsigned
  // 16-bit, and the numbers of a filter preset signed 8-bit.
  const std::vector<BadCase> cases = {
      {{"Widths=10,40000"}, "Widths value 40000 is out of range (-32768..32767)"},
      {{"Category=16"}, "Category value 16 is out of range (0..15)"},
      {{"Find=70000,x"}, "Find value 70000 is out of range (0..65535)"},
      {{"Filter=-3,x"}, "Filter value -3 is out of range (0..65535)"},
      {{"FirstCol=70000"}, "FirstCol value 70000 is out of range (0..65535)"},
      {{"Sort=1,2,70000"}, "Sort value 70000 is out of range (0..65535)"},
      {{"Filter2=\"f\",\"\",\"\",\"\",\"\",\"\",1,0,0,200"}, "Filter2 value 200 is out of range (-128..127)"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    WriteFileBytes(dir.File("bad.csv"), Csv({{"A", "B"}, {"1", "2"}}));
    WriteFileBytes(dir.File("bad.def"), Def(c.def));
    RunResult r = Ambrel({"bad"}, dir.path());
    EXPECT_EQ(r.exit_code, 1);
    // The message names the DEF file and the key, and no database is written, not even a partial
    // one.
    EXPECT_EQ(r.err, "ambrel: " + dir.File("bad.def") + ": " + c.message + "\n");
    EXPECT_FALSE(FileExists(dir.File("bad.PDB")));
  }

  // Notes already given stay on the screen when a range error ends the run.
  TempDir dir;
  std::string popups;
  for (int i = 0; i < 101; ++i) popups += (i > 0 ? "," : "") + std::to_string(i);
  WriteFileBytes(dir.File("bad.csv"), Csv({{"A", "B"}, {"1", std::string(5000, 'x')}}));
  // Filter1 has empty values between the commas and then 70000; the popup and length notes are
  // produced before this key ends the run.
  WriteFileBytes(dir.File("bad.def"), Def({"Types=LIST", "Popup1=" + popups, "Filter1=\"f\",,,,,,70000"}));
  RunResult r = Ambrel({"bad", "/V4"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "ambrel: " + dir.File("bad.def") + ": Filter1 value 70000 is out of range (0..65535)\n");
  // No Writing or Done line follows: output stops after the last note. Only the length note
  // appears for the CSV, since two fields is within the field limit.
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("bad.csv"),
                                           "  (Field 2 in record 2 too long - 5001 bytes)",
                                           "Reading " + dir.File("bad.def"),
                                           "  PopUp list for field \"A\" truncated to 100 entries."}));
  EXPECT_FALSE(FileExists(dir.File("bad.PDB")));
}

// JFile 3.x holds 20 fields: the others are dropped with a note, and the conversion goes on.
TEST(AmbrelTest, FieldsAJFile3DatabaseCannotHoldAreDroppedWithANote) {
  struct DropCase {
    int fields;
    std::string note;
  };
  // 30 fields give a range in the note; 21 gives the single-field wording.
  const std::vector<DropCase> cases = {
      {30, "  (Fields 21 to 30 dropped: JFile 3.x holds at most 20 fields)"},
      {21, "  (Field 21 dropped: JFile 3.x holds at most 20 fields)"},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.note);
    TempDir dir;
    Records wide(2);
    for (int i = 1; i <= c.fields; ++i) {
      wide[0].push_back("F" + std::to_string(i));
      wide[1].push_back("v" + std::to_string(i));
    }
    WriteFileBytes(dir.File("wide.csv"), Csv(wide));
    RunResult r = Ambrel({"wide", "/V3"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The drop note follows the Writing line, as it is found while writing the 3.x layout, and the
    // exit code stays 0.
    EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("wide.csv"),
                                             "Writing " + dir.File("wide.PDB") + " (JFile 3.x)", c.note, "",
                                             "Done."}));
    TJFILE db;
    db.OpenFile(dir.File("wide.PDB"));
    EXPECT_EQ(db.GetFieldCount(), 20);
    EXPECT_EQ(db.GetFieldName(20), "F20");
    ExpectPalmFile(dir.File("wide.PDB"), "JFile Pro DataBase", "JfDbJBas",
                   {StringList(wide[1].begin(), wide[1].begin() + 20)});

    // Later layouts hold them all.
    r = Ambrel({"wide", "/V4"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("dropped"), std::string::npos) << r.out;
  }
}

// A file without quoted field names (a plain spreadsheet export, a DEF file met by a wildcard) is refused on
// its own line; the run goes on and nothing is written for it.
TEST(AmbrelTest, FilesWithoutQuotedFieldNamesAreRefused) {
  TempDir dir;
  ASSERT_TRUE(EnsureFolder(dir.File("sub")));
  WriteFileBytes(dir.File("sub/EXCEL.CSV"), "Name,Phone\r\nAnn,123\r\n");
  WriteFileBytes(dir.File("sub/LIST.CSV"), Csv({{"Name", "Phone"}, {"Ann", "123"}, {"Bob", "456"}}));
  WriteFileBytes(dir.File("sub/LIST.DEF"), Def({"Title=List", "Widths=30,40"}));
  // "*.*" also matches the DEF file, which is then read as a CSV; each refusal ends its own file
  // with an Error line and a blank line, and the whole run exits 1 while LIST.CSV is still
  // converted.
  RunResult r = Ambrel({"sub/*.*"}, dir.path());
  ASSERT_EQ(r.exit_code, 1) << r.err;
  const std::string refusal = " has no quoted field names: not a CSV file of this format";
  EXPECT_EQ(Lines(r.out),
            Concat(kBanner, {"Reading " + dir.File("sub/EXCEL.CSV") + " <- Error: " + dir.File("sub/EXCEL.CSV") +
                                 refusal,
                             "", "Reading " + dir.File("sub/LIST.CSV"), "Reading " + dir.File("sub/LIST.DEF"),
                             "Writing " + dir.File("sub/LIST.PDB"), "",
                             "Reading " + dir.File("sub/LIST.DEF") + " <- Error: " + dir.File("sub/LIST.DEF") +
                                 refusal,
                             "", "Done."}));
  EXPECT_FALSE(FileExists(dir.File("sub/EXCEL.PDB")));
  TJFILE db;
  db.OpenFile(dir.File("sub/LIST.PDB"));
  EXPECT_EQ(db.Header().name, "List");
  EXPECT_EQ(LoadedRecords(db), (Records{{"Ann", "123"}, {"Bob", "456"}}));

  // Run again, the database itself is met too and refused; it keeps its records.
  r = Ambrel({"sub/*.*"}, dir.path());
  ASSERT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.out.find(dir.File("sub/LIST.PDB") + " is a Palm database, not a CSV file"), std::string::npos);
  TJFILE again;
  again.OpenFile(dir.File("sub/LIST.PDB"));
  EXPECT_EQ(LoadedRecords(again), (Records{{"Ann", "123"}, {"Bob", "456"}}));
}

// The byte 0xCF stands for a line feed only in defaults; elsewhere it is the letter it is in Windows-1252.
TEST(AmbrelTest, OnlyDefaultsTurnTheSubstituteByteIntoALineFeed) {
  TempDir dir;
  WriteFileBytes(dir.File("names.csv"), Csv({{"Name", "Note"}, {"Lo\xCF" "c", "a\xCF" "b"}}));
  // Title and Find keep the byte as it is; only the Default key turns it into a line feed.
  WriteFileBytes(dir.File("names.def"), Def({"Title=Lo\xCF" "c", "Find=1,Lo\xCF" "c", "Default2=one\xCF" "two"}));
  RunResult r = Ambrel({"names"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  TJFILE db;
  db.OpenFile(dir.File("names.PDB"));
  EXPECT_EQ(db.Header().name, "Lo\xCF" "c");
  EXPECT_EQ(db.GetFindString(), "Lo\xCF" "c");
  EXPECT_EQ(db.GetDefault(2), "one\ntwo");
  // CSV values are written by the exporter with the substitute for every line feed.
  EXPECT_EQ(db.GetFieldValue(1, 1), "Lo\nc");
  EXPECT_EQ(db.GetFieldValue(2, 1), "a\nb");
  ExpectPalmFileAgrees(dir.File("names.PDB"), db);
}

// The CSV file is read where it lies: carriage returns inside lines, substitutes and the end-of-file byte are
// cleaned in the run's own copy of those bytes, and the file itself stays as it was. An empty file is read too.
TEST(AmbrelTest, CleansTheCsvTextWithoutChangingTheFile) {
  TempDir dir;
  // A record keeps a value up to a NUL in it, as the database stores values.
  const std::string csv = std::string("\"Name\",\"Note\"\r\n\"A\rnn\",\"x\xCFy\"\r\n\"Bob\",\"plain\"\n\"Dee\",\"n") +
                          '\0' + "o\"\n\x1A\"Cy\",\"gone\"\r\n";
  WriteFileBytes(dir.File("list.csv"), csv);
  RunResult r = Ambrel({"list"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(dir.File("list.csv")), csv);
  TJFILE db;
  db.OpenFile(dir.File("list.PDB"));
  EXPECT_EQ(FieldNames(db), (StringList{"Name", "Note"}));
  // "A\rnn" loses its carriage return, the NUL cuts "n\0o" to "n", and nothing after 0x1A is read,
  // so the Cy record is absent.
  EXPECT_EQ(LoadedRecords(db), (Records{{"Ann", "x\ny"}, {"Bob", "plain"}, {"Dee", "n"}}));
  ExpectPalmFileAgrees(dir.File("list.PDB"), db);

  // A zero-byte input still converts with exit 0, giving a database with no fields and no records.
  WriteFileBytes(dir.File("empty.csv"), "");
  r = Ambrel({"empty"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("empty.csv"),
                                           "Writing " + dir.File("empty.PDB"), "", "Done."}));
  TJFILE empty;
  empty.OpenFile(dir.File("empty.PDB"));
  EXPECT_EQ(empty.GetFieldCount(), 0);
  EXPECT_EQ(empty.RecordCount(), 0);
}

// 65,535 lines of 50 fields: read once and split once, so the run takes time in proportion to the file's size.
TEST(AmbrelTest, LargestFileConverts) {
  TempDir dir;
  std::string csv;
  // Room for about 40 MiB is reserved so the string is built without repeated reallocation.
  csv.reserve(40u << 20);
  for (int line = 1; line <= 65535; ++line) {
    for (int i = 1; i <= 50; ++i) {
      csv += i > 1 ? ",\"" : "\"";
      csv += line == 1 ? "F" + std::to_string(i) : std::to_string(line) + "_" + std::to_string(i);
      csv += '"';
    }
    csv += "\r\n";
  }
  WriteFileBytes(dir.File("big.csv"), csv);
  RunOptions options;
  // The conversion of 65,535 lines is given 120 seconds.
  options.timeout_seconds = 120;
  RunResult r = Ambrel({"big"}, dir.path(), options);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  TJFILE db;
  db.OpenFile(dir.File("big.PDB"));
  // The field-name line is counted among the 65535 lines, so 65534 records are stored.
  EXPECT_EQ(db.RecordCount(), 65534);
  EXPECT_EQ(db.GetFieldCount(), 50);
  EXPECT_EQ(db.GetFieldValue(50, 65534), "65535_50");

  // The line too many is also too long: its note is shown before the error ends the run.
  csv += "\"" + std::string(20000, 'z') + "\"\r\n";
  WriteFileBytes(dir.File("big.csv"), csv);
  r = Ambrel({"big", "over"}, dir.path(), options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Reading " + dir.File("big.csv"),
                                           "  (Field 1 in record 65536 too long - 20001 bytes)"}));
  EXPECT_EQ(r.err, "ambrel: " + dir.File("big.csv") + ": more than 65535 lines to convert (the field-name line counted)\n");
  EXPECT_FALSE(FileExists(dir.File("over.PDB")));
}

}  // namespace
}  // namespace jf
