// The spreadsheet journey: ostrin writes a CSV file, LibreOffice Calc (headless) reads it with the settings the
// README names, one cell is edited, Calc saves it as CSV again, and ambrel must give back the database with that
// edit and nothing else changed. Skipped with a note where soffice is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jfile/model/jfile.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

constexpr char kSoffice[] = "/usr/bin/soffice";

// Calc's CSV filter options: comma (44), double quote (34), the character set (1: Windows-1252, 76: UTF-8), from
// line 1; on reading, every column as text (column/2 pairs). On writing Windows-1252, every text cell quoted and
// cells saved as stored, not as shown; UTF-8 is written with Calc's default settings (quotes only where needed).
constexpr char kCsvFilter[] = "Text - txt - csv (StarCalc)";
std::string ImportOptions(int columns, bool utf8) {
  std::string options = std::string(kCsvFilter) + (utf8 ? ":44,34,76,1," : ":44,34,1,1,");
  for (int c = 1; c <= columns; ++c) options += (c > 1 ? "/" : "") + std::to_string(c) + "/2";
  return options;
}
std::string ExportOptions(bool utf8) {
  return std::string("csv:") + kCsvFilter + (utf8 ? ":44,34,76,1,,0,false,true,true" : ":44,34,1,1,,0,true,true,false");
}

// Runs soffice headless with a profile of its own in dir.
RunResult Soffice(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"-env:UserInstallation=file://" + dir.File("profile"), "--headless", "--norestore"});
  testing::RunOptions options;
  options.cwd = dir.path();
  options.env = {{"LC_ALL", "C.UTF-8"}};
  options.timeout_seconds = 90;
  return RunProgram(kSoffice, args, options);
}

RunResult Tool(const TempDir& dir, const std::string& name, const std::vector<std::string>& args) {
  testing::RunOptions options;
  options.cwd = dir.path();
  return RunProgram(testing::ToolPath(name), args, options);
}

// The example database with two more records whose values a spreadsheet likes to change: an empty first and
// last value, leading zeros, blanks at both ends, things that look like formulas, numbers, booleans and dates,
// Windows-1252 letters and bytes it leaves undefined, a line feed, a comma, and a long value. For UTF-8 a third
// record holds what only that dialect carries: double quotes (one before a comma too) and several line feeds.
void WriteList(const std::string& path, bool utf8) {
  testing::WriteFileBytes(path, testing::ReadFileBytes(testing::SourcePath("examples/Contacts.pdb")));
  TJFILE db;
  db.OpenFile(path);
  ASSERT_EQ(db.GetFieldCount(), 7);
  const int first = db.RecordCount() + 1;
  std::vector<std::vector<std::string>> added = {
      {"", "007", "", "-5", "Work", db.GetFieldValue(6, 1), "  padded  "},
      {"=1+1", "1e5", db.GetFieldValue(3, 1), "0", "Friends", db.GetFieldValue(6, 2),
       "\x80 \x81 \x8D \xC4\xE9\xFF TRUE 1/2 'quote a,b line1\nline2 " + std::string(3000, 'x')},
  };
  if (utf8) {
    added.push_back({"say \"hi\"", "\"", "", "1", "Family", db.GetFieldValue(6, 1),
                     "\"a\",\"b\"\n\nthird line\n\xCF \x9D \"\""});
  }
  db.SetRecordCount(static_cast<uint16_t>(first - 1 + static_cast<int>(added.size())));
  for (size_t r = 0; r < added.size(); ++r) {
    for (size_t i = 0; i < added[r].size(); ++i) {
      db.SetFieldValue(added[r][i], static_cast<int>(i + 1), first + static_cast<int>(r));
    }
  }
  db.SaveAs("List");
}

// Replaces the one text cell holding from with to in a flat ODF spreadsheet.
void EditCell(const std::string& path, const std::string& from, const std::string& to) {
  std::string xml = testing::ReadFileBytes(path);
  const std::string cell = "<text:p>" + from + "</text:p>";
  const size_t at = xml.find(cell);
  ASSERT_NE(at, std::string::npos) << "no cell " << from;
  ASSERT_EQ(xml.find(cell, at + 1), std::string::npos) << "more than one cell " << from;
  xml.replace(at, cell.size(), "<text:p>" + to + "</text:p>");
  testing::WriteFileBytes(path, xml);
}

// Exports LIST, edits one cell in Calc, converts back, and checks that the edit is the only change.
void Journey(bool utf8) {
  TempDir dir;
  WriteList(dir.File("LIST.PDB"), utf8);
  const std::vector<std::string> dialect = utf8 ? std::vector<std::string>{"/UTF8"} : std::vector<std::string>{};
  TJFILE original;
  original.OpenFile(dir.File("LIST.PDB"));
  const int fields = original.GetFieldCount();

  std::vector<std::string> args = {"LIST"};
  args.insert(args.end(), dialect.begin(), dialect.end());
  RunResult r = Tool(dir, "ostrin", args);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  // Calc reads the CSV file into a flat ODF sheet, the phone number of record 3 is changed in it, and Calc
  // writes the sheet back over LIST.CSV; LIST.DEF stays beside it.
  r = Soffice(dir, {"--infilter=" + ImportOptions(fields, utf8), "--convert-to", "fods", "LIST.CSV"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  ASSERT_EQ(original.GetFieldValue(2, 3), "555-0177");
  EditCell(dir.File("LIST.fods"), "555-0177", "555-0199");
  r = Soffice(dir, {"--convert-to", ExportOptions(utf8), "--outdir", dir.File("calc"), "LIST.fods"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string saved = testing::ReadFileBytes(dir.File("calc/LIST.csv"));
  ASSERT_FALSE(saved.empty()) << r.out << r.err;
  testing::WriteFileBytes(dir.File("LIST.CSV"), saved);

  std::filesystem::create_directory(dir.File("back"));
  args = {"LIST", "back/", "/V5"};
  args.insert(args.end(), dialect.begin(), dialect.end());
  r = Tool(dir, "ambrel", args);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  TJFILE back;
  back.OpenFile(dir.File("back/LIST.PDB"));

  EXPECT_EQ(back.Header().name, original.Header().name);
  EXPECT_EQ(back.GetDataBaseMode(), original.GetDataBaseMode());
  EXPECT_EQ(back.GetCategory(), original.GetCategory());
  EXPECT_EQ(back.GetReadOnly(), original.GetReadOnly());
  ASSERT_EQ(back.GetFieldCount(), fields);
  ASSERT_EQ(back.RecordCount(), original.RecordCount());
  for (int i = 1; i <= fields; ++i) {
    SCOPED_TRACE("field " + std::to_string(i));
    EXPECT_EQ(back.GetFieldName(i), original.GetFieldName(i));
    EXPECT_EQ(back.GetFieldType(i), original.GetFieldType(i));
    EXPECT_EQ(back.GetFieldWidth(i), original.GetFieldWidth(i));
    ASSERT_EQ(back.PopupCount(i), original.PopupCount(i));
    for (int j = 1; j <= original.PopupCount(i); ++j) EXPECT_EQ(back.GetPopupValue(j, i), original.GetPopupValue(j, i));
    for (int rec = 1; rec <= original.RecordCount(); ++rec) {
      const std::string expected = rec == 3 && i == 2 ? "555-0199" : original.GetFieldValue(i, rec);
      EXPECT_EQ(back.GetFieldValue(i, rec), expected) << "record " << rec;
    }
  }
}

TEST(SpreadsheetJourney, CalcEditsOneCellAndAmbrelGivesBackTheRest) {
  if (!testing::LinuxProgramAvailable(kSoffice)) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  Journey(false);
}

// The same in UTF-8 with Calc's default CSV settings but for every column as text, quotes and line feeds too.
TEST(SpreadsheetJourney, Utf8CalcEditsOneCellAndAmbrelGivesBackTheRest) {
  if (!testing::LinuxProgramAvailable(kSoffice)) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  Journey(true);
}

}  // namespace
}  // namespace jf
