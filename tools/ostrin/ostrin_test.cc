// End-to-end tests of ostrin: the built program run in a temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tool_main.h"
#include "jfile/container/output_guard.h"
#include "jfile/model/jfile.h"
#include "platform/directory.h"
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

using StringList = std::vector<std::string>;

// The opening every run prints before anything else: a blank line, the edition line from kInfo and
// another blank line; each expected output is built by appending to this list.
const StringList kBanner = {"", "Ostrin/32 1.34", ""};

// The CSV file of every database MakeDatabase writes.
const char kCsv[] = "\"Name\",\"Color\"\r\n\"Ann\",\"Red\"\r\n\"Bob\",\"Gr\xCF" "een\"\r\n";

// A database of two fields (Name, and Color with a popup list) and two records, in the given layout.
void MakeDatabase(const std::string& path, DataBaseMode mode, const std::string& title) {
  // The database is written by the model's own writer, so every layout passed as mode carries the
  // same two fields, popup values and records, and all of them export to kCsv.
  TJFILE db;
  db.CreateNew(path);
  db.SetFieldCount(2);
  db.SetFieldName("Name", 1);
  db.SetFieldName("Color", 2);
  // Field 2 becomes a list field with two popup values; the DEF file's Popup2=Red,Green line in
  // later tests comes from these.
  db.SetFieldType(field_type::kList, 2);
  db.SetPopupValue("Red", 1, 2);
  db.SetPopupValue("Green", 2, 2);
  db.SetRecordCount(2);
  db.SetFieldValue("Ann", 1, 1);
  db.SetFieldValue("Red", 2, 1);
  db.SetFieldValue("Bob", 1, 2);
  // Record 2's Color holds a line feed inside its value; kCsv expects a single byte in its place,
  // so the record stays on one CSV line.
  db.SetFieldValue("Gr\neen", 2, 2);
  db.SetDataBaseMode(mode);
  db.SaveAs(title);
}

// Runs the built tool with cwd as its current folder, so relative names in args resolve there; the
// result carries the exit code, stdout and stderr.
RunResult Ostrin(const StringList& args, const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return RunProgram(testing::ToolPath("ostrin"), args, options);
}

// Takes a by value so the caller's list stays as it was; the result is a followed by b.
StringList Concat(StringList a, const StringList& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines of one converted file.
StringList Converted(const std::string& input, const std::string& out_base) {
  // Four lines per converted database: Parsing, a Writing line for each of out_base plus .CSV and
  // .DEF, and a blank line; out_base has no extension.
  return {"Parsing " + input, "Writing " + out_base + ".CSV", "Writing " + out_base + ".DEF", ""};
}

TEST(OstrinTest, UsageAndWrongCommandLines) {
  TempDir dir;
  // With no arguments the tool prints the banner and usage and exits 0.
  RunResult r = Ostrin({}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Lines(r.out),
            Concat(kBanner, {"Calling syntax:",
                             "  Ostrin <InpName> [<OutName>]",
                             "",
                             "Default file type for <InpName> is .PDB",
                             "Default file type for <OutName> is .CSV",
                             "",
                             "Default directory for <OutName> is same as <InpName>",
                             "",
                             "<InpName> can contain wild cards. If so, <OutName> must either be omitted, or",
                             "a star (to specify \"omitted\"), or specify an existing directory.",
                             "",
                             "In addition to the <OutName>, there will also be created a .DEF file with the",
                             "same name as <OutName> which contains definitions from the .PDB file which are",
                             "unsuitable to save in a .CSV file."}));
  // Usage lines end in plain line feeds; a carriage return anywhere in the output fails this.
  EXPECT_EQ(r.out.find('\r'), std::string::npos);

  // A name without an extension gets .PDB before the lookup, so the missing file is reported as
  // nosuch.PDB, with exit code 2.
  r = Ostrin({"nosuch"}, dir.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"File " + dir.File("nosuch.PDB") + " doesn't exist!"}));

  // A name containing a blank is shown in double quotes.
  r = Ostrin({"my data"}, dir.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"File \"" + dir.File("my data.PDB") + "\" doesn't exist!"}));

  // Three names: a shell-expanded wildcard; nothing is touched.
  MakeDatabase(dir.File("a.pdb"), DataBaseMode::JF6, "A");
  // Three names exceed kMaxPositional of two; the run stops before any file is read or written.
  r = Ostrin({"a.pdb", "b.pdb", "c.pdb"}, dir.path());
  EXPECT_EQ(r.exit_code, kExitTooManyArguments);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {TooManyArgumentsLine()}));
  EXPECT_FALSE(FileExists(dir.File("b.pdb")));
  EXPECT_FALSE(FileExists(dir.File("a.CSV")));
}

TEST(OstrinTest, SingleFileBesideItsInput) {
  TempDir dir;
  MakeDatabase(dir.File("data.pdb"), DataBaseMode::JF6, "Colours");
  // The database's bytes before the run, compared at the end to show the export left its input
  // unchanged.
  const std::string before = ReadFileBytes(dir.File("data.pdb"));
  RunResult r = Ostrin({"data"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out), Concat(kBanner, Concat(Converted(dir.File("data.pdb"), dir.File("data")), {"Done."})));
  EXPECT_EQ(ReadFileBytes(dir.File("data.CSV")), kCsv);
  const std::string def = ReadFileBytes(dir.File("data.DEF"));
  // rfind with position 0 returns 0 only when the DEF begins with the section header followed by
  // the Widths line.
  EXPECT_EQ(def.rfind("[JFilePro]\r\nWidths=", 0), 0u) << def;
  EXPECT_NE(def.find("\r\nTypes=STRING,LIST\r\nTitle=Colours\r\n"), std::string::npos) << def;
  EXPECT_NE(def.find("\r\nPopup2=Red,Green\r\n"), std::string::npos) << def;
  // The fifth sort preset, empty in a new database, is still written.
  EXPECT_NE(def.find("\r\nSort5=\"\",0,0,0\r\n"), std::string::npos) << def;
  EXPECT_EQ(ReadFileBytes(dir.File("data.pdb")), before);

  // A star as OutName stands for an omitted one.
  ASSERT_TRUE(DeleteFilePath(dir.File("data.CSV")));
  // Run from the root with the full input path: the star stands for no OutName, so the output
  // lands beside the input, not in the current folder.
  r = Ostrin({dir.File("data.pdb"), "*"}, "/");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(dir.File("data.CSV")), kCsv);
}

TEST(OstrinTest, NamedOutputAndOutputFolder) {
  TempDir dir;
  ASSERT_TRUE(EnsureFolder(dir.File("in")));
  ASSERT_TRUE(EnsureFolder(dir.File("work")));
  ASSERT_TRUE(EnsureFolder(dir.File("out")));
  // PRO layout here, JF6 in the test above; both export to the same kCsv.
  MakeDatabase(dir.File("in/a.pdb"), DataBaseMode::PRO, "A");

  // A name without a folder lands in the current folder, not beside the input.
  RunResult r = Ostrin({dir.File("in/a.pdb"), "B"}, dir.File("work"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // B gets the .CSV and .DEF extensions inside work, the current folder.
  EXPECT_EQ(Lines(r.out), Concat(kBanner, Concat(Converted(dir.File("in/a.pdb"), dir.File("work/B")), {"Done."})));
  EXPECT_EQ(ReadFileBytes(dir.File("work/B.CSV")), kCsv);
  EXPECT_TRUE(FileExists(dir.File("work/B.DEF")));

  // A name ending in "/" is a folder; without it the name is a file name.
  r = Ostrin({"../in/A", "../out/"}, dir.File("work"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // ../in/A finds in/a.pdb, and the Parsing line shows the file as found; the output base is the
  // input's base name inside out.
  EXPECT_EQ(Lines(r.out), Concat(kBanner, Concat(Converted(dir.File("in/a.pdb"), dir.File("out/a")), {"Done."})));
  EXPECT_EQ(ReadFileBytes(dir.File("out/a.CSV")), kCsv);
  // Without the trailing slash ../out is a file name, so out.CSV and out.DEF are written beside
  // the out folder.
  r = Ostrin({"../in/a", "../out"}, dir.File("work"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(dir.File("out.CSV")), kCsv);
  EXPECT_TRUE(FileExists(dir.File("out.DEF")));

  // The output folder does not exist: the run ends with the error.
  r = Ostrin({"../in/a", "../none/"}, dir.File("work"));
  // The run ends with exit code 1 and a message on stderr prefixed with the tool name.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "ostrin: Cannot create file " + dir.File("none/a.CSV") + "\n");
}

TEST(OstrinTest, WildcardOverAMixedFolder) {
  TempDir dir;
  ASSERT_TRUE(EnsureFolder(dir.File("in")));
  ASSERT_TRUE(EnsureFolder(dir.File("out")));
  MakeDatabase(dir.File("in/a_std.pdb"), DataBaseMode::STD, "Std");
  MakeDatabase(dir.File("in/b_pro.PDB"), DataBaseMode::PRO, "Pro");
  MakeDatabase(dir.File("in/c_jf5.pdb"), DataBaseMode::JF5, "Five");
  MakeDatabase(dir.File("in/d_jf6.pdb"), DataBaseMode::JF6, "Six");
  MakeDatabase(dir.File("in/.hidden.pdb"), DataBaseMode::JF6, "Hidden");
  // A JFile database cut short after its header and record list.
  MakeDatabase(dir.File("in/e_damaged.pdb"), DataBaseMode::JF5, "Damaged");
  // Only the first 90 bytes stay; the file still passes MayBeJFileDatabase, so the wildcard run
  // tries to load it and reports the failure.
  WriteFileBytes(dir.File("in/e_damaged.pdb"), ReadFileBytes(dir.File("in/e_damaged.pdb")).substr(0, 90));
  // This file yields no line in the expected output: the wildcard run passes it over without a
  // message.
  WriteFileBytes(dir.File("in/f_text.txt"), "not a database");
  const StringList corpus = {"AddressDB-LifeDrive.pdb", "AddressDB-Palm_V-FR.pdb", "AddressDB-Palm_V-JP.pdb",
                             "DatebookDB.pdb",          "ExpenseDB.pdb",           "MemoDB.pdb",
                             "OnBoardHeaderV40.pdb",    "ToDoDB.pdb"};
  for (const std::string& name : corpus) {
    // Databases of other applications; under a wildcard their type and creator make
    // MayBeJFileDatabase false, so they are skipped with no line.
    WriteFileBytes(dir.File("in/" + name), ReadFileBytes(testing::SourcePath("tools/dbdump/testdata/" + name)));
  }

  RunResult r = Ostrin({"in/*", "out/"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;  // the damaged database failed, the others were converted
  StringList lines = Lines(r.out);
  // Three banner lines, four lines for each of four converted databases, the damaged database's
  // error line and its blank line, then Done.: 22 in all.
  ASSERT_EQ(lines.size(), 3u + 4 * 4 + 2 + 1) << r.out;
  StringList expected = kBanner;
  for (const char* name : {"a_std", "b_pro", "c_jf5", "d_jf6"}) {
    // b_pro was made with an upper-case extension, and the Parsing line keeps the name as found.
    const std::string input = std::string(name) + (name[0] == 'b' ? ".PDB" : ".pdb");
    expected = Concat(expected, Converted(dir.File("in/" + input), dir.File(std::string("out/") + name)));
  }
  // The error text after the prefix depends on where the load gave up, so only the prefix is
  // compared, and the twentieth line, index 19 after 3 banner and 16 conversion lines, is then
  // replaced by it.
  const std::string damaged_prefix = "Parsing " + dir.File("in/e_damaged.pdb") + " <- Error: ";
  EXPECT_EQ(lines[19].rfind(damaged_prefix, 0), 0u) << lines[19];
  EXPECT_GT(lines[19].size(), damaged_prefix.size());
  lines[19] = damaged_prefix;
  expected = Concat(expected, {damaged_prefix, "", "Done."});
  EXPECT_EQ(lines, expected);

  for (const char* name : {"a_std", "b_pro", "c_jf5", "d_jf6"}) {
    EXPECT_EQ(ReadFileBytes(dir.File(std::string("out/") + name + ".CSV")), kCsv) << name;
    const std::string def = ReadFileBytes(dir.File(std::string("out/") + name + ".DEF"));
    EXPECT_NE(def.find("\r\nPopup2=Red,Green\r\n"), std::string::npos) << name;
    // Presets and defaults exist only in the JFile 5 layouts.
    EXPECT_EQ(def.find("Sort1=") != std::string::npos, name[0] == 'c' || name[0] == 'd') << name;
  }
  std::vector<DirectoryEntry> written;
  ASSERT_TRUE(ListDirectory(dir.File("out"), &written));
  // Eight files, a CSV and a DEF for each of the four databases; the hidden, damaged, text and
  // other-application files leave nothing in out.
  EXPECT_EQ(written.size(), 8u);

  // Named on its own, a database of another application is reported rather than passed over.
  r = Ostrin({"in/MemoDB.pdb"}, dir.path());
  // Without a wildcard MayBeJFileDatabase is not consulted, so the load itself reports the
  // database and the exit code is 1.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Parsing " + dir.File("in/MemoDB.pdb") +
                                               " <- Error: Not a JFile/JFile Pro database!",
                                           "", "Done."}));

  // A hidden database passes the existence test but is not converted.
  r = Ostrin({"in/.hidden.pdb"}, dir.path());
  // Exit 0 with only Done.: the hidden database is not converted and no CSV appears beside it.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Done."}));
  EXPECT_FALSE(FileExists(dir.File("in/.hidden.CSV")));
}

TEST(OstrinTest, ShellExpandedWildcardLeavesTheSecondDatabaseAlone) {
  TempDir dir;
  MakeDatabase(dir.File("a.pdb"), DataBaseMode::JF6, "A");
  MakeDatabase(dir.File("b.pdb"), DataBaseMode::JF5, "B");
  const std::string b_before = ReadFileBytes(dir.File("b.pdb"));
  // Two names fit kMaxPositional, so b.pdb is taken as OutName; the refusal is the one
  // OutputRefusal gives for b.pdb itself, and nothing is written.
  RunResult r = Ostrin({"a.pdb", "b.pdb"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // Taken from the guard rather than written out, so the test follows the guard's own wording.
  const std::string refusal = OutputRefusal(dir.File("b.pdb"), OutputKind::kText);
  ASSERT_FALSE(refusal.empty());
  EXPECT_EQ(Lines(r.out),
            Concat(kBanner, {"Parsing " + dir.File("a.pdb") + " <- Error: " + refusal, "", "Done."}));
  EXPECT_EQ(ReadFileBytes(dir.File("b.pdb")), b_before);
  // The DEF is not written either: OutputProblem checks both names before ExportCSV runs.
  EXPECT_FALSE(FileExists(dir.File("b.DEF")));

  // The DEF name is checked as well.
  WriteFileBytes(dir.File("c.DEF"), b_before);
  // c.CSV passes the guard but c.DEF, a copy of database b, is refused, so neither file is
  // written, c.CSV included.
  r = Ostrin({"a.pdb", "c"}, dir.path());
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Parsing " + dir.File("a.pdb") + " <- Error: " +
                                               OutputRefusal(dir.File("c.DEF"), OutputKind::kText),
                                           "", "Done."}));
  EXPECT_FALSE(FileExists(dir.File("c.CSV")));
  EXPECT_EQ(ReadFileBytes(dir.File("c.DEF")), b_before);
}

TEST(OstrinTest, NeverWritesOverTheDatabaseItReads) {
  TempDir dir;
  MakeDatabase(dir.File("swap.pdb"), DataBaseMode::JF5, "Swap");
  // Record offsets out of order: the file still loads, but no longer counts as a Palm database to the output
  // guard, so only the check against the input keeps the CSV from replacing it.
  std::string bytes = ReadFileBytes(dir.File("swap.pdb"));
  // Two adjacent 8-byte spans trade places; every other byte of the file is kept.
  std::string first = bytes.substr(78, 8);
  bytes.replace(78, 8, bytes.substr(86, 8));
  bytes.replace(86, 8, first);
  WriteFileBytes(dir.File("swap.pdb"), bytes);
  // The guard no longer objects to this file, so any refusal below comes from OutputProblem's
  // comparison with the input.
  ASSERT_TRUE(OutputRefusal(dir.File("swap.pdb"), OutputKind::kText).empty());

  // SWAP.PDB differs from the input only in case and still names the input, so the run stops with
  // exit code 1 and the file keeps its bytes.
  RunResult r = Ostrin({"swap.pdb", "SWAP.PDB"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  const std::string own = dir.File("swap.pdb") + " is the database being exported, not overwritten";
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Parsing " + dir.File("swap.pdb") + " <- Error: " + own, "", "Done."}));
  EXPECT_EQ(ReadFileBytes(dir.File("swap.pdb")), bytes);

  // A CSV name that is also the DEF name (same.def and same.DEF are one file to a case-blind lookup).
  r = Ostrin({"swap.pdb", "same.def"}, dir.path());
  const std::string both = dir.File("same.def") + " would be both the CSV and the DEF file, not written";
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Parsing " + dir.File("swap.pdb") + " <- Error: " + both, "", "Done."}));
  // Nothing is written: same.def would be the CSV and same.DEF the DEF, one file.
  EXPECT_FALSE(FileExists(dir.File("same.def")));
}

TEST(OstrinTest, DatesFollowTheLocale) {
  TempDir dir;
  {
    TJFILE db;
    db.CreateNew(dir.File("d.pdb"));
    db.SetFieldCount(1);
    db.SetFieldName("When", 1);
    db.SetFieldType(field_type::kDate, 1);
    db.SetRecordCount(1);
    // The date is typed as 3/7/02; the export writes it as two-digit day, short month name and
    // four-digit year.
    db.SetFieldValue("3/7/02", 1, 1);
    db.SaveAs("Dates");
  }
  RunResult r = Ostrin({"d"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Under the default locale 3/7/02 reads month first: 07 Mar 2002.
  EXPECT_EQ(ReadFileBytes(dir.File("d.CSV")), "\"When\"\r\n\"07 Mar 2002\"\r\n");

  // Skipped when no day-first locale is available; the first half of the test has already run.
  const std::string locales = testing::DayMonthYearLocaleDir();
  if (locales.empty()) GTEST_SKIP() << "no day/month/year locale";
  RunOptions options;
  options.cwd = dir.path();
  // LOCPATH points at the locale files and LC_ALL selects a day-first locale; the same unchanged
  // database then exports as 03 Jul 2002.
  options.env = {{"LOCPATH", locales}, {"LC_ALL", "en_GB.UTF-8"}};
  r = RunProgram(testing::ToolPath("ostrin"), {"d"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(dir.File("d.CSV")), "\"When\"\r\n\"03 Jul 2002\"\r\n");
}

}  // namespace
}  // namespace jf
