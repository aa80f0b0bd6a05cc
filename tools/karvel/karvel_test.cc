// End-to-end tests of karvel: the built program runs in a temporary folder on databases made here, with its
// keys given on standard input (a pipe, so the end of the input counts as Esc).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/settings.h"
#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"
#include "platform/file_io.h"
#include "testing/test_util.h"
#include "tools/karvel/karvel_test_databases.h"

namespace jf {
namespace {

using testing::FileExists;
using testing::Lines;
using testing::RunOptions;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFileBytes;

namespace fs = std::filesystem;

// Body() drops everything up to and including the block that starts with this banner, so the tests
// compare only what follows it.
constexpr char kBanner[] = "Karvel/32 1.32";
// Prompt prefix. The tests append either ": N" or, when a remembered choice is offered, "
// (<RETURN> for N): N".
constexpr char kQuestion[] = "Which field do you want to split the database according to";
// How a run in the C locale echoes Esc, as bytes. Under C.UTF-8 the same echo comes out in other
// bytes (see RememberedNamesWorkInEveryLocale).
const std::string kEscEcho = "\x18" "C";

// Runs the built tool with the temporary folder as its working directory. Relative database names
// are looked up there and outputs land there. The input is piped, so running out of keys acts as
// Esc.
RunResult Karvel(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "",
                 int timeout_seconds = 20, const std::string& locale = "C") {
  RunOptions options;
  options.cwd = dir.path();
  options.input = input;
  options.timeout_seconds = timeout_seconds;
  // Only LC_ALL is set. The default "C" makes the console show names in single-byte form, which is
  // why kZurichOem is expected unless C.UTF-8 is passed.
  options.env = {{"LC_ALL", locale}};
  return RunProgram(testing::ToolPath("karvel"), args, options);
}

// The output lines after the banner block.
std::vector<std::string> Body(const RunResult& r) { return testing::LinesAfterBanner(r, kBanner); }

std::string Remembered(const TempDir& dir, const std::string& section, const std::string& key) {
  return ReadProfileText(section, key, "<none>", dir.File(".config/Karvel.INI"));
}

// A snapshot of one database, taken for comparison. kind_popups is filled only from a field named
// "Kind".
struct Content {
  DataBaseMode mode;
  std::string db_name;
  int category;
  bool read_only;
  std::vector<std::string> field_names;
  std::vector<int> widths;
  std::vector<std::string> kind_popups;
  std::vector<std::vector<std::string>> records;
};

// Opens read-only so that checking an output cannot change it. Fields, popups and records are all
// numbered from 1.
Content Load(const std::string& path) {
  SetDefaultFileOpenMode(FileOpenMode::kReadOnly);
  TJFILE db(LibraryGeneration::kEarlier);
  db.OpenFile(path);
  // Initialised in declaration order; the four vectors start empty and are filled below.
  Content c{db.GetDataBaseMode(), db.Header().name, db.GetCategory(), db.GetReadOnly(), {}, {}, {}, {}};
  for (int i = 1; i <= db.GetFieldCount(); ++i) {
    c.field_names.push_back(db.GetFieldName(i));
    c.widths.push_back(db.GetFieldWidth(i));
    if (db.GetFieldName(i) == "Kind") {
      // The popup index comes first and the field second, the reverse of GetFieldValue's (field,
      // record) order.
      for (int p = 1; p <= db.PopupCount(i); ++p) c.kind_popups.push_back(db.GetPopupValue(p, i));
    }
  }
  // One row per record, with its values in field order. For STOCK's outputs that is Item, Qty,
  // Kind, because the split field is removed.
  for (int r = 1; r <= db.RecordCount(); ++r) {
    std::vector<std::string> values;
    for (int i = 1; i <= db.GetFieldCount(); ++i) values.push_back(db.GetFieldValue(i, r));
    c.records.push_back(values);
  }
  return c;
}

// Only names ending in exactly ".PDB" are counted. The sort is needed because directory order is
// unspecified. It is bytewise, so upper case comes before lower case, as in "STOCK.PDB" before
// "abcd.PDB".
std::vector<std::string> PdbFiles(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".PDB") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- Command line and refusals ----

TEST(KarvelCommandLine, UsageMissingDatabaseAndRefusals) {
  TempDir dir;
  // With no arguments, the usage text is printed (20 lines after the banner) and the exit code is
  // 0.
  RunResult r = Karvel(dir, {});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> body = Body(r);
  ASSERT_EQ(body.size(), 20u);
  EXPECT_EQ(body[0], "Calling syntax:");
  EXPECT_EQ(body[1], "  Karvel <DataBase> [<OutDir>] [/AUTO] [/V3|/V4]");
  EXPECT_EQ(body[19], "/V3 or /V4 saves in JFile 3.x or 4.x instead of the default 5.x format.");

  // ".PDB" is appended and the full path is reported, with exit code 2. A path containing a space
  // is shown in quotes.
  r = Karvel(dir, {"nothere"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Body(r), std::vector<std::string>{"Database file " + dir.File("nothere.PDB") + " does not exist!"});
  r = Karvel(dir, {"no such"});
  EXPECT_EQ(Body(r), std::vector<std::string>{"Database file \"" + dir.File("no such.PDB") + "\" does not exist!"});

  // A database with no popup-list field is refused with exit code 1.
  MakeDatabase(dir.File("PLAIN.PDB"), "Plain", {{"Name", field_type::kString, 80, {}}}, {{"x"}});
  r = Karvel(dir, {"plain"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Body(r), std::vector<std::string>{"There are no fields in that database of type Popup List!"});

  std::vector<FieldSpec> many;
  // 36 popup fields are more than the menu accepts, so the run is refused before anything is
  // asked.
  for (int i = 1; i <= 36; ++i) many.push_back({"P" + std::to_string(i), field_type::kList, 40, {"a"}});
  MakeDatabase(dir.File("MANY.PDB"), "Many", many, {});
  r = Karvel(dir, {"MANY"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Body(r), std::vector<std::string>{"Too many fields of type Popup List!"});

  // One popup field plus 21 others: once the split field is removed, each output keeps 21 fields.
  std::vector<FieldSpec> wide = {{"City", field_type::kList, 40, {"a"}}};
  for (int i = 1; i <= 21; ++i) wide.push_back({"F" + std::to_string(i), field_type::kString, 40, {}});
  MakeDatabase(dir.File("WIDE.PDB"), "Wide", wide, {{"a"}});
  // The 3.x limit of 20 fields is checked before any name is asked, so the message is the only
  // body line and the exit code is 2.
  r = Karvel(dir, {"WIDE", "/V3"}, "\r");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Body(r), std::vector<std::string>{
                         "The split databases would have 21 fields, more than the JFile 3.x format holds (20)!"});
  // The single "\r" accepts the proposed name "a" for the only value.
  r = Karvel(dir, {"WIDE", "/V4"}, "\r");  // 4.x holds them
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(FileExists(dir.File("a.PDB")));

  // A third positional parameter is refused with exit code 2, and no new .PDB file appears.
  r = Karvel(dir, {"WIDE", "x", "y", "/AUTO"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(PdbFiles(dir), (std::vector<std::string>{"MANY.PDB", "PLAIN.PDB", "WIDE.PDB", "a.PDB"}));

  // A file that is not a database fails the open: exit code 1 and a "karvel: " message on stderr.
  WriteFileBytes(dir.File("BAD.PDB"), "not a database at all");
  r = Karvel(dir, {"BAD"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("karvel: "), std::string::npos) << r.err;
}

// ---- One popup field ----

// Longer than the 4000 characters the earlier library once read: kept whole.
const std::string kLongText = std::string(5000, 'L');

TEST(KarvelSplit, OnlyPopupFieldSplitsWithoutMenu) {
  TempDir dir;
  MakeDatabase(dir.File("COLOURS.PDB"), "Colours",
               {{"Name", field_type::kString, 80, {}},
                {"Size", field_type::kInteger, 30, {}},
                {"Colour", field_type::kList, 45, {"Red", "Green", "Blue"}}},
               {{"one", "1", "Red"}, {"two", "2", "Blue"}, {"three", "3", "Red"}, {kLongText, "4", "Blue"}}, 7, true);
  // With only one popup field there is no menu. The two Returns accept Red and Blue. Green is
  // carried by no record, so it is never asked about.
  RunResult r = Karvel(dir, {"colours"}, "\r\r");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Body(r), (std::vector<std::string>{"Red   : Red", "Blue  : Blue"}));
  EXPECT_EQ(PdbFiles(dir), (std::vector<std::string>{"Blue.PDB", "COLOURS.PDB", "Red.PDB"}));
  // No menu question means no Default key is written, but every name given is remembered.
  EXPECT_EQ(Remembered(dir, "Colours", "Default"), "<none>");  // nothing asked, nothing remembered
  EXPECT_EQ(Remembered(dir, "Colours", "Red"), "Red");

  Content red = Load(dir.File("Red.PDB"));
  EXPECT_EQ(red.mode, DataBaseMode::JF5);
  EXPECT_EQ(red.db_name, "Red");
  // Category 7 and the read-only flag passed to MakeDatabase are copied into each output. The
  // split field Colour is dropped and the remaining widths are kept.
  EXPECT_EQ(red.category, 7);
  EXPECT_TRUE(red.read_only);
  EXPECT_EQ(red.field_names, (std::vector<std::string>{"Name", "Size"}));
  EXPECT_EQ(red.widths, (std::vector<int>{80, 30}));
  EXPECT_EQ(red.records, (std::vector<std::vector<std::string>>{{"one", "1"}, {"three", "3"}}));
  EXPECT_EQ(Load(dir.File("Blue.PDB")).records,
            (std::vector<std::vector<std::string>>{{"two", "2"}, {kLongText, "4"}}));

  // The independent reader sees a JFile 5 database whose records are laid out as the format says: a table of
  // value lengths (with their NULs), then the values.
  if (testing::PalmPdbAvailable()) {
    testing::PalmPdbView view = testing::ReadWithPalmPdb(dir.File("Red.PDB"));
    ASSERT_TRUE(view.ok) << view.error;
    EXPECT_EQ(view.name, "Red");
    EXPECT_EQ(view.type, "JfD5");
    EXPECT_EQ(view.creator, "JFi5");
    ASSERT_EQ(view.records.size(), 2u);
    // Each length includes the value's NUL: "one" plus NUL gives 0004 and "1" plus NUL gives 0002.
    // In the next record, "three" gives 0006.
    EXPECT_EQ(view.records[0], testing::Hex("0004 0002 \"one\" 00 \"1\" 00"));
    EXPECT_EQ(view.records[1], testing::Hex("0006 0002 \"three\" 00 \"3\" 00"));
  }
}

// Which records reach which output: each in source order, a record whose value is no entry's or is empty reaches
// none, a value listed twice gets one output, from its first entry, and an entry no record carries gets none.
// Many records, so that the outputs are filled and saved on both cores.
TEST(KarvelSplit, EachRecordReachesTheOutputOfItsValueInOrder) {
  TempDir dir;
  // Record r takes values[r % 7]. Red therefore falls on indices 0 and 4 of each cycle (2000
  // records) and Green on 1, 5 and 6 (3000). Purple (no entry) and the empty value reach no
  // output.
  const std::vector<std::string> values = {"Red", "Green", "Purple", "", "Red", "Green", "Green"};
  std::vector<std::vector<std::string>> records;
  for (int r = 0; r < 7000; ++r) {
    records.push_back({"r" + std::to_string(r), values[static_cast<size_t>(r) % values.size()]});
  }
  MakeDatabase(dir.File("PAINT.PDB"), "Paint",
               {{"Name", field_type::kString, 80, {}}, {"Colour", field_type::kList, 45, {"Red", "Green", "Blue", "Red"}}},
               records, 0, false);
  // One Return for each of the two names asked.
  RunResult r = Karvel(dir, {"paint"}, "\r\r");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Body(r), (std::vector<std::string>{"Red   : Red", "Green : Green"}));
  EXPECT_EQ(PdbFiles(dir), (std::vector<std::string>{"Green.PDB", "PAINT.PDB", "Red.PDB"}));
  for (const std::string colour : {"Red", "Green"}) {
    std::vector<std::vector<std::string>> expected;
    // The expected list is built by filtering the source in its own order, so this also checks
    // that record order is preserved.
    for (const auto& record : records) {
      if (record[1] == colour) expected.push_back({record[0]});
    }
    EXPECT_EQ(Load(dir.File(colour + ".PDB")).records, expected) << colour;
  }
}

// ---- The field menu ----

TEST(KarvelMenu, ThreeEntriesToA80ColumnLineAndKeysIgnored) {
  TempDir dir;
  MakeFive(dir.File("FIVE.PDB"));

  // 6, 9, Z, x and Return without a remembered choice are ignored; a lower-case letter would count as its
  // capital, but no letter names one of five fields.
  RunResult r = Karvel(dir, {"FIVE"}, "69Zx\r5\r");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> body = Body(r);
  ASSERT_EQ(body.size(), 5u) << r.out;
  // Example: "1: Field 1" is 10 characters plus 13 spaces, giving 23. Three entries take 69
  // columns, which fits in 80. The last entry on a line keeps its padding.
  const std::string pad(13, ' ');  // each entry is 23 characters: key, ": " and the name padded to 20
  EXPECT_EQ(body[0], "1: Field 1" + pad + "2: Field 2" + pad + "3: Field 3");
  EXPECT_EQ(body[1], "4: Field 4" + pad + "5: Field 5" + pad);
  EXPECT_EQ(body[2], "");
  EXPECT_EQ(body[3], std::string(kQuestion) + ": 5");
  EXPECT_EQ(body[4], "v : v");
  // The menu choice is remembered under the database name's section.
  EXPECT_EQ(Remembered(dir, "Five", "Default"), "5");
  EXPECT_EQ(Load(dir.File("v.PDB")).field_names,
            (std::vector<std::string>{"Field 1", "Field 2", "Field 3", "Field 4", "Text"}));

  // The remembered choice is offered, and Return takes it.
  r = Karvel(dir, {"FIVE"}, "\r\r");
  body = Body(r);
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(body[3], std::string(kQuestion) + " (<RETURN> for 5): 5");

  // Esc at the question: exit 27, the Esc echo on the prompt line, nothing written.
  fs::remove(dir.File("v.PDB"));
  // v.PDB is removed first, so its absence afterwards shows that the Esc run wrote nothing.
  r = Karvel(dir, {"FIVE"}, "\x1b");
  EXPECT_EQ(r.exit_code, 27);
  body = Body(r);
  // Four lines: two menu lines, the blank line, and the prompt carrying the echo.
  ASSERT_EQ(body.size(), 4u);
  EXPECT_EQ(body[3], std::string(kQuestion) + " (<RETURN> for 5): " + kEscEcho);
  EXPECT_FALSE(FileExists(dir.File("v.PDB")));
  r = Karvel(dir, {"FIVE"}, "");  // the end of the input is Esc
  EXPECT_EQ(r.exit_code, 27);
}

// ---- Names ----

TEST(KarvelNames, TypedEditedAndRefusedCharacters) {
  TempDir dir;
  MakeStock(dir.File("STOCK.PDB"));
  // Field 1 (City). Chicago: typed over the proposal. St. Louis: Ctrl-Y clears it, "/", "\" and ":" are refused.
  // Boston: taken as proposed. Zürich: End, then a digit.
  RunResult r = Karvel(dir, {"STOCK"}, std::string("1") + "Chi-Town\r" + "\x19" "a/b\\c:d\r" + "\r" + "\x1a" "2\r");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Body(r), (std::vector<std::string>{
                         kStockMenu,
                         "",
                         std::string(kQuestion) + ": 1",
                         "Chicago   : Chi-Town",
                         "St. Louis : abcd",
                         "Boston    : Boston",
                         kZurichOem + "    : " + kZurichOem + "2",
                     }));
  // The file is named in UTF-8 whatever the console's character set.
  EXPECT_EQ(PdbFiles(dir), (std::vector<std::string>{"Boston.PDB", "Chi-Town.PDB", "STOCK.PDB",
                                                     kZurichUtf8 + "2.PDB", "abcd.PDB"}));
  Content chicago = Load(dir.File("Chi-Town.PDB"));
  EXPECT_EQ(chicago.db_name, "Chi-Town");
  // Category 5 comes from STOCK. The Kind popup list survives into each output because only City
  // is removed.
  EXPECT_EQ(chicago.category, 5);
  EXPECT_EQ(chicago.field_names, (std::vector<std::string>{"Item", "Qty", "Kind"}));
  EXPECT_EQ(chicago.widths, (std::vector<int>{80, 40, 50}));
  EXPECT_EQ(chicago.kind_popups, (std::vector<std::string>{"Tool", "Food"}));
  EXPECT_EQ(chicago.records, (std::vector<std::vector<std::string>>{{"Hammer", "5", "Tool"}, {"Saw", "2", "Tool"}}));
  EXPECT_EQ(Load(dir.File("abcd.PDB")).records, (std::vector<std::vector<std::string>>{{"Apple", "10", "Food"}}));
  Content zurich = Load(dir.File(kZurichUtf8 + "2.PDB"));
  // The database name is stored in a single-byte form, unlike the UTF-8 file name, so the two are
  // compared against different constants.
  EXPECT_EQ(zurich.db_name, kZurich + "2");  // the database name is Windows-1252 text
  EXPECT_EQ(zurich.records, (std::vector<std::vector<std::string>>{{"Cheese", "7", "Food"}}));

  EXPECT_EQ(Remembered(dir, "Stock", "Default"), "1");
  EXPECT_EQ(Remembered(dir, "Stock", "Chicago"), "Chi-Town");
  EXPECT_EQ(Remembered(dir, "Stock", "St. Louis"), "abcd");
  EXPECT_EQ(Remembered(dir, "Stock", kZurich), kZurichUtf8 + "2");
  // A value that was never asked about leaves no key behind.
  EXPECT_EQ(Remembered(dir, "Stock", "Nowhere"), "<none>");

  // The remembered names are proposed next time; Home and a letter edit one of them.
  r = Karvel(dir, {"STOCK"}, std::string("\r") + "\r" + "\x11" "X\r" + "\r" + "\r");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> body = Body(r);
  // Seven lines: two menu lines are one string here, then the blank line, the prompt, and the four
  // names.
  ASSERT_EQ(body.size(), 7u);
  EXPECT_EQ(body[4], "St. Louis : Xbcd");
  EXPECT_TRUE(FileExists(dir.File("Xbcd.PDB")));
}

TEST(KarvelNames, ValueWithAFullStopStaysADatabaseFile) {
  TempDir dir;
  MakeStock(dir.File("STOCK.PDB"));
  // The full stop in "St. Louis" does not count as an extension: ".PDB" is still appended, and the
  // database name keeps the full stop.
  RunResult r = Karvel(dir, {"STOCK"}, "1\r\r\r\r");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ASSERT_TRUE(FileExists(dir.File("St. Louis.PDB")));
  EXPECT_EQ(Load(dir.File("St. Louis.PDB")).db_name, "St. Louis");
  EXPECT_TRUE(FileExists(dir.File("Chicago.PDB")));
}

TEST(KarvelNames, EscAtANameRemembersTheNamesGivenSoFarAndWritesNothing) {
  TempDir dir;
  MakeStock(dir.File("STOCK.PDB"));
  // Chicago is named "First". "Sec" is typed at St. Louis and then Esc is pressed.
  RunResult r = Karvel(dir, {"STOCK"}, std::string("1") + "\x19" "First\r" + "Sec\x1b");
  EXPECT_EQ(r.exit_code, 27);
  std::vector<std::string> body = Body(r);
  ASSERT_EQ(body.size(), 7u) << r.out;
  EXPECT_EQ(body[3], "Chicago   : First");
  EXPECT_EQ(body[4], "St. Louis : St. Louis");  // the field shows the initial text again
  EXPECT_EQ(body[5], "");
  // After the echo of the field's initial text comes a blank line, then the Esc echo on a line of
  // its own.
  EXPECT_EQ(body[6], kEscEcho);
  EXPECT_EQ(PdbFiles(dir), std::vector<std::string>{"STOCK.PDB"});
  // A name confirmed before the Esc is remembered even though no file is written. The abandoned
  // name is not remembered.
  EXPECT_EQ(Remembered(dir, "Stock", "Chicago"), "First");
  EXPECT_EQ(Remembered(dir, "Stock", "St. Louis"), "<none>");

  // The input ends during the third name: Esc.
  r = Karvel(dir, {"STOCK"}, "1\r\r");
  EXPECT_EQ(r.exit_code, 27);
  EXPECT_EQ(PdbFiles(dir), std::vector<std::string>{"STOCK.PDB"});
}

TEST(KarvelNames, ANameUsedTwiceOrTheSourceIsAskedAgain) {
  TempDir dir;
  MakeStock(dir.File("STOCK.PDB"));
  const std::string source = dir.File("STOCK.PDB");
  const std::string same = dir.File("Same.PDB");
  RunResult r = Karvel(dir, {"STOCK"},
                       std::string("1") + "\x19Same\r" + "\x19Same\r" + "\x19STOCK\r" + "\x19Other\r" + "\r\r");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Body(r), (std::vector<std::string>{
                         kStockMenu,
                         "",
                         std::string(kQuestion) + ": 1",
                         "Chicago   : Same",
                         "St. Louis : Same",
                         same + " is already the output for \"Chicago\"; give \"St. Louis\" another name.",
                         "St. Louis : STOCK",
                         source + " is the database being split; give \"St. Louis\" another name.",
                         "St. Louis : Other",
                         "Boston    : Boston",
                         kZurichOem + "    : " + kZurichOem,
                     }));
  // Same.PDB holds only Chicago's two records, and the source keeps all seven.
  EXPECT_EQ(Load(dir.File("Same.PDB")).records.size(), 2u);
  EXPECT_EQ(Load(dir.File("Other.PDB")).records.size(), 1u);
  EXPECT_EQ(Load(source).records.size(), 7u);

  // A file of another kind under the name is never replaced.
  WriteFileBytes(dir.File("Notes.PDB"), "my notes");
  // Boston's remembered name now points at a file that is not a database. Under /AUTO that name is
  // still refused, and the run asks for another.
  ASSERT_TRUE(WriteProfileText("Stock", "Boston", "Notes", dir.File(".config/Karvel.INI")));
  r = Karvel(dir, {"STOCK", "/AUTO"}, "\x19" "Fine\r");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(testing::ReadFileBytes(dir.File("Notes.PDB")), "my notes");
  std::vector<std::string> body = Body(r);
  // Nine lines: menu, blank, prompt, Chicago, St. Louis, the refused Boston, the message, Boston
  // again, and Zürich.
  ASSERT_EQ(body.size(), 9u) << r.out;
  EXPECT_EQ(body[5], "Boston    : Notes");
  EXPECT_NE(body[6].find("Notes.PDB"), std::string::npos) << body[6];
  EXPECT_NE(body[6].find("; give \"Boston\" another name."), std::string::npos) << body[6];
  EXPECT_EQ(body[7], "Boston    : Fine");
  EXPECT_TRUE(FileExists(dir.File("Fine.PDB")));
}

TEST(KarvelNames, LongValuesPutTheNameOnTheNextLineAndKeepTheirRecords) {
  TempDir dir;
  // "Long " plus 70 x's gives 75 characters. 300 y's exceed 255.
  const std::string long_value = "Long " + std::string(70, 'x');
  const std::string longer_value = std::string(300, 'y');
  MakeDatabase(dir.File("LONG.PDB"), "Long", {{"Text", field_type::kString, 40, {}},
                                               {"Place", field_type::kList, 40, {"Short", long_value, longer_value}}},
               {{"a", "Short"}, {"b", long_value}, {"c", longer_value}});
  // The third name is proposed with 255 characters, too long for a file with ".PDB": refused, then cleared.
  RunResult r = Karvel(dir, {"LONG"}, std::string("\r") + "\x19" "L\r" + "\r" + "\x19" "Y\r");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> body = Body(r);
  ASSERT_EQ(body.size(), 9u) << r.out;
  // Labels are padded to 255 (5+250, 75+180), wider than the screen, so each name is entered on
  // the following line.
  EXPECT_EQ(body[0], "Short" + std::string(250, ' ') + " : ");
  EXPECT_EQ(body[1], "Short");
  EXPECT_EQ(body[2], long_value + std::string(180, ' ') + " : ");
  EXPECT_EQ(body[3], "L");
  // Only 79 of the proposed characters appear on the field's line.
  EXPECT_EQ(body[5], std::string(79, 'y'));  // the field shows what fits
  EXPECT_NE(body[6].find("is too long for a file name"), std::string::npos) << body[6];
  EXPECT_EQ(body[8], "Y");
  EXPECT_EQ(Load(dir.File("Y.PDB")).records, (std::vector<std::vector<std::string>>{{"c"}}));
  EXPECT_EQ(Load(dir.File("L.PDB")).records, (std::vector<std::vector<std::string>>{{"b"}}));
}

// ---- /AUTO ----

TEST(KarvelAuto, RerunsWithoutQuestionsAndKeepsExistingSettings) {
  TempDir dir;
  MakeStock(dir.File("STOCK.PDB"));
  // A first run stores Default=1 and the proposed names, which /AUTO then reuses without any
  // input.
  RunResult first = Karvel(dir, {"STOCK"}, "1\r\r\r\r");
  ASSERT_EQ(first.exit_code, 0) << first.out;
  // Boston's output gets other widths, category and read-only flag, which the next split keeps.
  MakeDatabase(dir.File("Boston.PDB"), "Boston",
               {{"Item", field_type::kString, 55, {}}, {"Qty", field_type::kString, 66, {}},
                {"Kind", field_type::kString, 77, {}}},
               {}, 9, true);

  // The switches work in either order and in any case. Every three-element list here contains /V4.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"STOCK", "/AUTO"}, {"STOCK", "/V4", "/AUTO"}, {"STOCK", "/AUTO", "/V4"}, {"stock", "/auto"}}) {
    RunResult r = Karvel(dir, args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> body = Body(r);
    ASSERT_EQ(body.size(), 7u) << r.out;
    EXPECT_EQ(body[3], "Chicago   : Chicago");
    EXPECT_EQ(body[4], "St. Louis : St. Louis");
    const bool v4 = args.size() == 3;
    // /V4 saves in the PRO mode. Otherwise the default JF5 mode is used.
    EXPECT_EQ(Load(dir.File("Chicago.PDB")).mode, v4 ? DataBaseMode::PRO : DataBaseMode::JF5);
    Content boston = Load(dir.File("Boston.PDB"));
    EXPECT_EQ(boston.widths, (std::vector<int>{55, 66, 77}));
    EXPECT_EQ(boston.category, 9);
    EXPECT_TRUE(boston.read_only);
    EXPECT_EQ(boston.records, (std::vector<std::vector<std::string>>{{"Nail", "100", "Tool"}}));
    // Chicago's output was made fresh in the first run, so it carries the source's category 5.
    EXPECT_EQ(Load(dir.File("Chicago.PDB")).category, 5);
  }

  // An output folder; /AUTO as parameter 2 is no folder.
  fs::create_directory(dir.File("out"));
  // "out" in the second position is taken as the output folder. The loop above shows that "/AUTO"
  // in that position is not.
  RunResult r = Karvel(dir, {"STOCK", "out", "/AUTO"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(FileExists(dir.File("out/Chicago.PDB")));
  EXPECT_TRUE(FileExists(dir.File("out/St. Louis.PDB")));
}

TEST(KarvelAuto, StaleDefaultOrMissingNameAsks) {
  TempDir dir;
  MakeStock(dir.File("STOCK.PDB"));
  ASSERT_EQ(Karvel(dir, {"STOCK"}, "1\r\r\r\r").exit_code, 0);
  // A Default of 9 names no field of STOCK, which has two popup fields.
  ASSERT_TRUE(WriteProfileText("Stock", "Default", "9", dir.File(".config/Karvel.INI")));
  RunResult r = Karvel(dir, {"STOCK", "/AUTO"});
  // A stale Default is not offered. /AUTO asks the question, and the empty input ends it as Esc,
  // leaving three body lines.
  EXPECT_EQ(r.exit_code, 27);
  std::vector<std::string> body = Body(r);
  ASSERT_EQ(body.size(), 3u) << r.out;
  EXPECT_EQ(body[2], std::string(kQuestion) + ": " + kEscEcho);
  // "2" picks Kind, and that choice is stored at once, even though the run then ends with Esc at
  // Kind's first name.
  r = Karvel(dir, {"STOCK", "/AUTO"}, "2");
  EXPECT_EQ(r.exit_code, 27);  // Kind's names were never given: asked, and the input ends
  EXPECT_EQ(Remembered(dir, "Stock", "Default"), "2");
  // With Default=2 now valid, /AUTO skips the menu. The two Returns accept Tool and Food, which
  // had never been named.
  r = Karvel(dir, {"STOCK", "/AUTO"}, "\r\r");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // Kind is removed and City stays, in source order.
  EXPECT_EQ(Load(dir.File("Tool.PDB")).field_names, (std::vector<std::string>{"Item", "City", "Qty"}));
}

TEST(KarvelAuto, DatabaseWithoutANameIsRememberedByItsFileName) {
  TempDir dir;
  // The database name is empty, so names are remembered under the file name as typed, "NONAME".
  MakeDatabase(dir.File("NONAME.PDB"), "", {{"Colour", field_type::kList, 40, {"Red", "Blue"}}}, {{"Red"}, {"Blue"}});
  RunResult r = Karvel(dir, {"NONAME"}, "\x19" "one\r" "\x19" "two\r");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Remembered(dir, "NONAME", "Red"), "one");
  r = Karvel(dir, {"NONAME", "/AUTO"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Body(r), (std::vector<std::string>{"Red  : one", "Blue : two"}));
}

// A name typed on a UTF-8 terminal is remembered in UTF-8 and used as it stands under /AUTO in any locale; a code
// page 850 console shows it in its own bytes. Esc's echo shows as "↑C" on a UTF-8 console.
TEST(KarvelAuto, RememberedNamesWorkInEveryLocale) {
  // Skipped where the console's character set does not follow the locale.
  if (!testing::kConsoleCharsetFollowsLocale) GTEST_SKIP() << testing::kNoUtf8ConsoleReason;
  TempDir dir;
  MakeStock(dir.File("STOCK.PDB"));
  const std::string family = "Fam\xC3\xBCly";  // UTF-8
  // Ctrl-Y clears the Chicago proposal before the UTF-8 name is typed. The remaining Returns
  // accept the other three proposals.
  RunResult r = Karvel(dir, {"STOCK"}, "1\x19" + family + "\r\r\r\r", 20, "C.UTF-8");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::vector<std::string> body = Body(r);
  ASSERT_EQ(body.size(), 7u) << r.out;
  EXPECT_EQ(body[3], "Chicago   : " + family);
  EXPECT_EQ(body[6], kZurichUtf8 + "    : " + kZurichUtf8);
  EXPECT_EQ(Remembered(dir, "Stock", "Chicago"), family);
  EXPECT_EQ(Remembered(dir, "Stock", kZurich), kZurichUtf8);
  ASSERT_TRUE(FileExists(dir.File(family + ".PDB")));
  // The database name is stored in single-byte form, while the file name stays UTF-8.
  EXPECT_EQ(Load(dir.File(family + ".PDB")).db_name, "Fam\xFCly");  // Windows-1252 in the database

  struct Case {
    const char* locale;
    std::string shown_family;
    std::string shown_zurich;
  };
  // Each case pairs a locale with the bytes its console is expected to print for the two names.
  for (const Case& c : {Case{"C", "Fam\x81ly", kZurichOem}, Case{"C.UTF-8", family, kZurichUtf8}}) {
    SCOPED_TRACE(c.locale);
    // Removing the output checks that /AUTO recreates it under the same UTF-8 file name in each
    // locale.
    fs::remove(dir.File(family + ".PDB"));
    r = Karvel(dir, {"STOCK", "/AUTO"}, "", 20, c.locale);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    body = Body(r);
    ASSERT_EQ(body.size(), 7u) << r.out;
    EXPECT_EQ(body[3], "Chicago   : " + c.shown_family);
    EXPECT_EQ(body[6], c.shown_zurich + "    : " + c.shown_zurich);
    EXPECT_TRUE(FileExists(dir.File(family + ".PDB")));
    // Bytewise order: "Boston" comes before the name starting with "F", which comes before
    // "STOCK".
    EXPECT_EQ(PdbFiles(dir), (std::vector<std::string>{"Boston.PDB", family + ".PDB", "STOCK.PDB",
                                                       "St. Louis.PDB", kZurichUtf8 + ".PDB"}));
  }
  // Without /AUTO the remembered name is proposed in the editor and kept as it is.
  r = Karvel(dir, {"STOCK"}, "\r\r\r\r\r", 20, "C");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Remembered(dir, "Stock", "Chicago"), family);

  r = Karvel(dir, {"STOCK"}, "", 20, "C.UTF-8");
  EXPECT_EQ(r.exit_code, 27);
  body = Body(r);
  ASSERT_EQ(body.size(), 3u) << r.out;
  // Under C.UTF-8 the Esc echo is printed in UTF-8 bytes rather than the single byte used by
  // kEscEcho.
  EXPECT_EQ(body[2], std::string(kQuestion) + " (<RETURN> for 1): \xE2\x86\x91" "C");
}

// ---- Size ----

TEST(KarvelSize, FullDatabaseWithAHundredValues) {
  TempDir dir;
  std::vector<std::string> values;
  for (int k = 1; k <= 100; ++k) values.push_back("Value " + std::to_string(k));
  {
    // Built in its own scope so the builder object is gone before karvel opens the file.
    TJFILE db(LibraryGeneration::kEarlier);
    db.CreateNew(dir.File("BIG.PDB"));
    db.SetFieldCount(3);
    db.SetFieldName("Name", 1);
    db.SetFieldName("Group", 2);
    db.SetFieldType(field_type::kList, 2);
    db.SetFieldName("Number", 3);
    // The value comes first, then the popup index, then the field.
    for (int k = 1; k <= 100; ++k) db.SetPopupValue(values[static_cast<size_t>(k - 1)], k, 2);
    // The record count is set before any values are filled in.
    db.SetRecordCount(65535);
    for (int r = 1; r <= 65535; ++r) {
      db.SetFieldValue("Record " + std::to_string(r), 1, r);
      db.SetFieldValue(values[static_cast<size_t>((r - 1) % 100)], 2, r);
      db.SetFieldValue(std::to_string(r), 3, r);
    }
    db.SaveAs("Big");
  }
  const auto start = std::chrono::steady_clock::now();
  // One popup field, so there is no menu. 100 Returns accept the 100 proposed names. The timeout
  // of 60 seconds is well above the 15 seconds the test allows.
  RunResult r = Karvel(dir, {"BIG"}, std::string(100, '\r'), 60);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Body(r).size(), 100u);
  EXPECT_LT(seconds, 15.0);
  Content v1 = Load(dir.File("Value 1.PDB"));
  // Record r gets value ((r-1) % 100)+1. Value 1 therefore takes r = 1, 101, …, 65501:
  // (65501-1)/100+1 = 656 records, the last of them 65501.
  ASSERT_EQ(v1.records.size(), 656u);
  EXPECT_EQ(v1.records.front(), (std::vector<std::string>{"Record 1", "1"}));
  EXPECT_EQ(v1.records.back(), (std::vector<std::string>{"Record 65501", "65501"}));
}

}  // namespace
}  // namespace jf
