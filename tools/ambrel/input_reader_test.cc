/*
 * Tests ambrel's input reader: CSV reading under its lenient rules and filter options, the notes
 * it gives, its line and range limits, reading in two halves matching reading whole, type
 * inference, and how a DEF file is applied on top. Helpers build CSV text, read it after
 * ResetForFile as a run does for each file, collect notes in the order they arise, and turn kept
 * lines into vectors of strings to compare. Table-driven tests run each case under SCOPED_TRACE so
 * a failure names its case. DEF tests read a fixed four-field CSV, infer types while skipping
 * those the DEF gives, and then apply the DEF.
 */
#include "tools/ambrel/input_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "jfile/model/field_types.h"

namespace jf {
namespace {

// Both names go in as file_name. The range-error tests look for them in the message, so they must
// differ to show which file an error names.
constexpr char kFile[] = "/data/in.csv";
constexpr char kDefFile[] = "/data/in.DEF";

// Filled by ReadCsv: the tables after the read and every note, in the order given.
struct ReadResult {
  AmbrelTables tables;
  std::vector<std::string> notes;
};

// A note sink that keeps the notes in order.
NoteSink CollectInto(std::vector<std::string>& notes) {
  // The sink holds the vector by reference, so the vector must outlive every read that uses the
  // sink. Each caller here keeps it alive for the whole test.
  return [&notes](const std::string& note) { notes.push_back(note); };
}

// Resets the tables before reading, as a run does for each file. The bool ReadCsvText returns is
// dropped, so a file that is not CSV shows up here only as one kept line with F of 0.
ReadResult ReadCsv(const std::string& csv, const ReaderOptions& options = {}) {
  ReadResult r;
  r.tables.ResetForFile();
  ReadCsvText(csv, kFile, options, r.tables, CollectInto(r.notes));
  return r;
}

// All values of a kept line, fields 1..F.
std::vector<std::string> LineValues(const AmbrelTables& t, int line) {
  std::vector<std::string> values;
  // Goes through fields 1..F rather than ValueCount, so a short line's missing values come out as
  // empty strings; expected lines list every field for this reason.
  for (int i = 1; i <= t.field_count; ++i) values.emplace_back(t.lines.Value(line, i));
  return values;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A line of n quoted values prefix1, prefix2, ...
std::string NumberedLine(const std::string& prefix, int n) {
  std::string line;
  // For example NumberedLine("F", 3) gives "F1","F2","F3" and then CR LF, which is a field-name
  // line of three fields.
  for (int i = 1; i <= n; ++i) line += (i > 1 ? "," : "") + Quoted(prefix + std::to_string(i));
  return line + "\r\n";
}

using Lines = std::vector<std::vector<std::string>>;

// two_cores_from for a read on one core, and for one in two halves whatever its length.
constexpr size_t kOneCore = SIZE_MAX;
// With 0 every file reaches the threshold, so even the tiny cases take the two-halves path. With
// SIZE_MAX no file reaches it.
constexpr size_t kTwoCores = 0;

struct CsvCase {
  const char* name;
  std::string csv;
  ReaderOptions options;
  Lines expected;  // every kept line, fields 1..F
  std::vector<std::string> notes;
};

TEST(AmbrelCsvReader, ReadsLinesAsTheLenientRulesSay) {
  ReaderOptions filter_ab;
  filter_ab.filter = "AB";
  // A copy of filter_ab, so the only difference is that the matched prefix is also removed.
  ReaderOptions strip_ab = filter_ab;
  strip_ab.strip_filter = true;
  ReaderOptions filter_dash;
  // Keeps data lines whose first value starts with A, without stripping; used on a file of a
  // single field.
  filter_dash.filter = "A";

  // Worked cases. With two fields, the line x,one,two gives field 2 everything from its opening
  // quote to the last quote of the line, so one","two. With filter "A," and stripping, the first
  // value A is shorter than the filter, and the match does not run on into the closing quote and
  // comma, so that line is dropped. An unclosed first value under a filter has nothing to match
  // and is dropped; without a filter the same line is kept as empty values.
  const std::vector<CsvCase> cases = {
      {"plain lines with CR LF ends", "\"Name\",\"Phone\"\r\n\"Ann\",\"123\"\r\n\"Bob\",\"456\"\r\n", {},
       {{"Name", "Phone"}, {"Ann", "123"}, {"Bob", "456"}}, {}},
      {"a quoted word inside a value stays whole", "\"A\",\"B\",\"C\"\n\"x\",\"say \"hi\"\",\"z\"\n", {},
       {{"A", "B", "C"}, {"x", "say \"hi\"", "z"}}, {}},
      {"the last field takes the rest of its line, quote-comma included",
       "\"A\",\"B\"\r\n\"x\",\"one\",\"two\"\r\n", {}, {{"A", "B"}, {"x", "one\",\"two"}}, {}},
      {"a quote at the end of a middle value", "\"A\",\"B\",\"C\"\n\"x\"\"\",\"\"y\",\"z\"\n", {},
       {{"A", "B", "C"}, {"x\"\"", "\"y", "z"}}, {}},
      {"missing values of a short line stay empty", "\"A\",\"B\",\"C\"\n\"x\"\n\"\",\"\",\"\"\n", {},
       {{"A", "B", "C"}, {"x", "", ""}, {"", "", ""}}, {}},
      {"unquoted values run to the next comma, as a spreadsheet writes empty cells; the last takes the rest",
       "\"A\",\"B\",\"C\"\nx,y,z\n\"1\",2,\"3\"\n,,\n\"1\",,\"3\"\n\"a\",b\"c,d,e\n", {},
       {{"A", "B", "C"}, {"x", "y", "z"}, {"1", "2", "3"}, {"", "", ""}, {"1", "", "3"}, {"a", "b\"c", "d,e"}}, {}},
      {"after a quoted first name, field names may stand without quotes", "\"A\",,C\n\"1\",\"2\",\"3\"\n", {},
       {{"A", "", "C"}, {"1", "2", "3"}}, {}},
      {"carriage returns vanish, the substitute byte becomes a line feed, Ctrl-Z ends the file",
       "\"A\",\"B\"\r\n\"a\rb\",\"c\xCF" "d\"\r\n\x1A\"never\",\"read\"\r\n", {}, {{"A", "B"}, {"ab", "c\nd"}}, {}},
      {"a last line without a line end counts", "\"A\"\n\"x\"", {}, {{"A"}, {"x"}}, {}},
      {"the filter keeps exact prefixes; letter case counts; the field-name line is never filtered",
       "\"ABName\",\"B\"\n\"ab1\",\"x\"\n\"AB2\",\"y\"\n\"A\",\"z\"\n\n", filter_ab, {{"ABName", "B"}, {"AB2", "y"}}, {}},
      {"with '-' the filter text is removed from kept first values",
       "\"Name\",\"B\"\n\"AB2\",\"y\"\n\"AB\",\"z\"\n\"ab3\",\"w\"\n", strip_ab, {{"Name", "B"}, {"2", "y"}, {"", "z"}}, {}},
      {"a filter longer than the value does not reach across the closing quote", "\"N\",\"B\"\n\"A\",\"x\"\n",
       ReaderOptions{16000, "A,", true}, {{"N", "B"}}, {}},
      {"the filter on a file of one field", "\"N\"\n\"Apple\"\n\"Pear\"\n", filter_dash,
       {{"N"}, {"Apple"}}, {}},
      {"under a filter, a first value without its closing quote has nothing to match",
       "\"N\",\"B\"\n\"AB,\"x\n\"AB\n\"\nx\n\"AB1\",\"y\"\n", filter_ab, {{"N", "B"}, {"AB1", "y"}}, {}},
      {"cleaned values of kept lines stay apart from those of lines the filter drops",
       "\"N\",\"B\"\n\"AB\xCF" "1\",\"x\xCF" "y\"\n\"a\xCF\",\"\xCF\xCF\"\n\"AB\rz\",\"q\xCF\"\r\n", filter_ab,
       {{"N", "B"}, {"AB\n1", "x\ny"}, {"ABz", "q\n"}}, {}},
      {"without a filter such lines are kept with what they hold", "\"N\",\"B\"\n\"AB,\"x\n\"AB1\",\"y\"\n", {},
       {{"N", "B"}, {"", ""}, {"AB1", "y"}}, {}},
  };
  for (const CsvCase& c : cases) {
    // Read on one core, and in two halves on both cores.
    for (const size_t two_cores_from : {kOneCore, kTwoCores}) {
      // The label gains ", in two halves" so a failure shows which reading path gave it.
      SCOPED_TRACE(std::string(c.name) + (two_cores_from == kTwoCores ? ", in two halves" : ""));
      ReaderOptions options = c.options;
      options.two_cores_from = two_cores_from;
      ReadResult r = ReadCsv(c.csv, options);
      // ASSERT returns from the whole test on a count mismatch, so no line-by-line comparison runs
      // against a line list of the wrong length.
      ASSERT_EQ(r.tables.lines.Count(), static_cast<int>(c.expected.size()));
      for (size_t line = 0; line < c.expected.size(); ++line) {
        EXPECT_EQ(LineValues(r.tables, static_cast<int>(line + 1)), c.expected[line]) << "line " << line + 1;
      }
      // Every case in this table expects no notes, so a note here means a value was wrongly found
      // oversized or a line had surplus fields.
      EXPECT_EQ(r.notes, c.notes);
    }
  }
}

// What a read gives: every kept line's values and the views a database may borrow, the notes and the error.
struct ReadOutcome {
  Lines lines;
  // Built from ViewSlots with count F. A line whose value count differs from F, or that holds a
  // NUL byte, gives an empty view list, while lines always holds what the line has.
  Lines views;
  int field_count = 0;
  std::vector<std::string> notes;
  // The message of an ERangeError. Other exceptions pass on and fail the test.
  std::string error;
};

// Catches only ERangeError. On that error, lines and views stay empty but the notes already
// collected remain, because the sink receives each note as it arises.
ReadOutcome ReadOutcomeOf(const std::string& csv, ReaderOptions options) {
  ReadOutcome outcome;
  AmbrelTables tables;
  tables.ResetForFile();
  try {
    ReadCsvText(csv, kFile, options, tables, CollectInto(outcome.notes));
  } catch (const ERangeError& e) {
    outcome.error = e.what();
    return outcome;
  }
  outcome.field_count = tables.field_count;
  // Uses ValueCount rather than F, so unlike LineValues a short line is not padded with empty
  // values.
  for (int line = 1; line <= tables.lines.Count(); ++line) {
    outcome.lines.emplace_back();
    for (int i = 1; i <= tables.lines.ValueCount(line); ++i) {
      outcome.lines.back().emplace_back(tables.lines.Value(line, i));
    }
    outcome.views.emplace_back();
    for (const TDATA::Slot& slot : tables.lines.ViewSlots(line, tables.field_count)) {
      // Rebuilds each view from Base() plus its offset. Comparing these between the whole read and
      // the halves checks that spans made in both halves count from the same first byte.
      outcome.views.back().emplace_back(tables.lines.Base() + slot.offset, slot.length);
    }
  }
  return outcome;
}

// A long file read in two halves on both cores gives what reading it whole gives: the same lines, views, notes
// numbered by the kept lines across the halves, and the same error once too many lines are kept.
TEST(AmbrelCsvReader, TwoHalvesReadAsTheWholeFile) {
  const std::string cf(1, kLineFeedSubstitute);
  // Lines whose first value starts K0, K1 or K2 in turn; every seventh holds a long value, every fifth a carriage
  // return inside, every eleventh a line-feed substitute (in its first value), every thirteenth a NUL.
  const auto mixed_lines = [&](int count, const std::string& first_line) {
    std::string csv = first_line;
    for (int i = 0; i < count; ++i) {
      std::string line = "\"K" + std::to_string(i % 3) + (i % 11 == 0 ? cf : "") + "v" + std::to_string(i) + "\",";
      // Thirty characters pass the 20-character limit of short_values, so every seventh line gives
      // a note. The unquoted "plain" values exercise the path for values without quotes.
      line += i % 7 == 0 ? "\"" + std::string(30, 'x') + "\"," : "plain,";
      line += i % 5 == 0 ? "\"in\rside\"," : "\"b\",";
      // Built with an explicit length so the NUL byte stays in the value. Those lines then get no
      // views. The other last value keeps its inner quote-comma because the last field takes the
      // rest of the line.
      line += i % 13 == 0 ? std::string("\"n\0l\"", 5) : "\"last, \"with\" quotes\"";
      // Line ends alternate between CR LF and a bare LF.
      csv += line + (i % 2 == 0 ? "\r\n" : "\n");
    }
    return csv;
  };
  const std::string header = "\"A\",\"B\",\"C\",\"D\"\r\n";
  std::string sixty = NumberedLine("F", 60);
  // Data lines hold 60 - i % 20 values, so from 60 down to 41. Lines over fifty values are cut,
  // and those under fifty stay short of F.
  for (int i = 0; i < 3000; ++i) sixty += NumberedLine(std::to_string(i) + "v", 60 - i % 20);
  std::string too_many = "\"A\"\n";
  // The loop runs kMaxKeptLines + 41 times, so with the field-name line the count passes the
  // limit. Every ninth 30-character value is over 20 and gives a note until the error.
  for (int i = 0; i <= kMaxKeptLines + 40; ++i) {
    too_many += i % 9 == 0 ? Quoted(std::string(30, 'y')) + "\n" : "\"y\"\n";
  }
  // Many short lines, then a few long ones: the first half alone holds too many lines.
  std::string first_half_too_many = "\"A\"\n";
  // The field-name line plus kMaxKeptLines + 1 short lines is already past the limit before the
  // four 200,000-byte lines, which hold most of the bytes.
  for (int i = 0; i <= kMaxKeptLines; ++i) first_half_too_many += "\"z\"\n";
  for (int i = 0; i < 4; ++i) first_half_too_many += Quoted(std::string(200000, 'w')) + "\n";

  ReaderOptions short_values;
  // A limit of 20 cuts the 30-character values. A value of 20 characters or more keeps 19 of them.
  short_values.length_limit = 20;
  ReaderOptions filter_k1 = short_values;
  filter_k1.filter = "K1";
  ReaderOptions strip_k2 = short_values;
  strip_k2.filter = "K2";
  strip_k2.strip_filter = true;
  const struct {
    const char* name;
    std::string csv;
    ReaderOptions options;
  } cases[] = {
      {"mixed lines", mixed_lines(5000, header), short_values},
      {"mixed lines, filtered", mixed_lines(5000, header), filter_k1},
      {"mixed lines, filter stripped", mixed_lines(5000, header), strip_k2},
      {"a Ctrl-Z ends the text in the second half", mixed_lines(3000, header) + "\x1A" + mixed_lines(3000, ""),
       short_values},
      {"a Ctrl-Z ends the text in the first half", mixed_lines(1000, header) + "\x1A" + mixed_lines(5000, ""),
       short_values},
      {"a Ctrl-Z ends the text in the field-name line", "\"A\",\"B\x1A\"\n" + mixed_lines(3000, ""), short_values},
      {"no line feed at the end", mixed_lines(3000, header) + "\"K1end\",\"b\"", filter_k1},
      {"sixty fields cut to fifty", sixty, {}},
      {"more than 65535 lines kept, notes up to the line past the limit", too_many, short_values},
      {"more than 65535 lines kept within the first half", first_half_too_many, short_values},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderOptions one = c.options;
    one.two_cores_from = kOneCore;
    ReaderOptions two = c.options;
    two.two_cores_from = kTwoCores;
    const ReadOutcome whole = ReadOutcomeOf(c.csv, one);
    const ReadOutcome halves = ReadOutcomeOf(c.csv, two);
    // Checks that each case is long enough for the split to matter, unless it ends in the error or
    // a Ctrl-Z stops the text within its first 1,000 bytes, as in the field-name-line case.
    EXPECT_TRUE(whole.lines.size() > 500 || !whole.error.empty() || c.csv.find('\x1A') < 1000);
    // Each of the five parts must match: the error, the note order and record numbers across the
    // halves, F, the values and the borrowed views.
    EXPECT_EQ(halves.error, whole.error);
    EXPECT_EQ(halves.notes, whole.notes);
    EXPECT_EQ(halves.field_count, whole.field_count);
    EXPECT_EQ(halves.lines, whole.lines);
    EXPECT_EQ(halves.views, whole.views);
  }
}

TEST(AmbrelCsvReader, SixtyFieldsAreCutToFiftyWithANote) {
  // A 60-field header, a data line of 60 values, then one of 49. Only one note is expected, so the
  // short line gives none.
  const std::string csv = NumberedLine("F", 60) + NumberedLine("v", 60) + NumberedLine("w", 49);
  ReadResult r = ReadCsv(csv);
  EXPECT_EQ(r.notes, std::vector<std::string>{"Input file truncated from 60 fields to 50 fields!"});
  EXPECT_EQ(r.tables.field_count, 50);
  EXPECT_EQ(r.tables.lines.Value(1, 50), "F50");
  // Field 50 is not the last field of a 60-field line, so it does not swallow fields 51 to 60.
  EXPECT_EQ(r.tables.lines.Value(2, 50), "v50");
  EXPECT_EQ(r.tables.lines.Value(2, 51), "");
  EXPECT_EQ(r.tables.lines.Value(3, 49), "w49");
  EXPECT_EQ(r.tables.lines.Value(3, 50), "");
}

TEST(AmbrelCsvReader, OversizedValuesAreCutWithANote) {
  ReaderOptions options;
  options.length_limit = 4000;
  const std::string big(5000, 'x');
  // With L = 4000: the 5000-byte value is cut to 3999 and noted as 5001 bytes, and the 4000-byte
  // value is cut to 3999 and noted as 4001, so the note counts one more than the value holds. The
  // 3999-byte value fits and gives no note.
  ReadResult r = ReadCsv("\"A\",\"B\"\n\"a\",\"" + big + "\"\n\"" + std::string(3999, 'y') + "\",\"b\"\n" +
                             "\"" + std::string(4000, 'z') + "\",\"c\"\n",
                         options);
  // Record numbers count kept lines with the field-name line as record 1, so the first data line
  // is record 2.
  EXPECT_EQ(r.notes, (std::vector<std::string>{"(Field 2 in record 2 too long - 5001 bytes)",
                                               "(Field 1 in record 4 too long - 4001 bytes)"}));
  EXPECT_EQ(r.tables.lines.Value(2, 2), std::string(3999, 'x'));
  EXPECT_EQ(r.tables.lines.Value(3, 1).size(), 3999u);
  EXPECT_EQ(r.tables.lines.Value(4, 1).size(), 3999u);
}

TEST(AmbrelCsvReader, NotesCountKeptLinesAfterFiltering) {
  ReaderOptions options;
  options.length_limit = 10;
  options.filter = "K";
  ReadResult r = ReadCsv("\"A\",\"B\"\n\"drop\",\"x\"\n\"K\",\"0123456789\"\n", options);
  EXPECT_EQ(r.notes, std::vector<std::string>{"(Field 2 in record 2 too long - 11 bytes)"});
}

TEST(AmbrelCsvReader, MoreThan65535KeptLinesEndTheRun) {
  std::string csv = "\"A\"\n";
  // The field-name line plus kMaxKeptLines - 1 data lines is exactly the limit, which is still
  // accepted.
  for (int i = 0; i < kMaxKeptLines - 1; ++i) csv += "\"x\"\n";
  ReadResult ok = ReadCsv(csv);
  EXPECT_EQ(ok.tables.lines.Count(), kMaxKeptLines);

  // The notes given before the error are not lost.
  csv.replace(csv.find("\"x\""), 3, "\"" + std::string(20, 'x') + "\"");
  csv += "\"x\"\n";
  AmbrelTables tables;
  std::vector<std::string> notes;
  ReaderOptions short_values;
  short_values.length_limit = 10;
  try {
    ReadCsvText(csv, kFile, short_values, tables, CollectInto(notes));
    FAIL() << "no error";
  } catch (const ERangeError& e) {
    EXPECT_EQ(notes, std::vector<std::string>{"(Field 1 in record 2 too long - 21 bytes)"});
    // The message must name both the file and the limit.
    EXPECT_NE(std::string(e.what()).find(kFile), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("65535"), std::string::npos) << e.what();
  }

  // Lines the filter drops do not count.
  ReaderOptions filter;
  // No x line starts with y, so only the field-name line and the two y lines are kept: 3 lines,
  // well under the limit.
  filter.filter = "y";
  csv += "\"y\"\n\"y\"\n";
  EXPECT_EQ(ReadCsv(csv, filter).tables.lines.Count(), 3);
}

TEST(AmbrelCsvReader, EmptyFileHasNoLines) {
  ReadResult r = ReadCsv("");
  EXPECT_EQ(r.tables.lines.Count(), 0);
  EXPECT_EQ(r.tables.lines.DataLineCount(), 0);
  EXPECT_EQ(r.tables.lines.ValueCount(1), 0);
  EXPECT_EQ(r.tables.field_count, 0);
}

// A field-name line of text without a complete quoted value marks some other kind of file: reading stops there,
// so neither its data nor its length matters. An empty field-name line is a database without fields.
TEST(AmbrelCsvReader, TextWithoutFieldNamesIsNoCsvFile) {
  std::string many_lines;
  for (int i = 0; i <= kMaxKeptLines; ++i) many_lines += "\"x\"\n";
  // The field-name lines are: unquoted names; a settings-style header; a quote opened but not
  // closed on the first line; an unquoted name followed by more lines than the limit; and a space
  // before the first quote. Each is rejected at the field-name line, so the long file raises no
  // range error.
  const std::vector<std::string> files = {"Name,Phone\r\nAnn,123\r\n", "[JFilePro]\r\nTitle=T\r\n",
                                         "\"Name,Phone\n\"a\",\"b\"\n", "x\n" + many_lines, " \"A\"\n\"x\"\n"};
  for (const std::string& csv : files) {
    SCOPED_TRACE(csv.substr(0, 20));
    AmbrelTables tables;
    std::vector<std::string> notes;
    EXPECT_FALSE(ReadCsvText(csv, kFile, {}, tables, CollectInto(notes)));
    // The field-name line is still counted even though reading stopped there.
    EXPECT_EQ(tables.lines.Count(), 1);
    EXPECT_EQ(tables.field_count, 0);
    EXPECT_TRUE(notes.empty());
  }
  // The empty file keeps no lines. Three blank CR LF lines keep a field-name line of no fields and
  // two data lines of no values, and both reads return true.
  for (const std::string& csv : std::vector<std::string>{"", "\r\n\r\n\r\n"}) {
    AmbrelTables tables;
    EXPECT_TRUE(ReadCsvText(csv, kFile, {}, tables, [](const std::string&) {}));
    EXPECT_EQ(tables.field_count, 0);
    EXPECT_EQ(tables.lines.DataLineCount(), csv.empty() ? 0 : 2) << "records without fields are kept";
  }
  ReadResult one = ReadCsv("\"A\",\"B\"\n\"x\"\n");
  EXPECT_EQ(one.tables.lines.ValueCount(1), 2);
  EXPECT_EQ(one.tables.lines.ValueCount(2), 1);
  EXPECT_EQ(one.tables.lines.ValueCount(3), 0);
}

// A file with a field-name line and the given data values in one column, repeated to data_lines lines.
std::string Column(const std::vector<std::string>& values, int data_lines) {
  std::string csv = "\"C\",\"Other\"\n";
  // Values cycle by line index modulo their count. For example {"1", "0", "", "1"} over 4 lines
  // gives 1, 0, empty, 1 in column C, while Other always holds "o".
  for (int i = 0; i < data_lines; ++i) csv += Quoted(values[static_cast<size_t>(i) % values.size()]) + ",\"o\"\n";
  return csv;
}

TEST(AmbrelCsvReader, InfersTypesFromTheValues) {
  struct InferCase {
    const char* name;
    std::vector<std::string> values;
    int data_lines;
    uint16_t expected;
  };
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back("v" + std::to_string(i));
  std::vector<std::string> nineteen(twenty.begin(), twenty.begin() + 19);
  // Thresholds shown by these cases: 0, 1 and empty values make BOOLEAN even on four lines. LIST
  // needs at least 40 data lines (39 gives STRING), at most 19 distinct values (20 gives STRING),
  // each of at most 20 characters (21 gives STRING), and more than one distinct value. An
  // all-empty column is STRING.
  const std::vector<InferCase> cases = {
      {"1, 0, empty, 1", {"1", "0", "", "1"}, 4, field_type::kBoolean},
      {"only 1", {"1"}, 50, field_type::kBoolean},
      {"only 0 and empties", {"0", ""}, 3, field_type::kBoolean},
      {"0, 1 and another value", {"0", "1", "2"}, 60, field_type::kList},
      {"0, 1 and another value in a short file", {"0", "1", "2"}, 10, field_type::kString},
      {"three colours on 40 data lines", {"red", "green", "blue"}, 40, field_type::kList},
      {"three colours on 39 data lines", {"red", "green", "blue"}, 39, field_type::kString},
      {"one colour on 100 lines", {"red"}, 100, field_type::kString},
      {"19 distinct values", nineteen, 60, field_type::kList},
      {"20 distinct values", twenty, 60, field_type::kString},
      {"a value of 21 characters", {"a", std::string(21, 'b')}, 60, field_type::kString},
      {"values of 20 characters", {"a", std::string(20, 'b')}, 60, field_type::kList},
      {"all empty", {""}, 60, field_type::kString},
      {"TRUE and FALSE are not 0 and 1", {"TRUE", "FALSE"}, 10, field_type::kString},
  };
  for (const InferCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = ReadCsv(Column(c.values, c.data_lines));
    InferTypes(r.tables);
    // Index 0 is field 1 (C). Field 2 holds only "o" on every line, so it must stay STRING in
    // every case.
    EXPECT_EQ(r.tables.types[0], c.expected);
    EXPECT_EQ(r.tables.types[1], field_type::kString);
  }
}

TEST(AmbrelCsvReader, InfersTheTypesOfALongFileOnBothCoresAsOnOne) {
  // 6,000 data lines, read on two cores; each column's distinct values show up only in its last lines.
  std::string csv = "\"Bit\",\"Colour\",\"Name\",\"Nineteen\",\"Twenty\",\"Empty\"\n";
  for (int line = 0; line < 6000; ++line) {
    // late is 0 for all lines but the last 20, where it runs 0..19. So Bit gets its single 1 on
    // the last line, Colour gets blue only there, Nineteen reaches v0..v18 and Twenty v0..v19.
    // Inference must reach the end of the file to see these.
    const int late = line < 5980 ? 0 : line - 5980;
    csv += Quoted(line < 5999 ? "0" : "1") + "," + Quoted(late % 3 == 0 ? "red" : "blue") + "," +
           Quoted("Name " + std::to_string(line)) + "," + Quoted("v" + std::to_string(std::min(late, 18))) + "," +
           Quoted("v" + std::to_string(late)) + ",\"\"\n";
  }
  ReadResult r = ReadCsv(csv);
  ASSERT_EQ(r.tables.lines.Count(), 6001);
  InferTypes(r.tables);
  EXPECT_EQ((std::vector<uint16_t>(r.tables.types.begin(), r.tables.types.begin() + 6)),
            (std::vector<uint16_t>{field_type::kBoolean, field_type::kList, field_type::kString, field_type::kList,
                                   field_type::kString, field_type::kString}));
  // A type the DEF gives is left to it: the field is not looked at.
  AmbrelTables& tables = r.tables;
  // Types are cleared first, so 0 afterwards shows that InferTypes wrote nothing for fields 1 and
  // 5. The DATE they are given is set only by ReadDefDocument.
  tables.types = {};
  std::vector<uint16_t> given(6, field_type::kUnset);
  given[0] = given[4] = field_type::kDate;
  InferTypes(tables, given);
  EXPECT_EQ((std::vector<uint16_t>(tables.types.begin(), tables.types.begin() + 6)),
            (std::vector<uint16_t>{0, field_type::kList, field_type::kString, field_type::kList, 0,
                                   field_type::kString}));
}

// Values holding a line-feed substitute are copied into the room after the text, which is made present a step at
// a time as the copies reach it: over several steps every copy keeps its own bytes.
TEST(AmbrelCsvReader, CopiesOverManyStepsOfTheRoomKeepTheirValues) {
  std::string csv = "\"A\",\"B\"\n";
  // Every value holds the substitute byte, so both values of every line are copied into the room,
  // 80,000 copies in all.
  constexpr int kLines = 40000;  // about 5 MB of copies
  auto value = [](int line, char field) {
    return std::string(1, field) + std::to_string(line) + std::string(50, static_cast<char>('a' + line % 26));
  };
  for (int line = 1; line <= kLines; ++line) {
    std::string a = value(line, 'a');
    std::string b = value(line, 'b');
    // Puts the substitute into each value so it must be copied; index 3 and index 5 lie within the
    // values for every line number used.
    a[3] = b[5] = static_cast<char>(kLineFeedSubstitute);
    csv += Quoted(a) + "," + Quoted(b) + "\r\n";
  }
  const ReadResult r = ReadCsv(csv);
  ASSERT_EQ(r.tables.lines.Count(), kLines + 1);
  // Checks every 997th line, spreading the checks over the copies made in the room's early and
  // late steps.
  for (int line = 1; line <= kLines; line += 997) {
    std::string a = value(line, 'a');
    std::string b = value(line, 'b');
    a[3] = b[5] = '\n';
    ASSERT_EQ(LineValues(r.tables, line + 1), (std::vector<std::string>{a, b})) << line;
  }
  // The last line's second value is the last copy made; its full length shows that the room's end
  // was present for it.
  EXPECT_EQ(LineValues(r.tables, kLines + 1)[1].size(), value(kLines, 'b').size());
}

// Tables of a four-field file (A, B, C, D, each inferred BOOLEAN from its one value 1) after reading def_text.
struct DefResult {
  AmbrelTables tables;
  std::vector<std::string> notes;
};

// Tables come in by value so a test can carry over what an earlier DEF left. The fixed CSV gives
// four fields, each holding 1, so every field is inferred BOOLEAN unless the DEF types it.
DefResult ReadDef(const std::string& def_text, AmbrelTables tables = {}) {
  DefResult r;
  r.tables = std::move(tables);
  r.tables.ResetForFile();
  ReadCsvText("\"A\",\"B\",\"C\",\"D\"\n\"1\",\"1\",\"1\",\"1\"\n", kFile, {}, r.tables, CollectInto(r.notes));
  // As ambrel does: the types the DEF gives are not inferred.
  const ProfileDocument def("[JFilePro]\r\n" + def_text);
  // DefTypeCodes must come before InferTypes so that DEF-typed fields are skipped, and
  // ReadDefDocument comes last to set those types.
  InferTypes(r.tables, DefTypeCodes(def, r.tables.field_count));
  ReadDefDocument(def, kDefFile, r.tables, CollectInto(r.notes));
  return r;
}

TEST(AmbrelDefReader, ReadsSettingsKeys) {
  DefResult r = ReadDef(
      "Widths=40,-25,abc,70\r\n"
      "Types=STRING,LIST,date,[0003]\r\n"
      "Title=  A title that is much longer than thirty-one characters  \r\n"
      "Sort=3,2\r\n"
      "Find=2,needle, with comma\xCF\r\n"
      "Filter=nocomma\r\n"
      "FirstCol=4\r\n"
      "Category=7\r\n"
      "ReadOnly=yes\r\n");
  // "abc" stops the width scan, so the 70 after it is never read and field 4 keeps 0. "date" in
  // lower case is no type name, while "[0003]" gives code 3.
  EXPECT_EQ(r.tables.widths[0], 40);
  EXPECT_EQ(r.tables.widths[1], -25);
  EXPECT_EQ(r.tables.widths[2], 0) << "the scan stops at a non-number";
  EXPECT_EQ(r.tables.widths[3], 0);
  EXPECT_EQ(r.tables.types[0], field_type::kString);
  EXPECT_EQ(r.tables.types[1], field_type::kList);
  EXPECT_EQ(r.tables.types[2], field_type::kBoolean) << "date in lower case is no type name; the inferred type stays";
  EXPECT_EQ(r.tables.types[3], 3);
  // The title arrives without its surrounding spaces and keeps 31 characters.
  EXPECT_EQ(r.tables.title, "A title that is much longer tha");
  // Sort=3,2 sets two sort fields; the third stays 0.
  EXPECT_EQ(r.tables.sort_fields, (std::array<int, 3>{3, 2, 0}));
  EXPECT_EQ(r.tables.find_field, 2);
  EXPECT_EQ(r.tables.find_text, "needle, with comma\xCF") << "only defaults turn the substitute into a line feed";
  EXPECT_EQ(r.tables.filter_field, 0) << "a value without a comma changes nothing";
  EXPECT_EQ(r.tables.filter_text, "");
  EXPECT_EQ(r.tables.first_column, 4);
  EXPECT_EQ(r.tables.category, 7);
  EXPECT_TRUE(r.tables.read_only);
  EXPECT_TRUE(r.notes.empty());

  // 0xCF is a letter in a name (Lo\xCF" "c); only defaults may hold line feeds.
  DefResult named = ReadDef("Title=Lo\xCF" "c\r\nTypes=STRING,LIST\r\nPopup2=Lo\xCF" "c,x\r\n"
                            "Sort1=\"Lo\xCF" "c\",1\r\nFilter1=\"Lo\xCF" "c\",\"\xCF\",,,,,1\r\n");
  EXPECT_EQ(named.tables.title, "Lo\xCF" "c");
  EXPECT_EQ(named.tables.popups[1], (std::vector<std::string>{"Lo\xCF" "c", "x"}));
  EXPECT_EQ(named.tables.sort_presets[0][0], "Lo\xCF" "c");
  EXPECT_EQ(named.tables.filter_presets[0].name, "Lo\xCF" "c");
  EXPECT_EQ(named.tables.filter_presets[0].texts[0], "\xCF");
}

TEST(AmbrelDefReader, TypeNames) {
  EXPECT_EQ(TypeCodeOfName("STRING"), field_type::kString);
  EXPECT_EQ(TypeCodeOfName("MULTLIST"), field_type::kMultList);
  // A bracketed code is read as hexadecimal up to [00FF]. [0100] and lower-case names give kUnset,
  // so letter case counts.
  EXPECT_EQ(TypeCodeOfName("[00FF]"), 255);
  EXPECT_EQ(TypeCodeOfName("[0100]"), field_type::kUnset);
  EXPECT_EQ(TypeCodeOfName("string"), field_type::kUnset);
  // A field exported as INT.DATE comes back as DATE; the database marks it again where every value is a date.
  EXPECT_EQ(TypeCodeOfName("INT.DATE"), field_type::kDate);
}

TEST(AmbrelDefReader, ReadOnlyWords) {
  for (const char* yes : {"TRUE", "true", "Y", "yes", "1"}) {
    EXPECT_TRUE(ReadDef(std::string("ReadOnly=") + yes + "\r\n").tables.read_only) << yes;
  }
  // Starting from read-only true shows that each of these words actively clears the flag. "T" is
  // not one of the yes-words.
  for (const char* no : {"FALSE", "no", "0", "T"}) {
    AmbrelTables was_read_only;
    was_read_only.read_only = true;
    EXPECT_FALSE(ReadDef(std::string("ReadOnly=") + no + "\r\n", was_read_only).tables.read_only) << no;
  }
}

TEST(AmbrelDefReader, PopupListsAreSortedByLettersAndDigits) {
  struct PopupCase {
    const char* name;
    std::string value;
    std::vector<std::string> expected;
  };
  // Entries sort on their letters and digits only, ignoring case, and equal keys keep their order:
  // x-1, X1 and x 1 all sort as x1. Entries compare as text, so 10 sorts before 2.
  const std::vector<PopupCase> cases = {
      {"b,A,c", "b,A,c", {"A", "b", "c"}},
      {"an empty entry sorts first", "b,,a", {"", "a", "b"}},
      {"equal keys keep their order", "x-1,a,X1,x 1", {"a", "x-1", "X1", "x 1"}},
      {"digits before letters", "b,10,2", {"10", "2", "b"}},
  };
  for (const PopupCase& c : cases) {
    SCOPED_TRACE(c.name);
    DefResult r = ReadDef("Types=STRING,LIST,STRING,STRING\r\nPopup2=" + c.value + "\r\nPopup3=x,y\r\n");
    EXPECT_EQ(r.tables.popups[1], c.expected);
    // Popup3 is ignored because field 3 is typed STRING.
    EXPECT_TRUE(r.tables.popups[2].empty()) << "field 3 is no LIST field";
  }
}

TEST(AmbrelDefReader, PopupListsKeepAHundredEntriesWithANote) {
  std::string list;
  // Entries v1001 to v1101: 101 entries. After sorting, the first 100 are kept, so the last kept
  // one is v1100.
  for (int i = 1; i <= 101; ++i) list += (i > 1 ? "," : "") + std::string("v") + std::to_string(1000 + i);
  DefResult r = ReadDef("Types=STRING,LIST,STRING,STRING\r\nPopup2=" + list + "\r\n");
  EXPECT_EQ(r.notes, std::vector<std::string>{"PopUp list for field \"B\" truncated to 100 entries."});
  ASSERT_EQ(r.tables.popups[1].size(), 100u);
  EXPECT_EQ(r.tables.popups[1].back(), "v1100");

  // Cutting off the last entry leaves exactly 100 entries, which gives no note.
  DefResult exact = ReadDef("Types=STRING,LIST,STRING,STRING\r\nPopup2=" + list.substr(0, list.rfind(',')) + "\r\n");
  EXPECT_TRUE(exact.notes.empty());
}

TEST(AmbrelDefReader, PresetsAndDefaults) {
  // Sort1 has a quoted name that holds a comma, and its field texts are kept as text, "-2"
  // included. Filter1 gives a name, five texts, a number and five small numbers; Filter2 stops
  // after the number, so its small numbers stay at their defaults. Default2's substitute becomes a
  // line feed, and Default50 fills index 49.
  DefResult r = ReadDef(
      "Sort1=\"By name, then age\",1,-2,3\r\n"
      "Sort2=plain,4\r\n"
      "Filter1=\"F one\",\"a\",\"\",\"c,d\",\"\",\"e\",65535,-128,0,1,2,127\r\n"
      "Filter2=\"short\",\"x\",\"\",\"\",\"\",\"\",5\r\n"
      "Default2=two\xCFlines\r\n"
      "Default50=fifty\r\n");
  EXPECT_EQ(r.tables.sort_presets[0], (std::array<std::string, 4>{"By name, then age", "1", "-2", "3"}));
  EXPECT_EQ(r.tables.sort_presets[1], (std::array<std::string, 4>{"plain", "4", "", ""}));
  EXPECT_EQ(r.tables.sort_presets[2], (std::array<std::string, 4>{}));
  FilterPreset f1;
  f1.name = "F one";
  f1.texts = {"a", "", "c,d", "", "e"};
  f1.number = 65535;
  f1.small = {-128, 0, 1, 2, 127};
  EXPECT_EQ(r.tables.filter_presets[0], f1);
  FilterPreset f2;
  f2.name = "short";
  f2.texts[0] = "x";
  f2.number = 5;
  EXPECT_EQ(r.tables.filter_presets[1], f2);
  EXPECT_EQ(r.tables.filter_presets[2], FilterPreset());
  EXPECT_EQ(r.tables.defaults[0], "");
  EXPECT_EQ(r.tables.defaults[1], "two\nlines");
  EXPECT_EQ(r.tables.defaults[49], "fifty");
}

TEST(AmbrelDefReader, NumbersOutsideTheTablesEndTheRun) {
  struct RangeCase {
    std::string def;
    std::string value;
  };
  // Per these cases: widths must fit 16 signed bits, category 0..15, field numbers 0..65535, and a
  // filter preset's small numbers -128..127.
  const std::vector<RangeCase> cases = {
      {"Widths=10,32768", "32768"},
      {"Widths=-32769", "-32769"},
      {"Category=16", "16"},
      {"Category=-1", "-1"},
      {"Find=70000,x", "70000"},
      {"Find=-3,x", "-3"},
      {"Filter=65536,x", "65536"},
      {"FirstCol=70000", "70000"},
      {"FirstCol=-3", "-3"},
      {"Sort=1,65536", "65536"},
      {"Sort=-1", "-1"},
      {"Sort3=\"s\",1,40000,1", "40000"},
      {"Filter1=\"f\",\"\",\"\",\"\",\"\",\"\",65536", "65536"},
      {"Filter2=\"f\",\"\",\"\",\"\",\"\",\"\",1,0,128", "128"},
      {"Filter5=\"f\",\"\",\"\",\"\",\"\",\"\",1,0,0,0,0,-129", "-129"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.def);
    try {
      ReadDef(c.def + "\r\n");
      ADD_FAILURE() << "no error";
    } catch (const ERangeError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(kDefFile), std::string::npos) << message;
      // The offending value must appear in the message with a space on each side.
      EXPECT_NE(message.find(" " + c.value + " "), std::string::npos) << message;
    }
  }
  // The edges themselves are accepted.
  DefResult edges = ReadDef("Widths=-32768,32767\r\nCategory=15\r\nSort=0,65535\r\n"
                            "Filter1=\"f\",\"\",\"\",\"\",\"\",\"\",65535,-128,127\r\n"
                            "Find=65535,a\r\nFilter=0,b\r\nFirstCol=65535\r\n");
  EXPECT_EQ(edges.tables.category, 15);
  EXPECT_EQ(edges.tables.find_field, 65535);
  EXPECT_EQ(edges.tables.first_column, 65535);

  // A popup note given before the error is not lost.
  std::string list;
  for (int i = 1; i <= 101; ++i) list += (i > 1 ? "," : "") + std::to_string(i);
  AmbrelTables tables;
  std::vector<std::string> notes;
  // ReadDefDocument is called directly here, so the popup note and the error come from one call
  // and the order of notes can be checked.
  ReadCsvText("\"A\"\n\"x\"\n", kFile, {}, tables, CollectInto(notes));
  // Popup1 holds 101 entries, which gives the note, and then Filter1's number 70000 raises the
  // error.
  const ProfileDocument def("[JFilePro]\r\nTypes=LIST\r\nPopup1=" + list + "\r\nFilter1=\"f\",,,,,,70000\r\n");
  EXPECT_THROW(ReadDefDocument(def, kDefFile, tables, CollectInto(notes)), ERangeError);
  EXPECT_EQ(notes, std::vector<std::string>{"PopUp list for field \"A\" truncated to 100 entries."});
}

TEST(AmbrelDefReader, WhatADefFileLeavesAloneCarriesOverToTheNextFile) {
  DefResult first = ReadDef("Widths=40,50,60,70\r\nCategory=3\r\nReadOnly=TRUE\r\nSort1=\"s\",1,2,3\r\n"
                            "Default1=d\r\nTypes=STRING,LIST,STRING,STRING\r\nPopup2=p,q\r\nTitle=T\r\n"
                            "Sort=2,3,4\r\nFind=2,f\r\nFirstCol=2\r\n");
  AmbrelTables tables = std::move(first.tables);
  // ResetForFile keeps widths, category, read-only flag, presets, defaults and popup lists, and
  // resets title, sort, find and first column.
  tables.ResetForFile();
  EXPECT_EQ(tables.widths[2], 60);
  EXPECT_EQ(tables.category, 3);
  EXPECT_TRUE(tables.read_only);
  EXPECT_EQ(tables.sort_presets[0][0], "s");
  EXPECT_EQ(tables.defaults[0], "d");
  EXPECT_EQ(tables.popups[1], (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(tables.title, kDefaultTitle);
  EXPECT_EQ(tables.sort_fields, (std::array<int, 3>{}));
  EXPECT_EQ(tables.find_field, 0);
  EXPECT_EQ(tables.find_text, "");
  EXPECT_EQ(tables.first_column, 0);

  // A later DEF file clears the popup lists and sets widths only as far as it goes.
  DefResult second = ReadDef("Widths=41\r\n", std::move(tables));
  EXPECT_EQ(second.tables.widths[0], 41);
  EXPECT_EQ(second.tables.widths[1], 50);
  EXPECT_TRUE(second.tables.popups[1].empty());
  EXPECT_EQ(second.tables.defaults[0], "");
}

}  // namespace
}  // namespace jf
