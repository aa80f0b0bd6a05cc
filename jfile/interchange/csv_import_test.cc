#include "jfile/interchange/csv_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "common/dates.h"
#include "base/errors.h"
#include "jfile/interchange/csv_export.h"
#include "jfile/interchange/interchange_test_support.h"
#include "jfile/model/field_types.h"
#include "jfile/model/model_test_support.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using interchange_test::DateFormatScope;
using interchange_test::Outcome;
using interchange_test::RecordingJFILE;
using testing::TempDir;
using testing::WriteFileBytes;

// The values of record r, fields 1..field count.
std::vector<std::string> Record(const TJFILE& db, int r) {
  std::vector<std::string> values;
  for (int i = 1; i <= db.GetFieldCount(); ++i) values.push_back(db.GetFieldValue(i, r));
  return values;
}

std::vector<std::string> Popups(const TJFILE& db, int i) {
  std::vector<std::string> values;
  for (int j = 1; j <= db.PopupCount(i); ++j) values.push_back(db.GetPopupValue(j, i));
  return values;
}

class CsvImportTest : public ::testing::Test {
 protected:
  void SetUp() override { db_.CreateNew(dir_.File("db.pdb")); }
  // Writes data.csv (and data.DEF when def is given) and imports data.csv into db_.
  std::string Import(const std::string& csv, const std::string& def = "",
                     TextDialect dialect = TextDialect::kWindows1252) {
    WriteFileBytes(dir_.File("data.csv"), csv);
    if (!def.empty()) WriteFileBytes(dir_.File("data.DEF"), "[JFilePro]\r\n" + def);
    return Outcome([&] { ImportCSV(db_, dir_.File("data.csv"), dialect); });
  }

  TempDir dir_;
  RecordingJFILE db_;
};

TEST_F(CsvImportTest, EveryFailure) {
  struct Case {
    std::string csv;
    std::string outcome;
  };
  const Case cases[] = {
      {"\"A\",B\r\n", "EFormatError: ImportCSV: Invalid field name line: \"\"A\",B\""},
      {"\"A\",\"B\r\n", "EFormatError: ImportCSV: Improperly formatted field name line: \"\"A\",\"B\""},
      {"\"A\" ,\"B\"\r\n", "EFormatError: ImportCSV: Invalid format of field name line: \"\"A\" ,\"B\"\""},
      {"\"A\",\"\"\r\n", "EFormatError: ImportCSV: Empty field name in field name line: \"\"A\",\"\"\""},
      {"\"A\",\"B\"\r\n\"1\",\"2\"\r\n\"1\"\r\n", "EFormatError: ImportCSV: Invalid number of fields in record #2"},
      {"\"A\",\"B\"\r\n\"1\",\"2\"\r\n\r\n\"1\",\"2\"\r\n",
       "EFormatError: ImportCSV: Invalid number of fields in record #2"},
      // A comma and a blank between values: the blank is no double quote.
      {"\"A\",\"B\"\r\n\"1\", \"2\"\r\n", "EFormatError: ImportCSV: Invalid field specification in record #1"},
      {"\"A\",\"B\"\r\n\"1\",\"2\r\n", "EFormatError: ImportCSV: Invalid field termination in record #1"},
      // A value ends at its first closing quote: the rest fails the next field's check...
      {"\"A\",\"B\"\r\n\"1\"x\",\"2\"\r\n", "EFormatError: ImportCSV: Invalid field specification in record #1"},
      // ...or is ignored after the last field.
      {"\"A\",\"B\"\r\n\"1\",\"2\"x\"\r\n", "ok"},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Import(c.csv), c.outcome) << c.csv;
  }
}

TEST_F(CsvImportTest, FieldsRecordsAndPopupsFromBytes) {
  // CR LF and LF line ends, a CR inside a value (dropped), the line-feed substitute, a trailing comma after the
  // last name, a name cut to 20 characters, surplus values, a value with a comma, and Ctrl-Z ending the file.
  const std::string csv =
      "\"Name\",\"Colour\",\"A name of twenty-five chars\",\r\n"
      "\"Ann\",\"Red\",\"a\xCF" "b\",\"surplus\"\r\n"
      "\"Bob\",\"\",\"x,y\"\n"
      "\"C\rd\",\"Blue\",\"\"\r\n"
      "\"Eve\",\"Red\",\"\"\r\n"
      "\"Fay\",\"Green\",\"\"\r\n"
      "\x1A\"Not\",\"read\",\"\"\r\n";
  ASSERT_EQ(Import(csv, "Types=STRING,LIST,STRING\r\nWidths=80,60,40\r\n"), "ok");
  ASSERT_EQ(db_.GetFieldCount(), 3);
  EXPECT_EQ(db_.GetFieldName(1), "Name");
  EXPECT_EQ(db_.GetFieldName(3), "A name of twenty-fiv");
  EXPECT_EQ(db_.GetFieldType(2), field_type::kList);
  EXPECT_EQ(db_.GetFieldWidth(1), 80);
  ASSERT_EQ(db_.RecordCount(), 5);
  EXPECT_EQ(Record(db_, 1), (std::vector<std::string>{"Ann", "Red", "a\nb"}));
  EXPECT_EQ(Record(db_, 2), (std::vector<std::string>{"Bob", "", "x,y"}));
  EXPECT_EQ(Record(db_, 3), (std::vector<std::string>{"Cd", "Blue", ""}));
  EXPECT_EQ(Record(db_, 5), (std::vector<std::string>{"Fay", "Green", ""}));
  EXPECT_EQ(Popups(db_, 2), (std::vector<std::string>{"Red", "Blue", "Green"}));
  EXPECT_EQ(db_.reports, (std::vector<std::string>{"Reading %s|" + dir_.File("data.csv"), "",
                                                   "Reading %s|" + dir_.File("data.DEF")}));
}

// UTF-8: quoted and unquoted names and values, quotes written twice, line feeds and carriage returns kept inside
// quotes, 0xCF a letter, the DEF file converted too; a byte-order mark is skipped when there is one.
TEST_F(CsvImportTest, Utf8FieldsAndRecords) {
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SetUp();
    const std::string csv = mark +
                            "Name,\"Col\"\"our\",Memo\r\n"
                            "Ann,\"R\xC3\xB6" "d\",\"a\nb\r\nc, \"\"d\"\"\"\r\n"
                            "\xC3\x8F\xE2\x82\xAC\xC2\x81,,\n"
                            ",Blue,\"\"\n";
    ASSERT_EQ(Import(csv, "Types=STRING,LIST,STRING\r\nTitle=Caf\xC3\xA9\r\n", TextDialect::kUtf8), "ok");
    ASSERT_EQ(db_.GetFieldCount(), 3);
    EXPECT_EQ(db_.GetFieldName(2), "Col\"our");
    EXPECT_EQ(db_.Header().name, "Caf\xE9");
    ASSERT_EQ(db_.RecordCount(), 3);
    EXPECT_EQ(Record(db_, 1), (std::vector<std::string>{"Ann", "R\xF6" "d", "a\nb\r\nc, \"d\""}));
    EXPECT_EQ(Record(db_, 2), (std::vector<std::string>{"\xCF\x80\x81", "", ""}));
    EXPECT_EQ(Record(db_, 3), (std::vector<std::string>{"", "Blue", ""}));
    EXPECT_EQ(Popups(db_, 2), (std::vector<std::string>{"R\xF6" "d", "Blue"}));
  }
}

// UTF-8 the database cannot take is refused before anything is set, with the line and field where it stands.
TEST_F(CsvImportTest, Utf8Failures) {
  struct Case {
    std::string csv;
    std::string outcome;
  };
  const Case cases[] = {
      {"A,B\r\n1,\"x\ny\",\xC5\x82\r\n",
       "EFormatError: ImportCSV: line 3, field 3: the character \"\xC5\x82\" (U+0142) has no place in Windows-1252"},
      {"A,B\r\n1,\xF0\x9F\x98\x80\r\n",
       "EFormatError: ImportCSV: line 2, field 2: the character \"\xF0\x9F\x98\x80\" (U+1F600) has no place in "
       "Windows-1252"},
      {"A,B\r\n\xC2\x80\r\n", "EFormatError: ImportCSV: line 2, field 1: the character (U+0080) has no place in "
                                "Windows-1252"},
      {"A,B\r\n1,\xC3\x28\r\n", "EFormatError: ImportCSV: line 2, field 2: the bytes 0xC3 0x28 are not UTF-8"},
      {"A,\xFF\r\n", "EFormatError: ImportCSV: line 1, field 2: the byte 0xFF is not UTF-8"},
      {"A,B\r\n1,\"2\r\n3\r\n",
       "EFormatError: ImportCSV: line 2, field 2: the double quote that opens the value is not closed before the "
       "end of the file"},
      {"A,B\r\n\"1\"x,2\r\n",
       "EFormatError: ImportCSV: line 2, field 1: text follows the closing double quote (a double quote inside a "
       "quoted value is written twice)"},
      {"A,B\r\n1,2,3\r\n", "EFormatError: ImportCSV: More values than fields in record #1"},
      {"A,B\r\n1\r\n", "EFormatError: ImportCSV: Invalid number of fields in record #1"},
      {"A,,B\r\n", "EFormatError: ImportCSV: Empty field name in field name line: \"A,,B\""},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Import(c.csv, "", TextDialect::kUtf8), c.outcome) << c.csv;
  }
  SetUp();
  EXPECT_EQ(Import("A\r\nx\r\n", "Title=\xC5\x82\r\n", TextDialect::kUtf8),
            "EFormatError: ImportDEF: " + dir_.File("data.DEF") +
                ", line 2: the character \"\xC5\x82\" (U+0142) has no place in Windows-1252");
}

// Every byte a value can hold comes back through the UTF-8 export and import.
TEST_F(CsvImportTest, Utf8RoundTripOfEveryByte) {
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  RecordingJFILE source;
  source.CreateNew(dir_.File("source.pdb"));
  source.SetFieldCount(2);
  source.SetFieldName("A\",\xCF", 1);
  source.SetFieldName("B", 2);
  source.SetRecordCount(2);
  source.SetFieldValue(every, 1, 1);
  source.SetFieldValue("\"", 2, 1);
  source.SetFieldValue("", 1, 2);
  source.SetFieldValue("\",\"\n", 2, 2);
  ExportCSV(source, {1, 2}, dir_.File("data"), TextDialect::kUtf8);
  ASSERT_EQ(Outcome([&] { ImportCSV(db_, dir_.File("data.CSV"), TextDialect::kUtf8); }), "ok");
  EXPECT_EQ(db_.GetFieldName(1), "A\",\xCF");
  ASSERT_EQ(db_.RecordCount(), 2);
  EXPECT_EQ(testing::ToHex(db_.GetFieldValue(1, 1)), testing::ToHex(every));
  EXPECT_EQ(Record(db_, 2), (std::vector<std::string>{"", "\",\"\n"}));
}

TEST_F(CsvImportTest, EmptyFilesAndNameLinesOnly) {
  ASSERT_EQ(Import(""), "ok");
  EXPECT_EQ(db_.GetFieldCount(), 0);
  EXPECT_EQ(db_.RecordCount(), 0);
  SetUp();
  ASSERT_EQ(Import("\"A\",\"B\"\r\n"), "ok");
  EXPECT_EQ(db_.GetFieldCount(), 2);
  EXPECT_EQ(db_.RecordCount(), 0);
  // Without names, every line is a record without values.
  SetUp();
  ASSERT_EQ(Import("\r\n\"x\"\r\n\r\n"), "ok");
  EXPECT_EQ(db_.GetFieldCount(), 0);
  EXPECT_EQ(db_.RecordCount(), 2);
}

TEST_F(CsvImportTest, FieldCountsOfTheDatabaseAndTheFile) {
  db_.SetFieldCount(3);
  ASSERT_EQ(Import("\"A\",\"B\"\r\n\"1\",\"2\"\r\n"), "ok");
  EXPECT_EQ(db_.GetFieldCount(), 2);
  EXPECT_EQ(Import("\"A\",\"B\",\"C\"\r\n"), "EFormatError: ImportCSV: Incompatible number of fields!");
  std::string names;
  for (int i = 1; i <= 51; ++i) names += (i > 1 ? ",\"F" : "\"F") + std::to_string(i) + "\"";
  SetUp();
  EXPECT_EQ(Import(names + "\r\n"), "EFormatError: ImportCSV: Too many fields in field name line: 51 (at most 50)!");
  SetUp();
  db_.SetDataBaseMode(DataBaseMode::STD);
  EXPECT_EQ(Import("\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\",\"12\",\"13\",\"14\",\"15\","
                   "\"16\",\"17\",\"18\",\"19\",\"20\",\"21\"\r\n"),
            "EFormatError: ImportCSV: Too many fields in field name line: 21 (at most 20)!");
}

TEST_F(CsvImportTest, ErrorsOfTheFilesAndOfTheDefPassThrough) {
  EXPECT_EQ(Outcome([&] { ImportCSV(db_, dir_.File("missing")); }),
            "EFOpenError: Cannot open file " + dir_.File("missing.CSV"));
  EXPECT_EQ(Import("\"A\"\r\n", "Types=STRING,DATE\r\n"), "EFormatError: ImportDEF: Types: Too many fields in .DEF file!");
}

TEST_F(CsvImportTest, TooManyRecords) {
  std::string csv = "\"A\"\r\n";
  for (int r = 1; r <= 65535; ++r) csv += "\"\"\r\n";
  ASSERT_EQ(Import(csv), "ok");
  EXPECT_EQ(db_.RecordCount(), 65535);
  EXPECT_EQ(Import(csv + "\"\"\r\n"), "ERangeError: ImportCSV: Too many records!");
  // The records the database holds count against the lines read.
  SetUp();
  db_.SetRecordCount(10);
  csv.resize(csv.size() - 10 * 4);
  EXPECT_EQ(Import(csv), "ok");
  db_.SetRecordCount(11);
  EXPECT_EQ(Import(csv), "ERangeError: ImportCSV: Too many records!");
}

// The DEF file is the one beside the CSV file, also when the database's own file lies elsewhere.
TEST_F(CsvImportTest, DefFileBesideTheCsvFile) {
  TempDir other;
  WriteFileBytes(other.File("data.DEF"), "[JFilePro]\r\nTitle=Wrong\r\n");
  WriteFileBytes(dir_.File("data.DEF"), "[JFilePro]\r\nTitle=Right\r\n");
  WriteFileBytes(dir_.File("data.csv"), "\"A\"\r\n");
  TJFILE db;
  db.CreateNew(other.File("db.pdb"));
  ASSERT_EQ(Outcome([&] { ImportCSV(db, dir_.File("data")); }), "ok");
  EXPECT_EQ(db.Header().name, "Right");
}

// Importing into a database read from a file: its popup lists gain the new values without renaming the records,
// and keep the values they had.
TEST_F(CsvImportTest, IntoADatabaseReadFromAFile) {
  db_.SetFieldCount(2);
  db_.SetFieldName("Name", 1);
  db_.SetFieldName("Colour", 2);
  db_.SetFieldType(field_type::kList, 2);
  db_.SetPopupValue("Red", 1, 2);
  db_.SetPopupValue("Green", 2, 2);
  db_.SetPopupValue("Blue", 3, 2);
  db_.SetRecordCount(3);
  db_.SetFieldValue("old", 1, 3);
  auto loaded = model_test::Reload(db_);
  ASSERT_EQ(Outcome([&] {
              WriteFileBytes(dir_.File("data.csv"), "\"Name\",\"Colour\"\r\n\"a\",\"Green\"\r\n\"b\",\"Red\"\r\n");
              ImportCSV(*loaded, dir_.File("data.csv"));
            }),
            "ok");
  ASSERT_EQ(loaded->RecordCount(), 2);
  EXPECT_EQ(Record(*loaded, 1), (std::vector<std::string>{"a", "Green"}));
  EXPECT_EQ(Record(*loaded, 2), (std::vector<std::string>{"b", "Red"}));
  EXPECT_EQ(Popups(*loaded, 2), (std::vector<std::string>{"Green", "Red", "Blue"}));
}

// A failing line leaves the records before it set, and the popup lists as they were.
TEST_F(CsvImportTest, AnErrorKeepsTheRecordsBeforeIt) {
  ASSERT_EQ(Import("\"A\"\r\n\"x\"\r\n\"y\"\r\nz\r\n", "Types=LIST\r\n"),
            "EFormatError: ImportCSV: Invalid field specification in record #3");
  EXPECT_EQ(db_.RecordCount(), 3);
  EXPECT_EQ(db_.GetFieldValue(1, 2), "y");
  EXPECT_EQ(db_.PopupCount(1), 0);
}

// A popup list takes at most 100 distinct values of at most 255 characters; the database keeps 50 of them.
TEST_F(CsvImportTest, PopupCollectionLimits) {
  std::string csv = "\"L\"\r\n";
  const std::string long_value(300, 'v');
  csv += "\"" + long_value + "\"\r\n\"" + long_value.substr(0, 255) + "\"\r\n";
  for (int k = 1; k <= 120; ++k) csv += "\"" + std::to_string(k) + "\"\r\n";
  ASSERT_EQ(Import(csv, "Types=LIST\r\n"), "ok");
  EXPECT_EQ(db_.GetFieldValue(1, 1), long_value);
  const std::vector<std::string> popups = Popups(db_, 1);
  ASSERT_EQ(popups.size(), 50u);
  EXPECT_EQ(popups[0], long_value.substr(0, 255));
  EXPECT_EQ(popups[1], "1");
}

// 65,535 lines of 50 fields import in time in proportion to their size.
TEST_F(CsvImportTest, LargestFileInLinearTime) {
  const auto seconds = [&](int lines) {
    std::string csv;
    for (int i = 1; i <= 50; ++i) csv += (i > 1 ? ",\"F" : "\"F") + std::to_string(i) + "\"";
    csv += "\r\n";
    for (int r = 1; r < lines; ++r) {
      for (int i = 1; i <= 50; ++i) csv += (i > 1 ? ",\"" : "\"") + std::to_string((r * i) % 7) + "\"";
      csv += "\r\n";
    }
    SetUp();
    std::string types;
    for (int i = 1; i <= 50; ++i) types += i > 1 ? ",LIST" : "LIST";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Import(csv, "Types=" + types + "\r\n"), "ok");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double small = seconds(4096);
  const double large = seconds(65535);
  EXPECT_EQ(db_.RecordCount(), 65534);
  EXPECT_EQ(db_.GetFieldValue(50, 65534), std::to_string((65534 * 50) % 7));
  EXPECT_EQ(db_.PopupCount(50), 7);
  // Sixteen times the lines; a quadratic import would take 256 times as long.
  EXPECT_LT(large, 16 * 4 * small + 1.0) << small << " s for 4096 lines, " << large << " s for 65535";
}

// ---- Round trip: ExportCSV, then ImportCSV into a new database of the same layout ----

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  int Between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  // Text without double quotes, carriage returns, line-feed substitutes, Ctrl-Z or NUL: a value holding one of
  // them does not read back (it ends at the quote; the others are dropped or become line feeds).
  std::string Text(int min, int max, bool rich) {
    static const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_!?()&+=/;:#";
    static const std::string more = plain + ",,\n\xE9\xFC\xC4\xDF'";
    const std::string& alphabet = rich ? more : plain;
    std::string s;
    const int n = Between(min, max);
    for (int i = 0; i < n; ++i) s += alphabet[static_cast<size_t>(Between(0, static_cast<int>(alphabet.size()) - 1))];
    return s;
  }
  // A text without blanks at its ends: a DEF value loses them.
  std::string Word(int min, int max) {
    std::string s = Text(min, max, false);
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
  }

 private:
  std::mt19937 rng_;
};

const std::vector<uint16_t> kTypes = {
    field_type::kUnset,    field_type::kString,   field_type::kString,  field_type::kBoolean, field_type::kDate,
    field_type::kInteger,  field_type::kFloat,    field_type::kTime,    field_type::kList,    field_type::kList,
    field_type::kAutoDate, field_type::kAutoInc,  field_type::kRelList, field_type::kCalcV2,  field_type::kModTime,
    field_type::kMultList, 3,
};

std::unique_ptr<TJFILE> Generate(Generator& g, DataBaseMode mode) {
  auto db = std::make_unique<TJFILE>();
  db->SetDataBaseMode(mode);
  const int n = g.Between(1, MaxFieldCount(mode));
  db->SetFieldCount(n);
  db->Header().name = g.Word(1, 31);
  std::vector<std::vector<std::string>> pools(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    db->SetFieldName(g.Text(1, 20, false), i);
    const uint16_t type = kTypes[static_cast<size_t>(g.Between(0, static_cast<int>(kTypes.size()) - 1))];
    db->SetFieldType(type, i);
    db->SetFieldWidth(g.Between(-500, 500), i);
    if (type == field_type::kList) {
      for (int k = g.Between(0, 6); k > 0; --k) pools[static_cast<size_t>(i - 1)].push_back(g.Text(1, 12, true));
      // The stored list need not be the values' order: the import rebuilds it from the records.
      for (size_t j = 0; j < pools[static_cast<size_t>(i - 1)].size(); ++j) {
        db->SetPopupValue(pools[static_cast<size_t>(i - 1)][j], static_cast<int>(j) + 1, i);
      }
      std::reverse(pools[static_cast<size_t>(i - 1)].begin(), pools[static_cast<size_t>(i - 1)].end());
    }
    if (g.Chance(30)) db->SetDefault(g.Text(1, 10, false), i);
  }
  const int records = g.Between(0, 25);
  db->SetRecordCount(static_cast<uint16_t>(records));
  for (int r = 1; r <= records; ++r) {
    for (int i = 1; i <= n; ++i) {
      const std::vector<std::string>& pool = pools[static_cast<size_t>(i - 1)];
      std::string value;
      switch (db->GetFieldType(i)) {
        case field_type::kBoolean:
          value = g.Chance(50) ? "1" : g.Chance(50) ? "0" : "";
          break;
        case field_type::kDate:
          value = g.Chance(70) ? std::to_string(g.Between(1, 12)) + "/" + std::to_string(g.Between(1, 28)) + "/" +
                                     std::to_string(g.Between(1950, 2030))
                               : g.Text(0, 12, false);
          break;
        case field_type::kList:
          value = pool.empty() || g.Chance(20) ? "" : pool[static_cast<size_t>(g.Between(0, int(pool.size()) - 1))];
          break;
        default:
          value = g.Chance(3) ? g.Text(200, 1500, true) : g.Text(0, 30, true);
      }
      db->SetFieldValue(value, i, r);
    }
  }
  for (int k = 1; k <= 3; ++k) db->SetSortField(g.Between(0, n), k);
  db->SetFindField(g.Between(0, n));
  db->SetFindString(g.Word(0, 15));
  db->SetFilterField(g.Between(0, n));
  db->SetFilterString(g.Word(0, 15));
  db->SetFirstColumn(g.Between(1, n));
  db->SetCategory(g.Between(0, 15));
  db->SetReadOnly(g.Chance(50));
  for (int k = 1; k <= kPresetCount; ++k) {
    if (g.Chance(50)) continue;
    db->SetSortPresetName(g.Text(1, 20, false), k);
    for (int j = 1; j <= 3; ++j) db->SetSortPresetField(g.Between(-3, n), j, k);
    FilterPreset filter;
    filter.name = g.Word(1, 10);
    db->SetFilterPreset(filter, k);
  }
  // Saved and read back, as a database on disk is.
  return model_test::Reload(*db);
}

// The database the import must give, with every change the round trip makes on purpose.
void ExpectRoundTrip(const TJFILE& original, const TJFILE& copy, const std::string& label) {
  SCOPED_TRACE(label);
  const int n = original.GetFieldCount();
  ASSERT_EQ(copy.GetFieldCount(), n);
  EXPECT_EQ(copy.Header().name, original.Header().name);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(copy.GetFieldName(i), original.GetFieldName(i)) << i;
    // A field without a type is exported as STRING.
    const uint16_t type = original.GetFieldType(i) == field_type::kUnset ? field_type::kString
                                                                           : original.GetFieldType(i);
    EXPECT_EQ(copy.GetFieldType(i), type) << i;
    EXPECT_EQ(copy.GetFieldWidth(i), original.GetFieldWidth(i)) << i;
  }
  ASSERT_EQ(copy.RecordCount(), original.RecordCount());
  for (int i = 1; i <= n; ++i) {
    // The popup list of a LIST field is rebuilt from its records: distinct non-empty values in order of first
    // appearance (values the records do not use are not carried).
    std::vector<std::string> popups;
    for (int r = 1; r <= original.RecordCount(); ++r) {
      const std::string value = original.GetFieldValue(i, r);
      // DATE values come back in the export's date form.
      const std::string expected = original.GetFieldType(i) == field_type::kDate ? ExportDateText(value) : value;
      EXPECT_EQ(copy.GetFieldValue(i, r), expected) << "field " << i << " record " << r;
      if (!value.empty() && std::find(popups.begin(), popups.end(), value) == popups.end()) popups.push_back(value);
    }
    if (original.GetFieldType(i) == field_type::kList) {
      EXPECT_EQ(Popups(copy, i), popups) << i;
    }
  }
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(copy.GetSortField(k), original.GetSortField(k));
  EXPECT_EQ(copy.GetFindField(), original.GetFindField());
  EXPECT_EQ(copy.GetFindString(), original.GetFindString());
  EXPECT_EQ(copy.GetFilterField(), original.GetFilterField());
  EXPECT_EQ(copy.GetFilterString(), original.GetFilterString());
  EXPECT_EQ(copy.GetFirstColumn(), original.GetFirstColumn());
  EXPECT_EQ(copy.GetCategory(), original.GetCategory());
  EXPECT_EQ(copy.GetReadOnly(), original.GetReadOnly());
  for (int k = 1; k <= kPresetCount; ++k) {
    EXPECT_EQ(copy.GetSortPresetName(k), original.GetSortPresetName(k));
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(copy.GetSortPresetField(j, k), original.GetSortPresetField(j, k));
    // Filter presets and defaults are not read by the import.
    EXPECT_EQ(copy.GetFilterPreset(k), FilterPreset()) << k;
  }
  for (int i = 1; i <= n; ++i) EXPECT_EQ(copy.GetDefault(i), "");
}

TEST(CsvImportRoundTrip, GeneratedDatabasesOfEveryLayout) {
  DateFormatScope dates("MM/dd/yyyy");
  Generator g(20261212);
  TempDir dir;
  const DataBaseMode modes[] = {DataBaseMode::STD, DataBaseMode::PRO, DataBaseMode::JF5, DataBaseMode::JF6};
  for (int round = 0; round < 5; ++round) {
    for (DataBaseMode mode : modes) {
      const std::string label = "round " + std::to_string(round) + " mode " + std::to_string(int(mode));
      auto original = Generate(g, mode);
      std::vector<int32_t> selection;
      for (int i = 1; i <= original->GetFieldCount(); ++i) selection.push_back(i);
      ExportCSV(*original, selection, dir.File("export"));
      TJFILE copy;
      copy.CreateNew(dir.File("copy.pdb"));
      copy.SetDataBaseMode(mode);
      ImportCSV(copy, dir.File("export"));
      ExpectRoundTrip(*original, copy, label);
      // And as the file the copy saves (checked with Palm::PDB) reads back.
      ExpectRoundTrip(*original, *model_test::Reload(copy), label + " saved");
    }
  }
}

}  // namespace
}  // namespace jf
