// The UTF-8 dialect end to end: ostrin /UTF8 then ambrel /UTF8 gives back every byte, Python's csv module reads
// ostrin's file and writes one ambrel reads, and text the database cannot hold is refused with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jfile/model/jfile.h"
#include "testing/test_util.h"
#include "tools/ambrel/ambrel_test_support.h"

namespace jf {
namespace {

using testing::ExpectPalmFileAgrees;
using testing::FileExists;
using testing::LoadedRecords;
using testing::ReadFileBytes;
using testing::Records;
using testing::RunOptions;
using testing::RunProgram;
using testing::RunResult;
using testing::StringList;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr char kPython[] = "/usr/bin/python3";

RunResult RunIn(const TempDir& dir, const std::string& program, const StringList& args) {
  RunOptions options;
  options.cwd = dir.path();
  return RunProgram(program, args, options);
}

RunResult Tool(const TempDir& dir, const std::string& name, const StringList& args) {
  return RunIn(dir, testing::ToolPath(name), args);
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += std::string{kDigits[c >> 4], kDigits[c & 15]};
  return hex;
}

// Windows-1252 text as UTF-8, written out here from the code page's table for the bytes the tests use.
std::string Utf8Of(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == 0x80) {
      out += "\xE2\x82\xAC";
    } else if (c == 0x99) {
      out += "\xE2\x84\xA2";
    } else if (c < 0xA0 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) {
      ADD_FAILURE() << "no UTF-8 written down for the byte " << static_cast<int>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A database whose names and values hold what CSV files find awkward: quotes, commas, a quote before a comma,
// tabs, line feeds, carriage returns, 0xCF, the bytes Windows-1252 leaves undefined, Ctrl-Z, every other byte.
void WriteAwkward(const std::string& path, const std::string& every_byte) {
  TJFILE db;
  db.CreateNew(path);
  db.SetFieldCount(3);
  db.SetFieldName("Na\"me, \xCF", 1);
  db.SetFieldName("\x80\x81", 2);
  db.SetFieldName("Last", 3);
  const Records records = {
      {"say \"hi\", then", "\"", "a\tb\nc\r\nd"},
      {"\xCF\x81\x8D\x8F\x90\x9D", "", "\",\""},
      {every_byte, "end\x1A", " blanks "},
      {"", "", ""},
  };
  db.SetRecordCount(static_cast<uint16_t>(records.size()));
  for (size_t r = 0; r < records.size(); ++r) {
    for (size_t i = 0; i < records[r].size(); ++i) {
      db.SetFieldValue(records[r][i], static_cast<int>(i) + 1, static_cast<int>(r) + 1);
    }
  }
  db.SaveAs("Caf\xE9 \x99");
}

TEST(Utf8Dialect, OstrinThenAmbrelGiveBackEveryByte) {
  TempDir dir;
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  WriteAwkward(dir.File("LIST.PDB"), every_byte);
  RunResult r = Tool(dir, "ostrin", {"LIST", "/UTF8"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(ReadFileBytes(dir.File("LIST.CSV")).starts_with("\xEF\xBB\xBF\"Na\"\"me, \xC3\x8F\",\""));
  EXPECT_NE(ReadFileBytes(dir.File("LIST.DEF")).find("Title=Caf\xC3\xA9 \xE2\x84\xA2\r\n"), std::string::npos);

  std::filesystem::create_directory(dir.File("back"));
  r = Tool(dir, "ambrel", {"LIST", "back/", "/UTF8"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("<-"), std::string::npos) << r.out;
  TJFILE original;
  original.OpenFile(dir.File("LIST.PDB"));
  TJFILE back;
  back.OpenFile(dir.File("back/LIST.PDB"));
  EXPECT_EQ(back.Header().name, original.Header().name);
  ASSERT_EQ(back.GetFieldCount(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(back.GetFieldName(i), original.GetFieldName(i));
  const Records expected = LoadedRecords(original);
  const Records got = LoadedRecords(back);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) {
    for (size_t i = 0; i < got[k].size(); ++i) {
      EXPECT_EQ(testing::ToHex(got[k][i]), testing::ToHex(expected[k][i])) << "record " << k + 1 << " field " << i + 1;
    }
  }
  ExpectPalmFileAgrees(dir.File("back/LIST.PDB"), back);
}

// Python's csv module reads ostrin's UTF-8 file as the database's values, and a file its csv.writer makes reads
// into a database with exactly the values written.
TEST(Utf8Dialect, PythonsCsvModuleReadsAndWritesTheDialect) {
  if (!testing::LinuxProgramAvailable(kPython)) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  std::string every_byte;
  for (int b = 1; b < 256; ++b) {
    if (b < 0x80 || b >= 0xA0 || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D || b == 0x80 ||
        b == 0x99) {
      every_byte += static_cast<char>(b);
    }
  }
  WriteAwkward(dir.File("LIST.PDB"), every_byte);
  ASSERT_EQ(Tool(dir, "ostrin", {"LIST", "/UTF8"}).exit_code, 0);
  TJFILE original;
  original.OpenFile(dir.File("LIST.PDB"));
  std::string expected;
  for (int i = 1; i <= 3; ++i) expected += (i > 1 ? " " : "") + Hex(Utf8Of(original.GetFieldName(i)));
  for (const StringList& record : LoadedRecords(original)) {
    expected += "\n";
    for (size_t i = 0; i < record.size(); ++i) expected += (i > 0 ? " " : "") + Hex(Utf8Of(record[i]));
  }
  WriteFileBytes(dir.File("expected.txt"), expected);
  // Each row as the hex of its cells' UTF-8, compared with what the database holds.
  WriteFileBytes(dir.File("read.py"), R"(import csv
with open("LIST.CSV", encoding="utf-8-sig", newline="") as f:
    rows = [" ".join(cell.encode("utf-8").hex() for cell in row) for row in csv.reader(f)]
expected = open("expected.txt").read().split("\n")
for n, (got, want) in enumerate(zip(rows, expected), 1):
    if got != want:
        print("row", n, "differs:", got, "!=", want)
print(len(rows), "rows")
)");
  RunResult r = RunIn(dir, kPython, {"read.py"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "5 rows\n");

  // Python's own quoting (only where needed), its line ends, no byte-order mark.
  const Records written = {
      {"Name", "Note, with \"quotes\"", "Caf\xE9"},
      {"Ann", "line 1\nline 2", "\x80 5"},
      {"", "\"", "x,y"},
      {" B\xF8rge ", "tab\there", ""},
  };
  std::string rows;
  for (const StringList& record : written) {
    for (size_t i = 0; i < record.size(); ++i) rows += (i > 0 ? " " : "") + Hex(Utf8Of(record[i]));
    rows += "\n";
  }
  WriteFileBytes(dir.File("rows.txt"), rows);
  WriteFileBytes(dir.File("write.py"), R"(import csv
with open("rows.txt") as f, open("PY.CSV", "w", encoding="utf-8", newline="") as out:
    writer = csv.writer(out)
    for line in f.read().splitlines():
        writer.writerow(bytes.fromhex(cell).decode("utf-8") for cell in line.split(" "))
)");
  r = RunIn(dir, kPython, {"write.py"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(ReadFileBytes(dir.File("PY.CSV")).substr(0, 5), "Name,");
  r = Tool(dir, "ambrel", {"PY", "/UTF8"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  TJFILE db;
  db.OpenFile(dir.File("PY.PDB"));
  ASSERT_EQ(db.GetFieldCount(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(db.GetFieldName(i), written[0][static_cast<size_t>(i - 1)]);
  EXPECT_EQ(LoadedRecords(db), Records(written.begin() + 1, written.end()));
  ExpectPalmFileAgrees(dir.File("PY.PDB"), db);
}

// Text the database cannot hold, or that is no CSV of the dialect, is refused on the file's line with where it
// stands; no database is written, the next file of the run still converts, and the run exits with 1.
TEST(Utf8Dialect, RefusalsNameTheLineTheFieldAndTheCharacter) {
  struct Case {
    std::string csv;
    std::string def;
    std::string message;  // after the file's name
  };
  const std::vector<Case> cases = {
      {"A,B\r\n1,\"x\ny\"\r\n2,\xC5\x82\r\n", "",
       ".CSV, line 4, field 2: the character \"\xC5\x82\" (U+0142) has no place in Windows-1252"},
      {"A,B\r\n1,\xF0\x9F\x98\x80!\r\n", "",
       ".CSV, line 2, field 2: the character \"\xF0\x9F\x98\x80\" (U+1F600) has no place in Windows-1252"},
      {"A,B\r\n1,\xE9t\xE9\r\n", "", ".CSV, line 2, field 2: the bytes 0xE9 0x74 are not UTF-8"},
      {"A,B\r\n\"1\",\"2\r\n", "",
       ".CSV, line 2, field 2: the double quote that opens the value is not closed before the end of the file"},
      {"A,B\r\n\"say \"hi\"\",2\r\n", "",
       ".CSV, line 2, field 1: text follows the closing double quote (a double quote inside a quoted value is "
       "written twice)"},
      {"A,B\r\n1,\"2\",3\r\n", "", ".CSV, line 2, field 3: more values than the field-name line names (2)"},
      {"A,B\r\n1,2\r\n", "[JFilePro]\r\nTitle=\xE2\x82\xAC\xE2\x82\xAD\r\n",
       ".DEF, line 2: the character \"\xE2\x82\xAD\" (U+20AD) has no place in Windows-1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    WriteFileBytes(dir.File("A.CSV"), c.csv);
    if (!c.def.empty()) WriteFileBytes(dir.File("A.DEF"), c.def);
    WriteFileBytes(dir.File("B.CSV"), "N\r\nx\r\n");
    RunResult r = Tool(dir, "ambrel", {"*.CSV", "/UTF8"});
    const std::string refused = c.def.empty() ? dir.File("A.CSV") : dir.File("A.DEF");
    EXPECT_NE(r.out.find("Reading " + refused + " <- Error: " + dir.File("A") + c.message + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(FileExists(dir.File("A.PDB")));
    EXPECT_TRUE(FileExists(dir.File("B.PDB"))) << r.out;
    EXPECT_EQ(r.exit_code, 1);  // a refused file among good ones
  }
}

TEST(Utf8Dialect, VelmarWritesTheFragmentInUtf8) {
  TempDir dir;
  WriteAwkward(dir.File("LIST.PDB"), "x");
  ASSERT_EQ(Tool(dir, "velmar", {"LIST", "/UTF8", "/+last"}).exit_code, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("LIST.HTM")),
            "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\r\n<TR>\r\n"
            "  <TD COLSPAN=1 ALIGN=CENTER><CENTER><H1>Caf\xC3\xA9 \xE2\x84\xA2</H1></CENTER></TD>\r\n</TR>\r\n"
            "<TR>\r\n  <TD>Last</TD>\r\n</TR>\r\n"
            "<TR>\r\n  <TD>a\tb<BR>c\r<BR>d</TD>\r\n</TR>\r\n"
            "<TR>\r\n  <TD>\",\"</TD>\r\n</TR>\r\n"
            "<TR>\r\n  <TD> blanks </TD>\r\n</TR>\r\n"
            "<TR>\r\n  <TD>&nbsp;</TD>\r\n</TR>\r\n"
            "</TABLE>\r\n");
}

}  // namespace
}  // namespace jf
