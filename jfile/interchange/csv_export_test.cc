/*
 * Tests of the CSV and DEF export: the CSV bytes for different selections in Windows-1252 and
 * UTF-8, the DEF file written new, merged into an existing file and written per database mode, the
 * date rewriting against each short date format, what a failing write leaves behind, and a time
 * bound for a full-size database. The fixture builds a six-field, two-record database in a
 * temporary folder and fixes the short date format, so "3/7/02" always becomes "07 Mar 2002".
 * Tests that change the process-wide date format save it first and restore it afterwards.
 */
#include "jfile/interchange/csv_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "common/dates.h"
#include "base/errors.h"
#include "jfile/interchange/interchange_test_support.h"
#include "platform/directory.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using interchange_test::DateFormatScope;
using interchange_test::RecordingJFILE;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// The fixture uses a RecordingJFILE so that the reports the export makes can be compared as
// strings.
class CsvExportTest : public ::testing::Test {
 protected:
  // Name, Memo, Born (DATE), Ok (BOOLEAN), Color (LIST with two values), Size (LIST without values); two records.
  void SetUp() override {
    db_.CreateNew(dir_.File("fixture.pdb"));
    db_.Header().name = "Contacts";
    db_.SetFieldCount(6);
    const char* names[] = {"Name", "Memo", "Born", "Ok", "Color", "Size"};
    const uint16_t types[] = {field_type::kString, field_type::kString, field_type::kDate,
                              field_type::kBoolean, field_type::kList,   field_type::kList};
    // The negative width of Ok is written unchanged into the DEF Widths key, as in
    // "Widths=80,40,60,-30,50,20".
    const int widths[] = {80, 40, 60, -30, 50, 20};
    for (int i = 1; i <= 6; ++i) {
      db_.SetFieldName(names[i - 1], i);
      db_.SetFieldType(types[i - 1], i);
      db_.SetFieldWidth(widths[i - 1], i);
    }
    // The arguments are value, position, field: Color gets two popup values and Size none, so the
    // DEF file shows "Popup5=Red,Green" and "Popup6=".
    db_.SetPopupValue("Red", 1, 5);
    db_.SetPopupValue("Green", 2, 5);
    db_.SetRecordCount(2);
    // Record 1 carries quotes and a comma; record 2 carries a line feed and a carriage return, and
    // a date with no such day (Feb 30), which must stay as typed.
    const char* rows[2][6] = {{"a\"b\"c", "x,y", "3/7/02", "1", "Red", ""},
                              {"Ann", "a\nb\rc", "2/30/2001", "0", "Green", "M"}};
    for (int r = 1; r <= 2; ++r) {
      for (int i = 1; i <= 6; ++i) db_.SetFieldValue(rows[r - 1][i - 1], i, r);
    }
    // These settings reappear in the DEF file as "Sort=1,3,0", "Find=2,abc", "Filter=0,",
    // "FirstCol=2" and "Category=3".
    db_.SetSortField(1, 1);
    db_.SetSortField(3, 2);
    db_.SetSortField(0, 3);
    db_.SetFilterField(0);
    db_.SetFindField(2);
    db_.SetFindString("abc");
    db_.SetFirstColumn(2);
    db_.SetCategory(3);
  }

  TempDir dir_;
  RecordingJFILE db_;
  // Month first: "3/7/02" is read as March 7 with the year 02 taken as 2002.
  DateFormatScope dates_{"MM/dd/yyyy"};
};

TEST_F(CsvExportTest, CsvBytesOfEverySelection) {
  struct Case {
    std::vector<int32_t> selection;
    std::string expected;
  };
  const Case cases[] = {
      // Quotes and commas stay as they are, a line feed becomes 0xCF, a carriage return stays; the DATE value is
      // rewritten when it is a date and left alone when it is not.
      {{1, 2, 3, 4, 5, 6},
       "\"Name\",\"Memo\",\"Born\",\"Ok\",\"Color\",\"Size\"\r\n"
       "\"a\"b\"c\",\"x,y\",\"07 Mar 2002\",\"1\",\"Red\",\"\"\r\n"
       "\"Ann\",\"a\xCF" "b\rc\",\"2/30/2001\",\"0\",\"Green\",\"M\"\r\n"},
      // Zero entries are skipped; the lines end after the last non-zero entry.
      {{3, 0, 1, 0, 0},
       "\"Born\",\"Name\"\r\n"
       "\"07 Mar 2002\",\"a\"b\"c\"\r\n"
       "\"2/30/2001\",\"Ann\"\r\n"},
      {{0, 0, 0}, "\r\n\r\n\r\n"},
      {{}, "\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // The bytes are compared as hex so that a mismatch shows each byte, 0xCF and CR included.
    EXPECT_EQ(testing::ToHex(CsvExportBytes(db_, c.selection)), testing::ToHex(c.expected))
        << ::testing::PrintToString(c.selection);
  }
}

// UTF-8: a byte-order mark, every byte as its character (0xCF is a letter, 0x81 a control character), quotes
// written twice, line feeds and carriage returns kept inside the quotes.
TEST_F(CsvExportTest, Utf8CsvBytes) {
  // In UTF-8 the quote inside the name is doubled: Na"me becomes "Na""me".
  db_.SetFieldName("Na\"me", 1);
  // Each byte becomes its Windows-1252 character: 0xCF to C3 8F, 0x81 to C2 81, 0x80 (the euro
  // sign) to E2 82 AC, 0xE9 to C3 A9, and the quote is doubled.
  db_.SetFieldValue("\xCF\x81\x80\xE9\"", 6, 1);
  const std::string expected = testing::Hex(R"(
      EF BB BF 22 "Na" 22 22 "me" 22 2C 22 "Memo" 22 0D 0A
      22 "a" 22 22 "b" 22 22 "c" 22 2C 22 "x,y" 22 0D 0A
      22 "Ann" 22 2C 22 "a" 0A "b" 0D "c" 22 0D 0A)");
  EXPECT_EQ(testing::ToHex(CsvExportBytes(db_, {1, 2}, TextDialect::kUtf8)), testing::ToHex(expected));
  EXPECT_EQ(testing::ToHex(CsvExportBytes(db_, {3, 6}, TextDialect::kUtf8)),
            testing::ToHex(testing::Hex(R"(
                EF BB BF 22 "Born" 22 2C 22 "Size" 22 0D 0A
                22 "07 Mar 2002" 22 2C 22 C3 8F C2 81 E2 82 AC C3 A9 22 22 22 0D 0A
                22 "2/30/2001" 22 2C 22 "M" 22 0D 0A)")));
}

TEST_F(CsvExportTest, Utf8DefFile) {
  // 0xE9 is stored in Windows-1252; the UTF-8 DEF file must hold C3 A9 instead.
  db_.Header().name = "Caf\xE9";
  db_.SetPopupValue("R\xF6t", 1, 5);
  // "out" has no extension, so the files become out.CSV and out.DEF.
  ExportCSV(db_, {1, 5}, dir_.File("out"), TextDialect::kUtf8);
  const std::string def = ReadFileBytes(dir_.File("out.DEF"));
  EXPECT_NE(def.find("Title=Caf\xC3\xA9\r\n"), std::string::npos) << def;
  EXPECT_NE(def.find("Popup5=R\xC3\xB6t,Green\r\n"), std::string::npos) << def;
  // The file on disk must match the in-memory bytes, so both paths produce the same output.
  EXPECT_EQ(ReadFileBytes(dir_.File("out.CSV")), CsvExportBytes(db_, {1, 5}, TextDialect::kUtf8));
}

TEST_F(CsvExportTest, NoRecordsGiveOneLine) {
  // With no records only the field-name line is written.
  db_.SetRecordCount(0);
  EXPECT_EQ(CsvExportBytes(db_, {1, 2}), "\"Name\",\"Memo\"\r\n");
}

TEST(ExportDateTextTest, FollowsTheShortDateFormat) {
  struct Case {
    std::string format;
    std::string value;
    std::string expected;
  };
  // Values outside what the export accepts come back unchanged: month 13, one slash only, trailing
  // text, a negative year, years 1499 and 12345. Two-digit years give 85 to 1985 and 02 to 2002,
  // and "0079" gives 2079.
  const Case cases[] = {
      {"MM/dd/yyyy", "3/7/02", "07 Mar 2002"},
      {"M/d/yyyy", "12/31/1999", "31 Dec 1999"},
      {"MM/dd/yyyy", "1/2/85", "02 Jan 1985"},
      {"MM/dd/yyyy", "01/02/0079", "02 Jan 2079"},
      {"MM/dd/yyyy", "2/29/2000", "29 Feb 2000"},
      {"MM/dd/yyyy", "2/29/1900", "2/29/1900"},  // not a leap year
      {"MM/dd/yyyy", "13/1/2001", "13/1/2001"},
      {"MM/dd/yyyy", "3/7", "3/7"},
      {"MM/dd/yyyy", "", ""},
      {"MM/dd/yyyy", "a/b/c", "a/b/c"},
      {"MM/dd/yyyy", "3/7/", "3/7/"},                      // a part that is no number is not read as 0
      {"MM/dd/yyyy", "3/7/2002 ", "3/7/2002 "},
      {"MM/dd/yyyy", "3/7/2002 10:00", "3/7/2002 10:00"},
      {"yyyy/MM/dd", "abc/1/2", "abc/1/2"},
      {"MM/dd/yyyy", "1/1/-1", "1/1/-1"},        // a negative year is no two-digit year
      {"MM/dd/yyyy", "1/1/1499", "1/1/1499"},
      {"MM/dd/yyyy", "1/1/12345", "1/1/12345"},
      {"dd/MM/yyyy", "3/7/02", "03 Jul 2002"},
      {"d/M/yyyy", "31/12/2001", "31 Dec 2001"},
      {"yyyy/MM/dd", "2002/3/7", "07 Mar 2002"},
      {"yyyy-MM-dd", "3/7/02", "3/7/02"},        // no slashes in the format
      {"MM/dd/yy", "3/7/02", "3/7/02"},          // no four-digit year in the format
  };
  // The short date format is shared by the whole process, so the test restores it for the tests
  // that follow.
  const std::string previous = ShortDateFormat();
  for (const Case& c : cases) {
    SetDateTimeFormats(c.format, "HH:mm:ss");
    EXPECT_EQ(ExportDateText(c.value), c.expected) << c.format << " " << c.value;
  }
  SetDateTimeFormats(previous, "HH:mm:ss");
}

// The export takes a shortcut for dates of plain digits; it must give what the general way gives, for every
// value and every order of the short date format.
TEST(ExportDateTextTest, ShortcutAgreesWithTheGeneralWay) {
  const std::string previous = ShortDateFormat();
  // A fixed seed makes a failing value come back on every run.
  std::mt19937 random(7);
  const std::string symbols = "0123456789/ -$a";
  for (const char* format :
       {"MM/dd/yyyy", "M/d/yyyy", "dd/MM/yyyy", "yyyy/MM/dd", "yyyy/M/d", "MM/yyyy/dd", "dd/MMyyyy/dd"}) {
    SetDateTimeFormats(format, "HH:mm:ss");
    // Even n gives values shaped like dates; odd n gives up to 11 random symbols.
    for (int n = 0; n < 100000; ++n) {
      std::string value;
      if (n % 2 == 0) {
        // Mostly digits and two slashes, parts of 0 to 5 digits, now and then another byte.
        for (int part = 0; part < 3; ++part) {
          if (part > 0) value += '/';
          const int digits = static_cast<int>(random() % 6);
          for (int d = 0; d < digits; ++d) value += static_cast<char>('0' + random() % 10);
        }
        // About one date-shaped value in eight gets one byte replaced by a symbol such as a space
        // or '$'. The two slashes keep value.size() at least 2, so the modulo never divides by
        // zero.
        if (random() % 8 == 0) value[random() % value.size()] = symbols[random() % symbols.size()];
      } else {
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k) value += symbols[random() % symbols.size()];
      }
      ASSERT_EQ(ExportDateText(value), ExportDateTextTheLongWay(value)) << format << " " << value;
    }
  }
  SetDateTimeFormats(previous, "HH:mm:ss");
}

TEST_F(CsvExportTest, DayMonthYearFormatInTheFile) {
  // The inner scope overrides the fixture's format: "3/7/02" becomes day 3 of July, and
  // "2/30/2001" has no month 30 and stays unchanged.
  DateFormatScope day_first("dd/MM/yyyy");
  EXPECT_EQ(CsvExportBytes(db_, {3}), "\"Born\"\r\n\"03 Jul 2002\"\r\n\"2/30/2001\"\r\n");
}

TEST_F(CsvExportTest, NewDefFileOfAJF5Database) {
  // In JF5 mode the export writes the FilterN, SortN and DefaultN keys;
  // StdAndProWriteNoPresetOrDefaultKeys shows the other modes leave them out.
  db_.SetDataBaseMode(DataBaseMode::JF5);
  db_.SetDefault("Joe", 1);
  db_.SetDefault("two\nlines", 2);
  db_.SetSortPresetName("By name", 1);
  db_.SetSortPresetField(1, 1, 1);
  // The negative field number is kept as given and appears as -3 in Sort1.
  db_.SetSortPresetField(-3, 2, 1);
  // The name, the five texts, the number and the five numbers become the twelve entries of
  // Filter2; every unset preset is written with empty texts and zeros.
  FilterPreset filter{"Open", {"a", "", "", "", "z"}, 7, {1, 0, -1, 0, 0}};
  db_.SetFilterPreset(filter, 2);
  db_.SetReadOnly(true);

  ExportCSV(db_, {1, 2, 3, 4, 5, 6}, dir_.File("out"));
  // A report is recorded as its format and arguments joined by '|'. The empty entries are the
  // empty reports made after each file.
  EXPECT_EQ(db_.reports, (std::vector<std::string>{"Writing %s|" + dir_.File("out.CSV"), "",
                                                    "Writing %s|" + dir_.File("out.DEF"), ""}));
  EXPECT_TRUE(testing::FileExists(dir_.File("out.CSV")));
  // A line feed in a default becomes 0xCF, as in the CSV values.
  const std::string expected =
      "[JFilePro]\r\n"
      "Widths=80,40,60,-30,50,20\r\n"
      "Types=STRING,STRING,DATE,BOOLEAN,LIST,LIST\r\n"
      "Title=Contacts\r\n"
      "Sort=1,3,0\r\n"
      "Find=2,abc\r\n"
      "Filter=0,\r\n"
      "FirstCol=2\r\n"
      "Category=3\r\n"
      "ReadOnly=TRUE\r\n"
      "Popup5=Red,Green\r\n"
      "Popup6=\r\n"
      "Filter1=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
      "Filter2=\"Open\",\"a\",\"\",\"\",\"\",\"z\",7,1,0,-1,0,0\r\n"
      "Filter3=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
      "Filter4=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
      "Filter5=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
      "Sort1=\"By name\",1,-3,0\r\n"
      "Sort2=\"\",0,0,0\r\n"
      "Sort3=\"\",0,0,0\r\n"
      "Sort4=\"\",0,0,0\r\n"
      "Sort5=\"\",0,0,0\r\n"
      "Default1=Joe\r\n"
      "Default2=two\xCFlines\r\n";
  EXPECT_EQ(ReadFileBytes(dir_.File("out.DEF")), expected);
}

TEST_F(CsvExportTest, StdAndProWriteNoPresetOrDefaultKeys) {
  for (DataBaseMode mode : {DataBaseMode::STD, DataBaseMode::PRO}) {
    db_.SetDataBaseMode(mode);
    const std::string def = dir_.File("old.DEF");
    // The existing Sort1 and Default1 keys must survive unchanged, and the export's keys follow
    // them. Popup6 is absent because only fields 1 and 5 are exported.
    WriteFileBytes(def, "[JFilePro]\r\nSort1=\"Kept\",1,2,3\r\nDefault1=kept\r\n");
    // "old.csv" keeps its own extension, while the DEF name becomes old.DEF.
    ExportCSV(db_, {1, 5}, dir_.File("old.csv"));
    EXPECT_EQ(ReadFileBytes(def),
              "[JFilePro]\r\nSort1=\"Kept\",1,2,3\r\nDefault1=kept\r\n"
              "Widths=80,50\r\nTypes=STRING,LIST\r\nTitle=Contacts\r\nSort=1,3,0\r\nFind=2,abc\r\nFilter=0,\r\n"
              "FirstCol=2\r\nCategory=3\r\nReadOnly=FALSE\r\nPopup5=Red,Green\r\n")
        << static_cast<int>(mode);
  }
}

TEST_F(CsvExportTest, ExistingDefKeepsForeignKeysAndClearsOnlyStaleDefaults) {
  db_.SetDefault("Joe", 1);
  const std::string def = dir_.File("out.DEF");
  // The section is found whatever its letter case ([jfilepro], TITLE). The Title in [Other], the
  // comment line and the blank lines must be left as they are.
  WriteFileBytes(def,
                 "; notes\r\n"
                 "[Other]\r\n"
                 "Title=not ours\r\n"
                 "\r\n"
                 "[jfilepro]\r\n"
                 "TITLE=Old\r\n"
                 "Note=keep\r\n"
                 "Default2=stale\r\n"
                 "Default1=old\r\n"
                 "Default9=other field\r\n"
                 "\r\n"
                 "[Last]\r\n"
                 "x=1\r\n");
  ExportCSV(db_, {1, 2, 3}, dir_.File("out"));
  // Keys present are replaced in place, new keys follow the section's last entry; Default2 had a value and is
  // cleared, Default3 had none and is not added, Default9 belongs to no exported field and stays.
  EXPECT_EQ(ReadFileBytes(def),
            "; notes\r\n"
            "[Other]\r\n"
            "Title=not ours\r\n"
            "\r\n"
            "[jfilepro]\r\n"
            "TITLE=Contacts\r\n"
            "Note=keep\r\n"
            "Default2=\r\n"
            "Default1=Joe\r\n"
            "Default9=other field\r\n"
            "Widths=80,40,60\r\n"
            "Types=STRING,STRING,DATE\r\n"
            "Sort=1,3,0\r\n"
            "Find=2,abc\r\n"
            "Filter=0,\r\n"
            "FirstCol=2\r\n"
            "Category=3\r\n"
            "ReadOnly=FALSE\r\n"
            "Filter1=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
            "Filter2=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
            "Filter3=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
            "Filter4=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
            "Filter5=\"\",\"\",\"\",\"\",\"\",\"\",0,0,0,0,0,0\r\n"
            "Sort1=\"\",0,0,0\r\n"
            "Sort2=\"\",0,0,0\r\n"
            "Sort3=\"\",0,0,0\r\n"
            "Sort4=\"\",0,0,0\r\n"
            "Sort5=\"\",0,0,0\r\n"
            "\r\n"
            "[Last]\r\n"
            "x=1\r\n");
}

TEST_F(CsvExportTest, FailuresLeaveTheOtherFileAlone) {
  // The CSV file cannot be created: nothing is written and the DEF file is not touched.
  EXPECT_THROW(ExportCSV(db_, {1}, dir_.File("missing/out")), EInOutError);
  EXPECT_EQ(db_.reports, (std::vector<std::string>{"Writing %s|" + dir_.File("missing/out.CSV")}));

  // The DEF name is taken by a folder: the CSV file is written, then the export fails instead of reporting success.
  db_.reports.clear();
  // The old contents "old" must be replaced whole by the new CSV bytes.
  WriteFileBytes(dir_.File("x.CSV"), "old");
  // A folder with the DEF name makes the DEF write fail after the CSV file is complete.
  ASSERT_TRUE(EnsureFolder(dir_.File("x.DEF")));
  EXPECT_THROW(ExportCSV(db_, {1}, dir_.File("x")), EInOutError);
  EXPECT_EQ(ReadFileBytes(dir_.File("x.CSV")), "\"Name\"\r\n\"a\"b\"c\"\r\n\"Ann\"\r\n");
  // The reports are: Writing the CSV, its empty report, and Writing the DEF; no empty report
  // follows the DEF failure.
  EXPECT_EQ(db_.reports.size(), 3u);
}

TEST(CsvExportLargeTest, TimeInProportionToSize) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kRecords = 6000;
#else
  constexpr int kRecords = 65535;
#endif
  TempDir dir;
  TJFILE db;
  db.CreateNew(dir.File("big.pdb"));
  db.SetFieldCount(kMaxFields);
  std::vector<int32_t> selection;
  for (int i = 1; i <= kMaxFields; ++i) {
    db.SetFieldName("F" + std::to_string(i), i);
    // Every tenth field is a DATE, so one value in ten goes through the date rewriting.
    db.SetFieldType(i % 10 == 0 ? field_type::kDate : field_type::kString, i);
    selection.push_back(i);
  }
  db.SetRecordCount(kRecords);
  for (int r = 1; r <= kRecords; ++r) {
    for (int i = 1; i <= kMaxFields; ++i) db.SetFieldValue(i % 10 == 0 ? "3/7/02" : "value", i, r);
  }
  const auto start = std::chrono::steady_clock::now();
  ExportCSV(db, selection, dir.File("big"));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0);
  const std::string csv = ReadFileBytes(dir.File("big.CSV"));
  const std::string record_line = [] {
    std::string line;
    for (int i = 1; i <= kMaxFields; ++i) {
      line += std::string(i % 10 == 0 ? "\"07 Mar 2002\"" : "\"value\"") + (i < kMaxFields ? "," : "\r\n");
    }
    return line;
  }();
  // The header length comes from the first CR LF. The size check then holds only if there are
  // exactly kRecords record lines, each equal to record_line.
  const size_t header_size = csv.find("\r\n") + 2;
  EXPECT_EQ(csv.size(), header_size + record_line.size() * kRecords);
  EXPECT_EQ(csv.substr(csv.size() - record_line.size()), record_line);
}

}  // namespace
}  // namespace jf
