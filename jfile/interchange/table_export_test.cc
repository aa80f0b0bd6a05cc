#include "jfile/interchange/table_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "base/errors.h"
#include "common/strings.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using testing::FileExists;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

struct Field {
  std::string name;
  uint16_t type = field_type::kString;
};

// A database named title with the fields and records given (each record a value per field).
void Fill(TJFILE& db, const std::string& title, const std::vector<Field>& fields,
          const std::vector<std::vector<std::string>>& records) {
  db.Header().name = title;
  db.SetFieldCount(static_cast<int>(fields.size()));
  for (size_t i = 0; i < fields.size(); ++i) {
    db.SetFieldName(fields[i].name, static_cast<int>(i) + 1);
    db.SetFieldType(fields[i].type, static_cast<int>(i) + 1);
  }
  db.SetRecordCount(static_cast<uint16_t>(records.size()));
  for (size_t r = 0; r < records.size(); ++r) {
    for (size_t i = 0; i < records[r].size(); ++i) {
      db.SetFieldValue(records[r][i], static_cast<int>(i) + 1, static_cast<int>(r) + 1);
    }
  }
}

// The Contacts example: Name and Phone, one record with " - " and a line feed in its phone number.
void FillContacts(TJFILE& db) { Fill(db, "Contacts", {{"Name"}, {"Phone"}}, {{"Ann", "555 - 1234\nhome"}}); }

TEST(HtmlExportTest, ContactsExampleGivesThirteenLines) {
  TJFILE db;
  FillContacts(db);
  EXPECT_EQ(HtmlExportBytes(db, {1, 2}),
            "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\r\n"
            "<TR>\r\n"
            "  <TD COLSPAN=2 ALIGN=CENTER><CENTER><H1>Contacts</H1></CENTER></TD>\r\n"
            "</TR>\r\n"
            "<TR>\r\n"
            "  <TD>Name</TD>\r\n"
            "  <TD>Phone</TD>\r\n"
            "</TR>\r\n"
            "<TR>\r\n"
            "  <TD>Ann</TD>\r\n"
            "  <TD>555&nbsp;-&nbsp;1234<BR>home</TD>\r\n"
            "</TR>\r\n"
            "</TABLE>\r\n");
}

// UTF-8: the same fragment, no byte-order mark, every Windows-1252 byte of the title, names and values as its
// character, markup untouched.
TEST(HtmlExportTest, Utf8Fragment) {
  TJFILE db;
  Fill(db, "Caf\xE9", {{"N\xE4me"}}, {{"<b>\x80 \x9D\xCF</b> - x\ny"}});
  EXPECT_EQ(testing::ToHex(HtmlExportBytes(db, {1}, TextDialect::kUtf8)),
            testing::ToHex("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\r\n"
                           "<TR>\r\n"
                           "  <TD COLSPAN=1 ALIGN=CENTER><CENTER><H1>Caf\xC3\xA9</H1></CENTER></TD>\r\n"
                           "</TR>\r\n"
                           "<TR>\r\n"
                           "  <TD>N\xC3\xA4me</TD>\r\n"
                           "</TR>\r\n"
                           "<TR>\r\n"
                           "  <TD><b>\xE2\x82\xAC \xC2\x9D\xC3\x8F</b>&nbsp;-&nbsp;x<BR>y</TD>\r\n"
                           "</TR>\r\n"
                           "</TABLE>\r\n"));
}

TEST(HtmlExportTest, CellTexts) {
  struct Case {
    std::string value;
    uint16_t type;
    std::string cell;
  };
  const std::vector<Case> cases = {
      {"", field_type::kString, "&nbsp;"},
      {" ", field_type::kString, " "},
      {"<b>Tom & Jerry</b>", field_type::kString, "<b>Tom & Jerry</b>"},  // markup stays markup
      {"a - b - c", field_type::kString, "a&nbsp;-&nbsp;b&nbsp;-&nbsp;c"},
      {" - - ", field_type::kString, "&nbsp;-&nbsp;- "},  // replaced left to right, not overlapping
      {"a -b", field_type::kString, "a -b"},
      {"a-b", field_type::kString, "a-b"},
      {"\n", field_type::kString, "<BR>"},
      {"a\r\nb\n\nc", field_type::kString, "a\r<BR>b<BR><BR>c"},
      {" -\n- ", field_type::kString, " -<BR>- "},
      {"\xE9t\xE9 \x80", field_type::kString, "\xE9t\xE9 \x80"},  // Windows-1252 bytes pass unchanged
      {"1", field_type::kBoolean, "TRUE"},
      {"0", field_type::kBoolean, "FALSE"},
      {"maybe", field_type::kBoolean, "maybe"},
      {"1", field_type::kInteger, "1"},
  };
  for (const Case& c : cases) {
    TJFILE db;
    Fill(db, "T", {{"F", c.type}}, {{c.value}});
    const std::string bytes = HtmlExportBytes(db, {1});
    const std::string row = "<TR>\r\n  <TD>" + c.cell + "</TD>\r\n</TR>\r\n</TABLE>\r\n";
    ASSERT_GE(bytes.size(), row.size());
    EXPECT_EQ(bytes.substr(bytes.size() - row.size()), row) << testing::ToHex(c.value);
  }
}

// Every line feed becomes <BR>, and then every " - ", left to right, a spaced hyphen cell: long values, with
// those bytes anywhere among plain ones, give what the two replacements give.
TEST(HtmlExportTest, LongCellsAreTheTwoReplacements) {
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  std::mt19937 random(11);
  const std::string symbols = "  --\n\nb\xE9";
  std::vector<std::vector<std::string>> rows;
  std::string expected;
  for (int n = 0; n < 3000; ++n) {
    std::string value;
    const int length = 1 + static_cast<int>(random() % 40);
    // Every other value mostly plain bytes, so that whole words pass at once; the others dense with the bytes
    // that change.
    const unsigned density = n % 2 == 0 ? 8 : 2;
    for (int k = 0; k < length; ++k) value += random() % density == 0 ? symbols[random() % symbols.size()] : 'x';
    rows.push_back({value});
    expected += "<TR>\r\n  <TD>" + replaced(replaced(value, "\n", "<BR>"), " - ", "&nbsp;-&nbsp;") +
                "</TD>\r\n</TR>\r\n";
  }
  TJFILE db;
  Fill(db, "T", {{"F"}}, rows);
  const std::string bytes = HtmlExportBytes(db, {1});
  const std::string end = "</TABLE>\r\n";
  ASSERT_GE(bytes.size(), expected.size() + end.size());
  EXPECT_EQ(bytes.substr(bytes.size() - expected.size() - end.size()), expected + end);
}

TEST(HtmlExportTest, SelectionAndEmptyDatabase) {
  TJFILE db;
  Fill(db, "<i>Stock</i>", {{"A"}, {"B"}, {"C"}}, {});
  // No records: the title row and the heading row; columns in selection order, entries 0 left out everywhere so
  // the title spans exactly the columns shown.
  EXPECT_EQ(HtmlExportBytes(db, {3, 0, 1}),
            "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\r\n"
            "<TR>\r\n"
            "  <TD COLSPAN=2 ALIGN=CENTER><CENTER><H1><i>Stock</i></H1></CENTER></TD>\r\n"
            "</TR>\r\n"
            "<TR>\r\n"
            "  <TD>C</TD>\r\n"
            "  <TD>A</TD>\r\n"
            "</TR>\r\n"
            "</TABLE>\r\n");

  db.SetRecordCount(1);
  db.SetFieldValue("x", 2, 1);
  const std::string bytes = HtmlExportBytes(db, {2, 2});
  EXPECT_NE(bytes.find("COLSPAN=2 "), std::string::npos);
  EXPECT_NE(bytes.find("<TR>\r\n  <TD>x</TD>\r\n  <TD>x</TD>\r\n</TR>\r\n</TABLE>"), std::string::npos) << bytes;
}

TEST(TextExportTest, Tables) {
  struct Case {
    const char* what;
    std::vector<Field> fields;
    std::vector<std::vector<std::string>> records;
    std::vector<int32_t> selection;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"widths from names and values",
       {{"A"}, {"BB"}},
       {{"x", "1"}, {"yyy", "22"}},
       {1, 2},
       "A   BB\r\nx   1\r\nyyy 22\r\n"},
      {"final position 0: the heading keeps its padding, record lines end in no blanks",
       {{"A"}, {"BB"}},
       {{"x", "1"}, {"yyy", "22"}},
       {1, 2, 0},
       "A   BB \r\nx   1\r\nyyy 22\r\n"},
      {"zero entries inside are skipped",
       {{"A"}, {"BB"}},
       {{"x", "1"}},
       {2, 0, 1},
       "BB A\r\n1  x\r\n"},
      {"empty values and trailing blanks",
       {{"Name"}, {"Note"}},
       {{"Ann", ""}, {"", "n  "}, {"", ""}},
       {1, 2},
       "Name Note\r\nAnn\r\n     n\r\n\r\n"},
      {"blanks inside a line stay, only those at its end go",
       {{"A"}, {"B"}, {"C"}},
       {{" ", "b", "c "}, {"a ", " ", ""}},
       {1, 2, 3},
       "A  B C\r\n   b c\r\na\r\n"},
      {"line feeds become the substitute byte and count in the width",
       {{"M"}, {"N"}},
       {{"a\nb", "1"}},
       {1, 2},
       "M   N\r\na\xCF" "b 1\r\n"},
      {"BOOLEAN values shown as TRUE and FALSE",
       {{"Ok", field_type::kBoolean}, {"X"}},
       {{"1", "a"}, {"0", "b"}},
       {1, 2},
       "Ok    X\r\nTRUE  a\r\nFALSE b\r\n"},
      {"no records", {{"Name"}, {"P"}}, {}, {1, 2}, "Name P\r\n"},
      {"nothing selected", {{"Name"}}, {{"a"}}, {}, "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    TJFILE db;
    Fill(db, "T", c.fields, c.records);
    EXPECT_EQ(testing::ToHex(TextExportBytes(db, c.selection)), testing::ToHex(c.bytes)) << c.what;
  }
}

TEST(TextExportTest, MoreColumnsThanTheTableHoldsIsARangeError) {
  TJFILE db;
  Fill(db, "T", {{"A"}}, {{"a"}});
  std::vector<int32_t> selection(kMaxTextTableColumns, 1);
  EXPECT_NO_THROW(TextExportBytes(db, selection));
  selection.push_back(1);
  try {
    TextExportBytes(db, selection);
    FAIL() << "no error";
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "ExportText: Too many columns: 51 (at most 50)");
  }
}

TEST(TableExportFileTest, NamesReplacementAndFailures) {
  TempDir dir;
  TJFILE db;
  FillContacts(db);

  // The default extensions; a name with an extension keeps it.
  ExportHTML(db, {1, 2}, dir.File("out"));
  EXPECT_EQ(ReadFileBytes(dir.File("out.HTM")), HtmlExportBytes(db, {1, 2}));
  ExportText(db, {1, 2}, dir.File("out"));
  EXPECT_EQ(ReadFileBytes(dir.File("out.TXT")), TextExportBytes(db, {1, 2}));
  ExportHTML(db, {1}, dir.File("page.html"));
  EXPECT_EQ(ReadFileBytes(dir.File("page.html")), HtmlExportBytes(db, {1}));

  // An existing, longer file is replaced whole.
  WriteFileBytes(dir.File("old.htm"), std::string(5000, 'z'));
  ExportHTML(db, {1, 2}, dir.File("old.htm"));
  EXPECT_EQ(ReadFileBytes(dir.File("old.htm")), HtmlExportBytes(db, {1, 2}));

  // A file that cannot be written stays as it was; a missing folder gets nothing.
  WriteFileBytes(dir.File("locked.htm"), "last week's");
  ASSERT_EQ(::chmod(dir.File("locked.htm").c_str(), 0444), 0);
  EXPECT_THROW(ExportHTML(db, {1, 2}, dir.File("locked.htm")), EFCreateError);
  EXPECT_THROW(ExportText(db, {1, 2}, dir.File("locked.htm")), EFCreateError);
  EXPECT_EQ(ReadFileBytes(dir.File("locked.htm")), "last week's");
  EXPECT_THROW(ExportHTML(db, {1, 2}, dir.File("none/out.htm")), EInOutError);
  EXPECT_FALSE(FileExists(dir.File("none/out.htm")));

  // A refused text table writes nothing.
  EXPECT_THROW(ExportText(db, std::vector<int32_t>(kMaxTextTableColumns + 1, 1), dir.File("wide")), ERangeError);
  EXPECT_FALSE(FileExists(dir.File("wide.TXT")));
}

// The largest database a layout holds (65,535 records of 50 fields) exports in time in proportion to its size.
TEST(TableExportFileTest, LargestDatabaseExportsQuickly) {
  TJFILE db;
  db.SetFieldCount(kMaxFields);
  for (int i = 1; i <= kMaxFields; ++i) db.SetFieldName("Field" + IntegerText(i), i);
  constexpr int kRecords = 65535;
  db.SetRecordCount(kRecords);
  for (int r = 1; r <= kRecords; ++r) {
    for (int i = 1; i <= kMaxFields; ++i) db.SetFieldValue(i % 7 == 0 ? "" : "v - " + IntegerText(r), i, r);
  }
  std::vector<int32_t> all;
  for (int i = 1; i <= kMaxFields; ++i) all.push_back(i);

  const auto start = std::chrono::steady_clock::now();
  const std::string html = HtmlExportBytes(db, all);
  const std::string text = TextExportBytes(db, all);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Each takes well under a second here; building the texts by repeated copying would take minutes.
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), 6 + kMaxFields + kRecords * (kMaxFields + 2) + 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + kRecords);
  EXPECT_NE(html.find("  <TD>v&nbsp;-&nbsp;65535</TD>\r\n"), std::string::npos);
}

}  // namespace
}  // namespace jf
