// End-to-end tests of velmar: the built program run in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/tool_main.h"
#include "jfile/container/output_guard.h"
#include "jfile/model/jfile.h"
#include "platform/directory.h"
#include "testing/test_util.h"

namespace jf {
namespace {

namespace fs = std::filesystem;

using testing::FileExists;
using testing::Lines;
using testing::ReadFileBytes;
using testing::RunOptions;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFileBytes;

using StringList = std::vector<std::string>;

const StringList kBanner = {"", "Velmar/32 1.32", ""};

// The HTML file of every database MakeDatabase writes, with every field.
const char kHtml[] =
    "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\r\n"
    "<TR>\r\n"
    "  <TD COLSPAN=4 ALIGN=CENTER><CENTER><H1>Team</H1></CENTER></TD>\r\n"
    "</TR>\r\n"
    "<TR>\r\n"
    "  <TD>Name</TD>\r\n"
    "  <TD>Phone</TD>\r\n"
    "  <TD>Notes</TD>\r\n"
    "  <TD>Ok</TD>\r\n"
    "</TR>\r\n"
    "<TR>\r\n"
    "  <TD>Ann</TD>\r\n"
    "  <TD>555&nbsp;-&nbsp;1234</TD>\r\n"
    "  <TD>first<BR>second</TD>\r\n"
    "  <TD>TRUE</TD>\r\n"
    "</TR>\r\n"
    "<TR>\r\n"
    "  <TD><b>Bob</b></TD>\r\n"
    "  <TD>&nbsp;</TD>\r\n"
    "  <TD>R&D</TD>\r\n"
    "  <TD>FALSE</TD>\r\n"
    "</TR>\r\n"
    "</TABLE>\r\n";

// A database named Team in the given layout: Name, Phone, Notes and Ok (BOOLEAN), two records.
void MakeDatabase(const std::string& path, DataBaseMode mode) {
  TJFILE db;
  db.CreateNew(path);
  db.SetFieldCount(4);
  const char* names[] = {"Name", "Phone", "Notes", "Ok"};
  for (int i = 1; i <= 4; ++i) db.SetFieldName(names[i - 1], i);
  db.SetFieldType(field_type::kBoolean, 4);
  db.SetRecordCount(2);
  const char* rows[2][4] = {{"Ann", "555 - 1234", "first\nsecond", "1"}, {"<b>Bob</b>", "", "R&D", "0"}};
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 4; ++i) db.SetFieldValue(rows[r - 1][i - 1], i, r);
  }
  db.SetDataBaseMode(mode);
  db.SaveAs("Team");
}

RunResult Velmar(const StringList& args, const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  options.timeout_seconds = 20;
  return RunProgram(testing::ToolPath("velmar"), args, options);
}

StringList Concat(StringList a, const StringList& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines of one exported file.
StringList Exported(const std::string& input, const std::string& output) {
  return {"Parsing " + input, "Writing " + output};
}

// The field names of an HTML file's heading row.
StringList HeadingCells(const std::string& html) {
  StringList lines = Lines(html);
  StringList cells;
  for (size_t i = 5; i < lines.size() && lines[i] != "</TR>"; ++i) {
    cells.push_back(lines[i].substr(6, lines[i].size() - 11));  // "  <TD>" name "</TD>"
  }
  return cells;
}

size_t FilesIn(const std::string& folder) {
  std::vector<DirectoryEntry> entries;
  EXPECT_TRUE(ListDirectory(folder, &entries));
  return entries.size();
}

TEST(VelmarTest, UsageAndWrongCommandLines) {
  TempDir dir;
  RunResult r = Velmar({}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Lines(r.out),
            Concat(kBanner,
                   {"Calling syntax:",
                    "  Velmar <InpName> [<OutName>] [/-<Field>,<Field> | /+<Field>,<Field>]",
                    "",
                    "Default file type for <InpName> is .PDB",
                    "Default file type for <OutName> is .HTM",
                    "",
                    "Default directory for <OutName> is same as <InpName>",
                    "",
                    "<InpName> can contain wild cards. If so, <OutName> must either be omitted, or",
                    "a star (to specify \"omitted\"), or specify an existing directory.",
                    "",
                    "The /+<Field>,<Field> defines a list of field names that should be exported.",
                    "The /-<Field>,<Field> defines a list of field names that should NOT be exported.",
                    "",
                    "When specifying /+ *only* the fields given will be exported.",
                    "When specifying /- *all* fields *except* the ones listed will be exported.",
                    "",
                    "These two switches are mutually exclusive - you can only specify one of them."}));

  MakeDatabase(dir.File("a.pdb"), DataBaseMode::JF6);
  struct Case {
    StringList args;
    int exit_code;
    StringList lines;
  };
  const std::vector<Case> cases = {
      {{"nosuch"}, 2, {"File " + dir.File("nosuch.PDB") + " doesn't exist!"}},
      {{"my data"}, 2, {"File \"" + dir.File("my data.PDB") + "\" doesn't exist!"}},
      {{"a", "/x"}, 2, {"Invalid include/exclude list: x"}},
      {{"a", "out", "/"}, 2, {"Invalid include/exclude list: "}},
      {{"a", "/Name"}, 2, {"Invalid include/exclude list: Name"}},
#ifndef _WIN32
      // The list alone is the input name as well (on Windows a name in the root of the current drive).
      {{"/+NAME"}, 2, {"File /+NAME.PDB doesn't exist!"}},
#endif
      // A shell-expanded wildcard: more names than the tool takes.
      {{"a.pdb", "b.pdb", "c.pdb"}, kExitTooManyArguments, {TooManyArgumentsLine()}},
      {{"a.pdb", "b.pdb", "c.pdb", "/+Name"}, kExitTooManyArguments, {TooManyArgumentsLine()}},
      // An absolute path is never the list, so it counts as a third name.
      {{"a.pdb", "out", "/tmp/x.htm"}, kExitTooManyArguments, {TooManyArgumentsLine()}},
  };
  for (const Case& c : cases) {
    r = Velmar(c.args, dir.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args.back();
    EXPECT_EQ(Lines(r.out), Concat(kBanner, c.lines)) << c.args.back();
    EXPECT_EQ(FilesIn(dir.path()), 1u) << c.args.back();
  }

  // Fifty patterns are taken, fifty-one are a command-line error that names the limit.
  std::string list = "/+Name";
  for (int i = 2; i <= 50; ++i) list += ",x" + std::to_string(i);
  r = Velmar({"a", list}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(HeadingCells(ReadFileBytes(dir.File("a.HTM"))), StringList{"Name"});
  r = Velmar({"a", "b", list + ",x51"}, dir.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Lines(r.out), kBanner);
  EXPECT_EQ(r.err, "velmar: Too many fields in include/exclude list: 51 (at most 50)\n");
  EXPECT_FALSE(FileExists(dir.File("b.HTM")));
}

TEST(VelmarTest, EveryFieldBesideItsInput) {
  TempDir dir;
  MakeDatabase(dir.File("team.pdb"), DataBaseMode::JF5);
  // A read-only database still exports.
  fs::permissions(dir.File("team.pdb"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = ReadFileBytes(dir.File("team.pdb"));
  RunResult r = Velmar({"team"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out),
            Concat(kBanner, Concat(Exported(dir.File("team.pdb"), dir.File("team.HTM")), {"Done."})));
  EXPECT_EQ(ReadFileBytes(dir.File("team.HTM")), kHtml);
  EXPECT_EQ(ReadFileBytes(dir.File("team.pdb")), before);

  // The next run replaces the file whole, found in its letter case on disk; a star means an omitted OutName.
  ASSERT_TRUE(DeleteFilePath(dir.File("team.HTM")));
  WriteFileBytes(dir.File("Team.htm"), std::string(3000, 'z'));
  r = Velmar({dir.File("TEAM"), "*"}, "/");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out),
            Concat(kBanner, Concat(Exported(dir.File("team.pdb"), dir.File("Team.htm")), {"Done."})));
  EXPECT_EQ(ReadFileBytes(dir.File("Team.htm")), kHtml);
  EXPECT_EQ(FilesIn(dir.path()), 2u);
}

TEST(VelmarTest, FieldLists) {
  TempDir dir;
  {
    TJFILE db;
    db.CreateNew(dir.File("addr.pdb"));
    const StringList names = {"Name", "Surname", "Phone", "Telephone2", "Notes", "Hotel", "My Field"};
    db.SetFieldCount(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) db.SetFieldName(names[i], static_cast<int>(i) + 1);
    db.SetRecordCount(1);
    db.SaveAs("Addresses");
  }
  struct Case {
    std::string list;
    StringList fields;  // empty: no file is written, the file's line says so and the run ends with 1
  };
  const std::vector<Case> cases = {
      {"/+NAME,phone", {"Name", "Phone"}},  // a name beginning with the pattern, in any letter case
      {"/+phone,name", {"Name", "Phone"}},  // database order, whatever the list's order
      {"/-NOTE", {"Name", "Surname", "Phone", "Telephone2", "Hotel", "My Field"}},
      {"/+*TEL", {"Telephone2", "Hotel"}},  // a leading star: the name contains the rest
      {"/+*", {"Name", "Surname", "Phone", "Telephone2", "Notes", "Hotel", "My Field"}},
      {"/+phone,,name", {"Phone"}},  // an empty pattern ends the list
      {"/+my f", {"My Field"}},      // a quoted list may hold blanks
      {"/-", {"Name", "Surname", "Phone", "Telephone2", "Notes", "Hotel", "My Field"}},
      {"/+", {}},
      {"/+address", {}},
      {"/-*e*", {}},
  };
  for (const Case& c : cases) {
    RunResult r = Velmar({"addr", c.list}, dir.path());
    EXPECT_EQ(r.exit_code, c.fields.empty() ? 1 : 0) << c.list << r.err;
    if (c.fields.empty()) {
      EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Parsing " + dir.File("addr.pdb") +
                                                   " <- Error: the field list selects no field of the database, "
                                                   "nothing written",
                                               "", "Done."}))
          << c.list;
      EXPECT_FALSE(FileExists(dir.File("addr.HTM"))) << c.list;
      continue;
    }
    EXPECT_EQ(Lines(r.out),
              Concat(kBanner, Concat(Exported(dir.File("addr.pdb"), dir.File("addr.HTM")), {"Done."})))
        << c.list;
    const std::string html = ReadFileBytes(dir.File("addr.HTM"));
    EXPECT_EQ(HeadingCells(html), c.fields) << c.list;
    EXPECT_NE(html.find("COLSPAN=" + std::to_string(c.fields.size()) + " "), std::string::npos) << c.list;
    ASSERT_TRUE(DeleteFilePath(dir.File("addr.HTM")));
  }
}

TEST(VelmarTest, OutputNames) {
  TempDir dir;
  for (const char* folder : {"in", "work", "out"}) ASSERT_TRUE(EnsureFolder(dir.File(folder)));
  MakeDatabase(dir.File("in/a.pdb"), DataBaseMode::PRO);
  struct Case {
    StringList args;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"../in/a", "OUT", "/-NOTE"}, "work/OUT.HTM"},  // a name without a folder: the current folder
      {{"../in/a", "../out/"}, "out/a.HTM"},           // a folder: the input's name in it
      {{"../in/a", "../out"}, "out.HTM"},              // no trailing "/": a file name
      {{"../in/a", "page.html"}, "work/page.html"},
      {{"../in/a", dir.File("out/abs.htm")}, "out/abs.htm"},  // an absolute path as the last parameter
      {{"../in/a", dir.File("out/")}, "out/a.HTM"},
      {{"../in/a", "/+Name"}, "in/a.HTM"},  // the list in position 2: OutName omitted
  };
  for (const Case& c : cases) {
    RunResult r = Velmar(c.args, dir.File("work"));
    EXPECT_EQ(r.exit_code, 0) << c.output << r.err;
    EXPECT_EQ(Lines(r.out),
              Concat(kBanner, Concat(Exported(dir.File("in/a.pdb"), dir.File(c.output)), {"Done."})));
    EXPECT_TRUE(FileExists(dir.File(c.output))) << c.output;
  }
  EXPECT_EQ(HeadingCells(ReadFileBytes(dir.File("work/OUT.HTM"))), (StringList{"Name", "Phone", "Ok"}));
  EXPECT_EQ(ReadFileBytes(dir.File("out/abs.htm")), kHtml);

  // The output folder does not exist: the open line is ended and the run ends with the error.
  RunResult r = Velmar({"../in/a", "../none/"}, dir.File("work"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\nVelmar/32 1.32\n\nParsing " + dir.File("in/a.pdb") + "\nWriting " +
                       dir.File("none/a.HTM") + "\n");
  EXPECT_EQ(r.err, "velmar: Cannot create file " + dir.File("none/a.HTM") + "\n");
}

TEST(VelmarTest, NeverWritesOverADatabaseNorHalfAFile) {
  TempDir dir;
  MakeDatabase(dir.File("a.pdb"), DataBaseMode::JF6);
  MakeDatabase(dir.File("b.pdb"), DataBaseMode::JF5);
  const std::string b_before = ReadFileBytes(dir.File("b.pdb"));

  // A shell-expanded "*.pdb": the second database is the output name, and is left alone.
  RunResult r = Velmar({"a.pdb", "b.pdb"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  const std::string refusal = OutputRefusal(dir.File("b.pdb"), OutputKind::kText);
  ASSERT_FALSE(refusal.empty());
  EXPECT_EQ(Lines(r.out), Concat(kBanner, {"Parsing " + dir.File("a.pdb") + " <- Error: " + refusal, "", "Done."}));
  EXPECT_EQ(ReadFileBytes(dir.File("b.pdb")), b_before);

  // Record offsets out of order: the file loads but no longer counts as a Palm database to the output guard, so
  // only the check against the input keeps the HTML file from replacing it.
  std::string bytes = ReadFileBytes(dir.File("a.pdb"));
  const std::string first = bytes.substr(78, 8);
  bytes.replace(78, 8, bytes.substr(86, 8));
  bytes.replace(86, 8, first);
  WriteFileBytes(dir.File("a.pdb"), bytes);
  ASSERT_TRUE(OutputRefusal(dir.File("a.pdb"), OutputKind::kText).empty());
  r = Velmar({"a.pdb", "A.PDB"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(Lines(r.out),
            Concat(kBanner, {"Parsing " + dir.File("a.pdb") + " <- Error: " + dir.File("a.pdb") +
                                 " is the database being exported, not overwritten",
                             "", "Done."}));
  EXPECT_EQ(ReadFileBytes(dir.File("a.pdb")), bytes);

  // An HTML file that cannot be replaced keeps last week's contents, and no temporary file is left behind.
  WriteFileBytes(dir.File("b.HTM"), "last week's");
  fs::permissions(dir.File("b.HTM"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  r = Velmar({"b"}, dir.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "velmar: Cannot create file " + dir.File("b.HTM") + "\n");
  EXPECT_EQ(ReadFileBytes(dir.File("b.HTM")), "last week's");
  EXPECT_EQ(FilesIn(dir.path()), 3u);

  // A disk that fills up part way: the old file stays whole.
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit to stand for a full disk";
#endif
  fs::permissions(dir.File("b.HTM"), fs::perms::owner_write, fs::perm_options::add);
  RunOptions options;
  options.cwd = dir.path();
  options.file_size_limit = 100;
  r = RunProgram(testing::ToolPath("velmar"), {"b"}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("velmar: ", 0), 0u) << r.err;
  EXPECT_EQ(ReadFileBytes(dir.File("b.HTM")), "last week's");
  EXPECT_EQ(FilesIn(dir.path()), 3u);
}

TEST(VelmarTest, WildcardRunOverEveryLayout) {
  TempDir dir;
  ASSERT_TRUE(EnsureFolder(dir.File("In")));
  ASSERT_TRUE(EnsureFolder(dir.File("out")));
  MakeDatabase(dir.File("In/a_std.pdb"), DataBaseMode::STD);
  MakeDatabase(dir.File("In/B_Pro.PDB"), DataBaseMode::PRO);
  MakeDatabase(dir.File("In/c_jf5.pdb"), DataBaseMode::JF5);
  MakeDatabase(dir.File("In/d_jf6.pdb"), DataBaseMode::JF6);
  MakeDatabase(dir.File("In/.hidden.pdb"), DataBaseMode::JF6);
  // A JFile database cut short after its header and record list.
  MakeDatabase(dir.File("In/e_damaged.pdb"), DataBaseMode::JF5);
  WriteFileBytes(dir.File("In/e_damaged.pdb"), ReadFileBytes(dir.File("In/e_damaged.pdb")).substr(0, 90));
  // A Palm database of another application, and a text file.
  WriteFileBytes(dir.File("In/f_memo.pdb"), ReadFileBytes(testing::SourcePath("tools/dbdump/testdata/MemoDB.pdb")));
  WriteFileBytes(dir.File("In/g_text.pdb"), "not a database\r\n");
  WriteFileBytes(dir.File("In/h_other.txt"), "not a database\r\n");

  // The folder's letter case is taken from the disk.
  RunResult r = Velmar({"in/*", "out/"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;  // three files failed, five were exported
  StringList lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u + 5 * 2 + 3 * 2 + 1) << r.out;
  const std::string in = dir.File("In/");
  StringList expected = Concat(kBanner, Exported(in + ".hidden.pdb", dir.File("out/.hidden.HTM")));
  for (const char* name : {"a_std.pdb", "B_Pro.PDB", "c_jf5.pdb", "d_jf6.pdb"}) {
    const std::string base = std::string(name).substr(0, std::string(name).find('.'));
    expected = Concat(expected, Exported(in + name, dir.File("out/" + base + ".HTM")));
  }
  const std::string damaged = "Parsing " + in + "e_damaged.pdb <- Error: Damaged database: ";
  EXPECT_EQ(lines[13].rfind(damaged, 0), 0u) << lines[13];
  lines[13] = damaged;
  expected = Concat(expected, {damaged, "",
                               "Parsing " + in + "f_memo.pdb <- Error: Not a JFile/JFile Pro database!", "",
                               "Parsing " + in + "g_text.pdb <- Error: " + lines[17].substr(lines[17].find(" <- Error: ") + 11),
                               "", "Done."});
  EXPECT_EQ(lines, expected);
  EXPECT_GT(lines[17].size(), ("Parsing " + in + "g_text.pdb <- Error: ").size());

  for (const char* name : {".hidden", "a_std", "B_Pro", "c_jf5", "d_jf6"}) {
    EXPECT_EQ(ReadFileBytes(dir.File(std::string("out/") + name + ".HTM")), kHtml) << name;
  }
  EXPECT_EQ(FilesIn(dir.File("out")), 5u);
}

// Values longer than the earlier library generation's old 4000-character read limit come out whole.
TEST(VelmarTest, LongValuesAreNotCut) {
  TempDir dir;
  const std::string memo = std::string(20000, 'm') + "\nend";
  {
    TJFILE db;
    db.CreateNew(dir.File("long.pdb"));
    db.SetFieldCount(1);
    db.SetFieldName("Memo", 1);
    db.SetRecordCount(1);
    db.SetFieldValue(memo, 1, 1);
    db.SaveAs("Long");
  }
  RunResult r = Velmar({"long"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string html = ReadFileBytes(dir.File("long.HTM"));
  EXPECT_NE(html.find("  <TD>" + std::string(20000, 'm') + "<BR>end</TD>\r\n"), std::string::npos);
}

// The full path of a program on PATH; empty when there is none.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path == nullptr ? "" : path;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && FileExists(candidate)) return candidate;
    start = end + 1;
  }
  return std::string();
}

// The rows of a serialized DOM table, each the inner HTML of its cells.
std::vector<StringList> DomRows(const std::string& dom) {
  std::vector<StringList> rows;
  for (size_t tr = dom.find("<tr"); tr != std::string::npos; tr = dom.find("<tr", tr + 1)) {
    const size_t row_end = dom.find("</tr>", tr);
    StringList cells;
    for (size_t td = dom.find("<td", tr); td < row_end; td = dom.find("<td", td + 1)) {
      const size_t open_end = dom.find('>', td) + 1;
      cells.push_back(dom.substr(open_end, dom.find("</td>", open_end) - open_end));
    }
    rows.push_back(cells);
  }
  return rows;
}

// A real browser shows the file as the table the user expects: a title row across the columns, a heading row, a
// row per record with empty cells kept and line breaks inside values. A screenshot is kept in the build folder.
TEST(VelmarBrowserTest, ChromiumShowsTheTable) {
  const std::string chromium = FindOnPath("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed; the browser check is skipped";
  TempDir dir;
  MakeDatabase(dir.File("team.pdb"), DataBaseMode::JF5);
  RunResult r = Velmar({"team"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(EnsureFolder(dir.File("profile")));

  const StringList flags = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                            "--disable-background-networking", "--disable-component-update", "--disable-sync",
                            "--user-data-dir=" + dir.File("profile")};
  const std::string url = "file://" + dir.File("team.HTM");
  RunOptions options;
  options.cwd = dir.path();
  options.timeout_seconds = 30;
  r = RunProgram(chromium, Concat(flags, {"--dump-dom", url}), options);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<StringList> rows = DomRows(r.out);
  ASSERT_EQ(rows.size(), 4u) << r.out;
  EXPECT_EQ(rows[0], StringList{"<center><h1>Team</h1></center>"});
  EXPECT_NE(r.out.find("<td colspan=\"4\""), std::string::npos) << r.out;
  EXPECT_EQ(rows[1], (StringList{"Name", "Phone", "Notes", "Ok"}));
  EXPECT_EQ(rows[2], (StringList{"Ann", "555&nbsp;-&nbsp;1234", "first<br>second", "TRUE"}));
  EXPECT_EQ(rows[3], (StringList{"<b>Bob</b>", "&nbsp;", "R&amp;D", "FALSE"}));

  const char* bin = std::getenv("JF_BIN_DIR");
  const std::string screenshot = std::string(bin == nullptr ? dir.path() : bin) + "/../velmar_browser_test.png";
  r = RunProgram(chromium, Concat(flags, {"--screenshot=" + screenshot, "--window-size=640,360", url}), options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(FileExists(screenshot)) << screenshot;
}

}  // namespace
}  // namespace jf
