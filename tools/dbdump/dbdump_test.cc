// End-to-end tests of dbdump: the built program runs in a temporary folder on real and hand-built databases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/coding.h"
#include "jfile/container/pdb_file.h"
#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"
#include "testing/test_util.h"
#include "tools/dbdump/date_book.h"

namespace jf {
namespace {

using testing::Hex;
using testing::Lines;
using testing::RunResult;
using testing::TempDir;

// Device databases kept in testdata. DeviceCorpusAgainstPalmPdb dumps each one and expects exit
// code 0 and a report that agrees with Palm::PDB's reading of the file.
const char* const kCorpus[] = {"AddressDB-LifeDrive.pdb", "AddressDB-Palm_V-FR.pdb", "AddressDB-Palm_V-JP.pdb",
                               "DatebookDB.pdb",          "ExpenseDB.pdb",           "MemoDB.pdb",
                               "OnBoardHeaderV40.pdb",    "ToDoDB.pdb"};

// Tests copy corpus files into their TempDir before dumping, because Dump runs the tool in that
// folder and passes it bare names.
std::string CorpusFile(const std::string& name) { return testing::SourcePath("tools/dbdump/testdata/" + name); }

// Runs the built tool with the temp dir as its working folder, so bare names and the default
// extension resolve there. LC_ALL defaults to "C", which fixes the console charset that the
// expectations are written for (code page 850). Tests pass "C.UTF-8" to check the conversion of
// Windows-1252 text.
RunResult Dump(const TempDir& dir, const std::vector<std::string>& args, const std::string& locale = "C") {
  testing::RunOptions options;
  options.cwd = dir.path();
  options.env["LC_ALL"] = locale;
  return testing::RunProgram(testing::ToolPath("dbdump"), args, options);
}

// The report's lines; every line of the report must end with CR LF.
std::vector<std::string> ReportLines(const RunResult& r) {
  // An empty report passes. Otherwise the final two bytes must be CR LF.
  EXPECT_TRUE(r.out.empty() || r.out.substr(r.out.size() - 2) == "\r\n") << "last line not ended by CR LF";
  for (size_t i = 0; i < r.out.size(); ++i) {
    if (r.out[i] == '\n') {
      // A line feed at byte 0 always fails, because a CR must come before it.
      EXPECT_TRUE(i > 0 && r.out[i - 1] == '\r') << "line feed without carriage return at byte " << i;
    }
  }
  // The EXPECTs above only record failures, so the lines are still returned and the caller's
  // comparison still runs.
  return Lines(r.out);
}

// The attribute byte is written into the record's list entry. 0x80 marks a deleted record, whose
// bytes dbdump does not show (see RecordDumpLayout).
struct TestRecord {
  std::string data;
  uint8_t attributes = 0;
};

// A Palm database laid out by hand: header, record list, then the records one after the other.
std::string BuildPdb(const std::string& name, const std::string& type, const std::string& creator,
                     const std::vector<TestRecord>& records) {
  // The name field is always 32 bytes: shorter names are NUL-padded and longer ones are cut.
  // HeaderIdsAndNameFromBuiltFile uses 31 characters so that one NUL remains.
  std::string out = name;
  out.resize(32, '\0');
  // Printed as "Flags            : 0008" in the header report.
  AppendBig16(&out, 0x0008);      // attributes
  AppendBig16(&out, 1);           // version
  // HeaderIdsAndNameFromBuiltFile expects these two times to print as 02/03/01 04:05:06 and
  // 04:05:07.
  AppendBig32(&out, 0xB6A133F2);  // creation time
  AppendBig32(&out, 0xB6A133F3);  // modification time
  AppendBig32(&out, 0);           // backup time
  AppendBig32(&out, 7);           // modification number
  AppendBig32(&out, 0);           // application info
  AppendBig32(&out, 0);           // sort info
  // Type and creator must be 4 bytes each, so that the record count lands at offset 76 and the
  // list at 78. Nothing here checks this.
  out += type + creator;
  out += Hex("11 22 33 44  55 66 77 88");  // unique-id seed, next record list id
  AppendBig16(&out, static_cast<uint16_t>(records.size()));
  // The first record's data starts right after the 78-byte header and the 8-byte list entries,
  // with no gap. For one record that is 78 + 8 = 86 = 0x56. For four records it is 78 + 32 = 110 =
  // 0x6E. Both offsets appear in the tests' expected lines.
  uint32_t offset = static_cast<uint32_t>(78 + 8 * records.size());
  std::string data;
  for (const TestRecord& r : records) {
    AppendBig32(&out, offset);
    // Each entry: 4-byte offset, attribute byte, then a 3-byte unique id that is the same (00 00
    // 01) for every record.
    out += static_cast<char>(r.attributes);
    out += Hex("00 00 01");
    // Records lie back to back. An empty record therefore shares its offset with the next one, as
    // records 2 and 3 do at 0x7F in RecordDumpLayout.
    offset += static_cast<uint32_t>(r.data.size());
    data += r.data;
  }
  return out + data;
}

// The lines after the header report (14 lines).
std::vector<std::string> AfterHeader(const std::vector<std::string>& lines) {
  // A report whose header was not fully printed gives no lines. Index 14 is the first line after
  // "Records".
  if (lines.size() < 14) return {};
  return std::vector<std::string>(lines.begin() + 14, lines.end());
}

// Offsets are printed as 8 uppercase hex digits, most significant nibble first. For example, 78 +
// 8 * 10001 = 80086 gives "000138D6".
std::string Hex8(uint32_t v) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 15];
  return s;
}

// ---- Command line and errors ----

TEST(DbDump, HelpAndVersionPrintTheUsage) {
  TempDir dir;
  // Both options print the same single usage line, exit with 0 and write nothing to stderr.
  for (const char* option : {"--help", "--version"}) {
    RunResult r = Dump(dir, {option});
    EXPECT_EQ(r.exit_code, 0) << option;
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{"Usage: dbdump <file> [/I-]"}) << option;
    EXPECT_EQ(r.err, "");
  }
}

// A name without an extension gets ".PDB" appended, so no arguments at all gives ".PDB".
// "nothere.dat" and "." are kept as given. Every failure exits with 1, prints nothing on stdout
// and writes the message to stderr.
TEST(DbDump, FileThatCannotBeOpened) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"nothere"}, "dbdump: Cannot open file nothere.PDB\n"},
      {{"nothere.dat", "/I-"}, "dbdump: Cannot open file nothere.dat\n"},
      {{}, "dbdump: Cannot open file .PDB\n"},
      {{"."}, "dbdump: Cannot open file .\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Dump(dir, c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(DbDump, TooManyParametersTouchNothing) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("a.pdb"), BuildPdb("A", "DATA", "memo", {}));
  // Three parameters give exit code 2 before any header is printed, even though a.pdb exists.
  RunResult r = Dump(dir, {"a.pdb", "/I-", "b.pdb"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out.find("DataBase Name"), std::string::npos);
}

// A database that another program changes while it is dumped gets no report it could trust: the run ends with
// an error. Bytes are added to the file once part of the report has arrived, while dbdump waits for the rest of
// it to be read.
TEST(DbDump, FileChangedDuringTheDump) {
  TempDir dir;
  // 3000 records of 200 bytes dump to far more than 64 KiB of hex lines. The on_output hook
  // therefore fires while most of the file is still unread.
  testing::WriteFileBytes(dir.File("big.pdb"),
                          BuildPdb("Big", "DATA", "memo", std::vector<TestRecord>(3000, {std::string(200, 'r')})));
  // A JFile database is opened a second time for its structure and records.
  TJFILE db;
  // A JFile database covers the path in which the file is opened again for its structure and
  // records.
  db.CreateNew(dir.File("jfile.pdb"));
  db.SetFieldCount(2);
  db.SetRecordCount(3000);
  for (int r = 1; r <= 3000; ++r) db.SetFieldValue(std::string(100, 'v'), 1, r);
  db.SaveAs("Records");
  for (const char* name : {"big.pdb", "jfile.pdb"}) {
    testing::RunOptions options;
    options.cwd = dir.path();
    // After 64 KiB of output the hook appends "more" to the file being dumped. The file's size
    // then no longer matches what dbdump read first.
    options.on_output_after = 64 * 1024;
    options.on_output = [&] { std::ofstream(dir.File(name), std::ios::binary | std::ios::app) << "more"; };
    RunResult r = testing::RunProgram(testing::ToolPath("dbdump"), {name}, options);
    EXPECT_EQ(r.exit_code, 1) << name;
    // The message must name the file as it was given on the command line.
    EXPECT_EQ(r.err, "dbdump: " + std::string(name) + " was changed by another program while it was read\n");
  }
}

// ---- Header report and date book, written out by hand from the bytes of DatebookDB.pdb ----

TEST(DbDump, DateBookReport) {
  TempDir dir;
  // The corpus file is copied so that the lower-case name below is looked up in the temp dir.
  testing::WriteFileBytes(dir.File("DatebookDB.pdb"), testing::ReadFileBytes(CorpusFile("DatebookDB.pdb")));
  // No extension and another letter case: the default extension PDB, then the name as it is on disk.
  RunResult r = Dump(dir, {"datebookdb"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The record offsets follow from the record sizes. Record 1 is 8 fixed bytes + 8 repeat bytes +
  // "Test 3" and its NUL = 23 bytes, so 0x180 + 23 = 0x197. Record 2 is 8 + 7 = 15 bytes, so 0x197
  // + 15 = 0x1A6. Header times use two-digit years; record dates use four.
  std::vector<std::string> expected = {
      "DataBase Name    : DatebookDB",
      "Flags            : 0008",
      "Version          : 0",
      "Creation Time    : 02/17/21 13:58:38",
      "Modification Time: 02/20/21 02:18:34",
      "Backup Time      : 01/01/04 00:00:00",
      "Modification No. : 0000000F",
      "Application Info : 00000068",
      "Sort Info        : 00000000",
      "DataBase ID      : 41544144 DATA",
      "Application ID   : 65746164 date",
      "Unique ID        : 00000000",
      "Next Record ID   : 00000000",
      "Records          : 3",
      "",
      "Record #0001 at offset 00000180",
      // 08 00 12 00 | EA 54: 2021-02-20 | 24: repeat, description | 8 bytes of repeat | "Test 3"
      "  Created at 02/20/2021 at 08:00 to 18:00: Test 3",
      "Record #0002 at offset 00000197",
      // 0F 00 10 00 | EA 51: 2021-02-17 | 04: description | "Test 1"
      "  Created at 02/17/2021 at 15:00 to 16:00: Test 1",
      "Record #0003 at offset 000001A6",
      "  Created at 02/17/2021 at 17:00 to 18:00: Test 2",
  };
  EXPECT_EQ(ReportLines(r), expected);
}

// Date-book records written out from their layout: 09:30 to 10:00 on 2021-02-20 (EA 54), then the flags.
// The flags and blocks are given as hex.
std::string DateBookRecordBytes(const std::string& flags_and_rest) {
  // 09 1E is 09:30 and 0A 00 is 10:00. EA 54 unpacks as 1904 + 117 = 2021, month (0xEA54 >> 5) &
  // 15 = 2, day 0xEA54 & 31 = 20. The caller's hex starts with the flag byte and the unused byte.
  return Hex("09 1E 0A 00  EA 54  " + flags_and_rest);
}

struct DateBookCase {
  const char* name;
  std::string data;
  std::vector<std::string> lines;  // what follows the record's "Record #" line
  bool cut_short = false;          // Palm::Datebook reads no sensible record from it
};

// The hex dump line of a record of at most 16 bytes, on a code page 850 console.
std::string OneDumpLine(const std::string& data) {
  // Layout: "0000", two spaces, then 16 columns of "XX ". A "- " comes before the ninth column.
  // Missing bytes are three spaces in the hex part and "." in the characters. Two more spaces
  // follow, then the characters in quotes. Bytes below 0x20 show as ".". Only the first 16 bytes
  // are used, so callers pass at most 16.
  std::string line = "0000  ";
  std::string chars;
  for (size_t k = 0; k < 16; ++k) {
    if (k == 8) line += "- ";
    if (k < data.size()) {
      static const char* digits = "0123456789ABCDEF";
      const uint8_t b = static_cast<uint8_t>(data[k]);
      line += std::string{digits[b >> 4], digits[b & 15], ' '};
      chars += b < 0x20 ? '.' : static_cast<char>(b);
    } else {
      line += "   ";
      chars += '.';
    }
  }
  return line + "  \"" + chars + "\"";
}

std::vector<DateBookCase> DateBookCases() {
  // The prefix for 09:30 to 10:00 on 2021-02-20. Complete cases append their description to it;
  // cut-short cases print it bare, followed by the record's dump line.
  const std::string line = "  Created at 02/20/2021 at 09:30 to 10:00: ";
  const std::string nul(1, '\0');
  const std::string description_only = DateBookRecordBytes("04 00");
  // Flags 0C name exceptions and a description. The count of 5 needs 10 more bytes but only 2
  // follow, so the exception block cannot be taken.
  const std::string exceptions_cut = DateBookRecordBytes("0C 00  0005 EA5B");
  // Flag bits: 0x40 alarm, 0x20 repeat, 0x10 note, 0x08 exceptions, 0x04 description. So 44, 24,
  // 2C and 6C add the named blocks to a description. A note is never printed. Flags 10 print an
  // empty description. Date 00 00 prints as 00/00/1904. Seven bytes are fewer than kFixedSize, so
  // that case gets only its dump line.
  return {
      {"alarm", DateBookRecordBytes("44 00  05 01") + "Alarm" + nul, {line + "Alarm"}},
      {"repeat", DateBookRecordBytes("24 00  02 00 FFFF 01 40 00 C0") + "Weekly" + nul, {line + "Weekly"}},
      {"repeat until a date, two exceptions",
       DateBookRecordBytes("2C 00  01 00 EB 3F 02 00 00 00  0002 EA5B EA62") + "Skip" + nul, {line + "Skip"}},
      {"alarm, repeat and exceptions",
       DateBookRecordBytes("6C 00  FF 00  03 00 FFFF 01 0C 00 00  0001 EA5B") + "All three" + nul,
       {line + "All three"}},
      {"no time", Hex("FF FF FF FF  EA 54  04 00") + "All day" + nul, {"  Created at 02/20/2021, no time: All day"}},
      {"description and note", DateBookRecordBytes("14 00") + "Desc" + nul + "Note" + nul, {line + "Desc"}},
      {"a note and no description", DateBookRecordBytes("10 00") + "Note" + nul, {line}},
      {"a description without its NUL", DateBookRecordBytes("04 00") + "T", {line + "T"}},
      {"Windows-1252 text", DateBookRecordBytes("04 00") + "Caf\xE9" + nul, {line + "Caf\xE9"}},
      {"a date no calendar has", Hex("09 1E 0A 00  00 00  04 00") + "Zero" + nul,
       {"  Created at 00/00/1904 at 09:30 to 10:00: Zero"}},
      // Cut short: the line up to ": ", then the record's bytes.
      {"description named, none there", description_only, {line, OneDumpLine(description_only)}, true},
      {"exceptions cut short", exceptions_cut, {line, OneDumpLine(exceptions_cut)}, true},
      {"repeat cut short", DateBookRecordBytes("64 00  05 01  02 00"),
       {line, OneDumpLine(DateBookRecordBytes("64 00  05 01  02 00"))}, true},
      {"shorter than its fixed part", Hex("09 1E 0A 00 EA 54 04"), {OneDumpLine(Hex("09 1E 0A 00 EA 54 04"))}, true},
  };
}

// Splits the record report into each record's lines after its "Record #" line.
std::vector<std::vector<std::string>> RecordGroups(const std::vector<std::string>& report) {
  std::vector<std::vector<std::string>> groups;
  for (const std::string& line : AfterHeader(report)) {
    // rfind at position 0 is a starts-with test. Lines before the first "Record #" line, such as
    // the blank line, are dropped.
    if (line.rfind("Record #", 0) == 0) {
      groups.emplace_back();
    } else if (!groups.empty()) {
      groups.back().push_back(line);
    }
  }
  return groups;
}

TEST(DbDump, DateBookRecordsByTheirFlags) {
  TempDir dir;
  const std::vector<DateBookCase> cases = DateBookCases();
  std::vector<TestRecord> records;
  // All cases go into one database in order, so groups[i] belongs to cases[i].
  for (const DateBookCase& c : cases) records.push_back({c.data});
  testing::WriteFileBytes(dir.File("dates.pdb"), BuildPdb("Dates", "DATA", "date", records));
  // "dates" is found through the default extension and the name's letter case on disk, as in
  // DateBookReport.
  RunResult r = Dump(dir, {"dates"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::vector<std::string>> groups = RecordGroups(ReportLines(r));
  ASSERT_EQ(groups.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(groups[i], cases[i].lines) << cases[i].name;

  // Windows-1252 text is converted on a UTF-8 console.
  if (testing::kConsoleCharsetFollowsLocale) {
    RunResult utf8 = Dump(dir, {"dates"}, "C.UTF-8");
    ASSERT_EQ(utf8.exit_code, 0) << utf8.err;
    groups = RecordGroups(ReportLines(utf8));
    ASSERT_EQ(groups.size(), cases.size());
    // groups[8] is the "Windows-1252 text" case: its byte 0xE9 must come out as é.
    EXPECT_EQ(groups[8], std::vector<std::string>{"  Created at 02/20/2021 at 09:30 to 10:00: Café"});
  }

  // Raw: the same records as hex dumps.
  RunResult raw = Dump(dir, {"dates.pdb", "/i-"});
  ASSERT_EQ(raw.exit_code, 0) << raw.err;
  groups = RecordGroups(ReportLines(raw));
  ASSERT_EQ(groups.size(), cases.size());
  // groups[4], the "no time" record, is 8 + 7 + 1 = 16 bytes, so its dump fills exactly one line.
  EXPECT_EQ(groups[4], (std::vector<std::string>{OneDumpLine(cases[4].data)}));
}

// Each record as one line of its fields, written the same way from our reading and from Palm::Datebook's.
const char* kPalmDatebookScript = R"PERL(
use Palm::PDB; use Palm::Datebook;
my $p = Palm::PDB->new; $p->Load($ARGV[0]);
sub h { my $s = shift; return defined $s ? unpack("H*", $s) : "-"; }
foreach my $r (@{$p->{records}}) {
  my $line = sprintf("%d:%d-%d:%d %d-%d-%d", $r->{start_hour}, $r->{start_minute}, $r->{end_hour},
                     $r->{end_minute}, $r->{year}, $r->{month}, $r->{day});
  $line .= $r->{alarm} ? " alarm $r->{alarm}{advance}/$r->{alarm}{unit}" : " alarm -";
  if (my $t = $r->{repeat}) {
    my $end = defined $t->{end_year} ? "$t->{end_year}-$t->{end_month}-$t->{end_day}" : "-";
    my $on = "-";
    if ($t->{type} == 2) { $on = 0; for my $i (0..6) { $on += (1 << $i) if $t->{repeat_days}[$i]; } $on .= "/$t->{start_of_week}"; }
    if ($t->{type} == 3) { $on = $t->{weeknum} * 7 + $t->{daynum}; }
    $line .= " repeat $t->{type} $end $t->{frequency} $on $t->{unknown}";
  } else { $line .= " repeat -"; }
  $line .= " exceptions";
  foreach my $e (@{$r->{exceptions} || []}) { $line .= " $e->[2]-$e->[1]-$e->[0]"; }
  $line .= " description " . h($r->{description}) . " note " . h($r->{note});
  print "$line\n";
}
)PERL";

// Year-month-day without zero padding, as the script's "%d-%d-%d" prints them.
std::string DateText(const PackedDate& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

// Builds the same text as kPalmDatebookScript so the two readings compare as plain strings.
// has_description and has_note stand for the script's undefined texts, which print as "-".
std::string FieldsLine(const DateBookRecord& r, bool has_description, bool has_note) {
  std::string line = std::to_string(r.start_hour) + ":" + std::to_string(r.start_minute) + "-" +
                     std::to_string(r.end_hour) + ":" + std::to_string(r.end_minute) + " " + DateText(r.date);
  line += r.alarm ? " alarm " + std::to_string(r.alarm->advance) + "/" + std::to_string(r.alarm->unit) : " alarm -";
  if (const std::optional<DateBookRepeat>& t = r.repeat) {
    std::string on = "-";
    // The low 7 bits of repeat_on match the script's sum of repeat_days[i] shifted by i.
    // start_of_week follows after a slash, as in the script.
    if (t->type == 2) on = std::to_string(t->repeat_on & 0x7F) + "/" + std::to_string(t->start_of_week);
    // Compared with the script's weeknum * 7 + daynum for type 3.
    if (t->type == 3) on = std::to_string(t->repeat_on);
    // kNoEndDate prints as "-", like the script's undefined end_year. last_byte is matched against
    // the script's unknown field.
    line += " repeat " + std::to_string(t->type) + " " +
            (t->end_date == date_book::kNoEndDate ? "-" : DateText(UnpackDate(t->end_date))) + " " +
            std::to_string(t->frequency) + " " + on + " " + std::to_string(t->last_byte);
  } else {
    line += " repeat -";
  }
  line += " exceptions";
  // Exceptions are printed in stored order. The script prints each of them as
  // e->[2]-e->[1]-e->[0].
  for (uint16_t e : r.exceptions) line += " " + DateText(UnpackDate(e));
  auto hex = [](const std::string& s) {
    std::string out;
    // Lowercase hex, two digits per byte, matching unpack("H*").
    for (unsigned char c : s) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
    return out;
  };
  line += " description " + (has_description ? hex(r.description) : "-");
  line += " note " + (has_note ? hex(r.note) : "-");
  return line;
}

// The device's date book and the fixtures, read by Perl's Palm::Datebook and by ours, field by field.
TEST(DbDump, DateBookRecordsAgainstPalmDatebook) {
  // The test is skipped when perl or the module is missing. The shell redirect hides the probe's
  // output.
  if (std::system("perl -MPalm::Datebook -e1 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Palm::Datebook (libpalm-perl) is not installed";
  }
  TempDir dir;
  std::vector<TestRecord> fixtures;
  // Cut-short cases are left out, since Palm::Datebook reads no sensible record from them.
  for (const DateBookCase& c : DateBookCases()) {
    if (!c.cut_short) fixtures.push_back({c.data});
  }
  testing::WriteFileBytes(dir.File("fixtures.pdb"), BuildPdb("Fixtures", "DATA", "date", fixtures));
  testing::WriteFileBytes(dir.File("read.pl"), kPalmDatebookScript);
  for (const std::string& file : {CorpusFile("DatebookDB.pdb"), dir.File("fixtures.pdb")}) {
    SCOPED_TRACE(file);
    // The script prints one line per record in list order.
    RunResult perl = testing::RunProgram("/usr/bin/perl", {dir.File("read.pl"), file});
    ASSERT_EQ(perl.exit_code, 0) << perl.err;
    std::vector<std::string> expected = Lines(perl.out);
    TPalmPilotDB db;
    db.OpenFile(file);
    ASSERT_EQ(expected.size(), db.RecordList().size());
    for (int i = 1; i <= static_cast<int>(expected.size()); ++i) {
      bool deleted = false;
      // The deleted flag is ignored here; every record is compared.
      std::optional<DateBookRecord> record = ReadDateBookRecord(db.ReadRecordData(i, &deleted));
      ASSERT_TRUE(record) << "record " << i;
      // Every record in both files must be read in full.
      EXPECT_FALSE(record->cut_short) << "record " << i;
      // The flag bits are turned into bools for "-" versus hex text.
      EXPECT_EQ(FieldsLine(*record, record->flags & date_book::kDescriptionFlag, record->flags & date_book::kNoteFlag),
                expected[static_cast<size_t>(i - 1)])
          << "record " << i;
    }
  }
}

// ---- Raw record dump ----

TEST(DbDump, RecordDumpLayout) {
  TempDir dir;
  // The literal is split after \x81 so that D, E and F are not read as more hex digits of that
  // escape. At 17 bytes the record needs two dump lines and holds a control byte, 0xE9 and 0x81.
  const std::string seventeen = "ABC\x1F\xE9\x81" "DEFGHIJKLM" "Q";
  ASSERT_EQ(seventeen.size(), 17u);
  std::vector<TestRecord> records = {
      {seventeen},
      {""},                       // 0 bytes
      {"gone", 0x80},             // deleted: its bytes are not shown
      {"0123456789abcdef"},       // exactly one line
  };
  testing::WriteFileBytes(dir.File("raw.pdb"), BuildPdb("Raw", "DATA", "memo", records));

  // The character column: bytes below 0x20 as ".", others as they are (C locale) or as their Windows-1252
  // character (UTF-8 console; "." where it has none).
  struct Case {
    std::string locale;
    std::string chars;
  } cases[] = {{"C", "ABC.\xE9\x81" "DEFGHIJKLM"}, {"C.UTF-8", "ABC.é.DEFGHIJKLM"}};
  for (const Case& c : cases) {
    // The UTF-8 case is skipped where the console charset does not follow the locale.
    if (c.locale.ends_with("UTF-8") && !testing::kConsoleCharsetFollowsLocale) continue;
    RunResult r = Dump(dir, {"raw"}, c.locale);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The empty record and the deleted one print only their "Record #" lines. The second dump line
    // holds "Q" alone, with 7 blank columns before "- " and 8 after.
    std::vector<std::string> expected = {
        "",
        "Record #0001 at offset 0000006E",
        "0000  41 42 43 1F E9 81 44 45 - 46 47 48 49 4A 4B 4C 4D   \"" + c.chars + "\"",
        "0010  51 " + std::string(7 * 3, ' ') + "- " + std::string(8 * 3, ' ') + "  \"Q" + std::string(15, '.') +
            "\"",
        "Record #0002 at offset 0000007F",
        "Record #0003 at offset 0000007F",
        "Record #0004 at offset 00000083",
        "0000  30 31 32 33 34 35 36 37 - 38 39 61 62 63 64 65 66   \"0123456789abcdef\"",
    };
    EXPECT_EQ(AfterHeader(ReportLines(r)), expected) << c.locale;
  }
}

TEST(DbDump, RecordNumbersAboveNineThousandNineHundredNinetyNine) {
  TempDir dir;
  // Every record but the last is empty, so all of them start at the end of the record list.
  std::vector<TestRecord> records(10001);
  records.back().data = "z";
  testing::WriteFileBytes(dir.File("many.pdb"), BuildPdb("Many", "DATA", "memo", records));
  RunResult r = Dump(dir, {"many.pdb"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = ReportLines(r);
  // 14 header lines, the blank line, one line per record and one dump line for "z".
  ASSERT_EQ(lines.size(), 14u + 1u + 10001u + 1u);
  const std::string end = Hex8(78 + 8 * 10001);
  EXPECT_EQ(lines[13], "Records          : 10001");
  EXPECT_EQ(lines[15], "Record #0001 at offset " + end);
  EXPECT_EQ(lines[15 + 9998], "Record #9999 at offset " + end);
  // Record numbers widen past four digits instead of being cut.
  EXPECT_EQ(lines[15 + 9999], "Record #10000 at offset " + end);
  EXPECT_EQ(lines[15 + 10000], "Record #10001 at offset " + end);
  EXPECT_EQ(lines.back().substr(0, 9), "0000  7A ");
}

TEST(DbDump, HeaderIdsAndNameFromBuiltFile) {
  TempDir dir;
  // A 31-character name fills the 32-byte field except for its NUL.
  testing::WriteFileBytes(dir.File("ids.pdb"), BuildPdb(std::string(31, 'N'), "JfDb", "JBas", {{"abc"}}));
  RunResult r = Dump(dir, {"ids.pdb"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = ReportLines(r);
  ASSERT_GE(lines.size(), 17u);
  EXPECT_EQ(lines[0], "DataBase Name    : " + std::string(31, 'N'));
  EXPECT_EQ(lines[1], "Flags            : 0008");
  EXPECT_EQ(lines[2], "Version          : 1");
  EXPECT_EQ(lines[3], "Creation Time    : 02/03/01 04:05:06");
  EXPECT_EQ(lines[4], "Modification Time: 02/03/01 04:05:07");
  EXPECT_EQ(lines[6], "Modification No. : 00000007");
  // Type and creator print as their four bytes read little-endian, followed by the text. For
  // example, "JfDb" gives 6244664A.
  EXPECT_EQ(lines[9], "DataBase ID      : 6244664A JfDb");
  EXPECT_EQ(lines[10], "Application ID   : 7361424A JBas");
  // The seed bytes 11 22 33 44 print as 44332211, read the same way.
  EXPECT_EQ(lines[11], "Unique ID        : 44332211");
  EXPECT_EQ(lines[12], "Next Record ID   : 88776655");
  // A JFile 3.x database is dumped raw.
  EXPECT_EQ(lines[14], "");
  // One record: 78 + 8 = 0x56.
  EXPECT_EQ(lines[15], "Record #0001 at offset 00000056");
  EXPECT_EQ(lines[16].substr(0, 15), "0000  61 62 63 ");
}

// ---- Files that are no Palm database ----

// The header when the file holds one, then the check that fails, and exit code 1; no records.
TEST(DbDump, FilesThatAreNoPalmDatabase) {
  TempDir dir;
  std::string list_cut = BuildPdb("Bad", "JfD5", "JFi5", {{"x"}, {"y"}});
  // Byte 77 is the low byte of the record count. Raising it from 2 to 3 puts the list end at 78 +
  // 24 = 0x66, while the file holds 78 + 16 + 2 = 96 = 0x60 bytes.
  list_cut[77] = 3;
  std::string with_app_info = BuildPdb("App", "DATA", "memo", {{"x"}});
  // Bytes 52 to 55 hold the application-info offset. Setting the low byte gives 0x10, inside the
  // header. The file is 78 + 8 + 1 = 0x57 bytes long.
  with_app_info[55] = 0x10;  // application info inside the header
  std::string app_info_past_end = BuildPdb("App", "DATA", "memo", {{"x"}});
  // Byte 54 makes the offset 0x100, past the file's 0x57 bytes.
  app_info_past_end[54] = 0x01;  // 0x100
  struct Case {
    const char* name;
    std::string bytes;
    bool header;  // the header report is printed
    std::string problem;
  } cases[] = {
      {"empty", "", false, "the file holds 0 bytes, fewer than the 78 of a header"},
      {"shorter than a header", "Hello", false, "the file holds 5 bytes, fewer than the 78 of a header"},
      {"a text file", "Name,Phone\r\nAnn,555\r\n" + std::string(80, 'x') + "\r\n", true,
       "its record list of 30840 entries would end at 0003C40E, past the end of the file at 00000067"},
      {"a record list cut short", list_cut, true,
       "its record list of 3 entries would end at 00000066, past the end of the file at 00000060"},
      {"a record past the end",
       BuildPdb("Cut", "DATA", "memo", {}).substr(0, 76) + Hex("00 01  0000FFFF 00 000000"), true,
       "the offset 0000FFFF of record 1 lies past the end of the file at 00000056"},
      {"a record in the header", BuildPdb("In", "DATA", "memo", {{"a"}, {"b"}}).substr(0, 78) +
       Hex("00000010 00 000000  0000005E 00 000000") + "ab", true,
       "the offset 00000010 of record 1 lies before the end of the record list at 0000005E"},
      {"records out of order", BuildPdb("Out", "DATA", "memo", {{"a"}, {"b"}}).substr(0, 78) +
       Hex("0000005F 00 000000  0000005E 00 000000") + "ab", true,
       "the offset 0000005E of record 2 lies before the offset 0000005F of record 1"},
      {"application info in the header", with_app_info, true,
       "its application-info offset 00000010 lies before the end of the record list at 00000056"},
      {"application info past the end", app_info_past_end, true,
       "its application-info offset 00000100 lies past the end of the file at 00000057"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFileBytes(dir.File("file.pdb"), c.bytes);
    // Each case is checked with and without /I-, since both runs must fail the same way.
    for (const char* raw : {"", "/I-"}) {
      std::vector<std::string> args = {"file.pdb"};
      if (*raw) args.push_back(raw);
      RunResult r = Dump(dir, args);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, "dbdump: file.pdb is not a Palm database: " + c.problem + "\n");
      std::vector<std::string> lines = ReportLines(r);
      // The 14 header lines appear only when the file holds a full header. Nothing else reaches
      // stdout.
      ASSERT_EQ(lines.size(), c.header ? 14u : 0u) << r.out;
      if (c.header) {
        EXPECT_EQ(lines[13].substr(0, 19), "Records          : ");
      }
    }
  }
}

// ---- JFile report ----

// Offsets of the records of a saved database, as the record list holds them.
std::vector<std::string> RecordOffsets(const std::string& path) {
  // Offsets come from the saved file's record list, so the expected rows do not depend on the size
  // of the JFile layout. Records are counted from 1.
  TPalmPilotDB db;
  db.OpenFile(path);
  std::vector<std::string> offsets;
  for (int r = 1; r <= db.Header().record_count; ++r) offsets.push_back(Hex8(db.RecordOffset(r)));
  return offsets;
}

// Four fields (a BOOLEAN with a short name, a LIST with a popup list), two records with a multi-line value,
// non-ASCII Windows-1252 text and a carriage return.
void WritePeople(const std::string& path) {
  // The data covers the cases that the JFile report converts: Windows-1252 bytes 0xFC, 0xE9 and
  // 0xF6, a line feed inside a value, and a tab and CR that are printed as they are.
  TJFILE db;
  db.CreateNew(path);
  db.SetFieldCount(4);
  db.SetFieldName("Name", 1);
  db.SetFieldType(field_type::kString, 1);
  db.SetFieldName("Ok", 2);
  db.SetFieldType(field_type::kBoolean, 2);
  db.SetFieldName("Color", 3);
  db.SetFieldType(field_type::kList, 3);
  db.SetPopupValue("Red", 1, 3);
  db.SetPopupValue("Gr\xFCn", 2, 3);
  db.SetFieldName("Not\xE9s", 4);
  db.SetFieldType(field_type::kString, 4);
  db.SetRecordCount(2);
  db.SetFieldValue("Ann", 1, 1);
  db.SetFieldValue("TRUE", 2, 1);
  db.SetFieldValue("Red", 3, 1);
  db.SetFieldValue("line1\nline2", 4, 1);
  db.SetFieldValue("Bj\xF6rn Borg", 1, 2);
  db.SetFieldValue("FALSE", 2, 2);
  db.SetFieldValue("Gr\xFCn", 3, 2);
  db.SetFieldValue("tab\there\rx", 4, 2);
  db.SaveAs("Caf\xE9 People");
}

TEST(DbDump, JFileReport) {
  TempDir dir;
  WritePeople(dir.File("people.pdb"));
  std::vector<std::string> offsets = RecordOffsets(dir.File("people.pdb"));
  ASSERT_EQ(offsets.size(), 2u);
  // In the C locale the record table is converted to code page 850, while field names and popup
  // values keep their raw bytes. On UTF-8 the line feed shows as ¤.
  struct Case {
    std::string locale;
    std::string row1;  // the cells of each record after the offset
    std::string row2;
    std::string e_acute, u_umlaut;  // the database's Windows-1252 text printed as it stands
  } cases[] = {
      // Code page 850: the record table's ö is 0x94, ü 0x81, the line feed 0xCF; names and popup values keep
      // the database's bytes.
      {"C", " Ann        TRUE  Red   line1\xCFline2", " Bj\x94rn Borg FALSE Gr\x81n  tab\there\rx", "\xE9", "\xFC"},
      {"C.UTF-8", " Ann        TRUE  Red   line1¤line2", " Björn Borg FALSE Grün  tab\there\rx", "é", "ü"},
  };
  for (const Case& c : cases) {
    if (c.locale.ends_with("UTF-8") && !testing::kConsoleCharsetFollowsLocale) continue;
    RunResult r = Dump(dir, {"people"}, c.locale);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = ReportLines(r);
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[0], "DataBase Name    : Caf" + c.e_acute + " People");
    EXPECT_EQ(lines[9], "DataBase ID      : 3544664A JfD5");
    EXPECT_EQ(lines[10], "Application ID   : 3569464A JFi5");
    EXPECT_EQ(lines[13], "Records          : 2");
    std::vector<std::string> expected = {
        "Category         : 0",
        "Read/Only        : FALSE",
        "",
        "Field  1 (Name)  is of type STRING",
        "Field  2 (Ok)    is of type BOOLEAN",
        "Field  3 (Color) is of type LIST",
        "Field  4 (Not" + c.e_acute + "s) is of type STRING",
        "",
        "Field  3 (Color) PopUp List: Red Gr" + c.u_umlaut + "n",
        "",
        "Rec#  Offset  Name       Ok    Color Not" + c.e_acute + "s",
        "0001 " + offsets[0] + c.row1,
        "0002 " + offsets[1] + c.row2,
    };
    EXPECT_EQ(AfterHeader(lines), expected) << c.locale;
  }

  // Raw: the records as hex dumps, no JFile sections.
  RunResult raw = Dump(dir, {"people.pdb", "/I-"});
  ASSERT_EQ(raw.exit_code, 0) << raw.err;
  std::vector<std::string> lines = AfterHeader(ReportLines(raw));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Record #0001 at offset " + offsets[0]);
  EXPECT_EQ(lines[2].substr(0, 6), "0000  ");
  EXPECT_EQ(raw.out.find("Category"), std::string::npos);
}

// With no fields, the field list and popup sections are each an empty line. The title row keeps
// only "Rec#  Offset ", and each row only its offset.
TEST(DbDump, JFileWithoutFields) {
  TempDir dir;
  {
    TJFILE db;
    db.CreateNew(dir.File("empty.pdb"));
    db.SetFieldCount(0);
    db.SetRecordCount(2);
    db.SetCategory(3);
    db.SetReadOnly(true);
    db.SaveAs("Empty");
  }
  std::vector<std::string> offsets = RecordOffsets(dir.File("empty.pdb"));
  ASSERT_EQ(offsets.size(), 2u);
  RunResult r = Dump(dir, {"empty"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> expected = {
      "Category         : 3",
      "Read/Only        : TRUE",
      "",
      "",
      "Rec#  Offset ",
      "0001 " + offsets[0],
      "0002 " + offsets[1],
  };
  EXPECT_EQ(AfterHeader(ReportLines(r)), expected);
}

// ---- The device corpus against the independent reader ----

// Each record's bytes back from the hex dump lines that follow each "Record #" line.
std::vector<std::string> RecordsFromDump(const std::vector<std::string>& lines) {
  std::vector<std::string> records;
  // Index 15 is the first line after the header and its blank line.
  for (size_t i = 15; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("Record #", 0) == 0) {
      records.emplace_back();
      continue;
    }
    // Lines before the first "Record #" line are skipped.
    if (records.empty()) continue;
    // The first quote opens the character column, since the hex part holds only digits, spaces and
    // "-". Quotes inside the characters therefore do not matter.
    size_t quote = line.find('"');
    // Skips the 6-character offset prefix. The "-" column separator is blanked below, and the
    // padding spaces go to Hex with the digits.
    std::string hex = line.substr(6, quote - 6);
    for (char& c : hex) {
      if (c == '-') c = ' ';
    }
    records.back() += Hex(hex);
  }
  return records;
}

TEST(DbDump, DeviceCorpusAgainstPalmPdb) {
  if (!testing::PalmPdbAvailable()) GTEST_SKIP() << "Palm::PDB (libpalm-pdb-perl) is not installed";
  TempDir dir;
  for (const char* file : kCorpus) {
    testing::PalmPdbView view = testing::ReadWithPalmPdb(CorpusFile(file));
    ASSERT_TRUE(view.ok) << file << ": " << view.error;
    testing::WriteFileBytes(dir.File(file), testing::ReadFileBytes(CorpusFile(file)));

    RunResult r = Dump(dir, {file});
    ASSERT_EQ(r.exit_code, 0) << file << ": " << r.err;
    std::vector<std::string> lines = ReportLines(r);
    ASSERT_GE(lines.size(), 15u) << file;
    // Built the way dbdump prints the IDs: the four type bytes read little-endian. "DATA" gives
    // 41544144 in DateBookReport.
    const std::string type_hex = Hex8(GetLittle32(reinterpret_cast<const uint8_t*>(view.type.data())));
    const std::string creator_hex = Hex8(GetLittle32(reinterpret_cast<const uint8_t*>(view.creator.data())));
    EXPECT_EQ(lines[0], "DataBase Name    : " + view.name) << file;
    EXPECT_EQ(lines[9], "DataBase ID      : " + type_hex + " " + view.type) << file;
    EXPECT_EQ(lines[10], "Application ID   : " + creator_hex + " " + view.creator) << file;
    EXPECT_EQ(lines[13], "Records          : " + std::to_string(view.records.size())) << file;
    EXPECT_EQ(lines[14], "") << file;

    // The raw run's header lines must be the same as the normal run's before its records are
    // compared.
    RunResult raw = Dump(dir, {file, "/I-"}, "C.UTF-8");
    ASSERT_EQ(raw.exit_code, 0) << file << ": " << raw.err;
    std::vector<std::string> raw_lines = ReportLines(raw);
    EXPECT_EQ(std::vector<std::string>(raw_lines.begin(), raw_lines.begin() + 14),
              std::vector<std::string>(lines.begin(), lines.begin() + 14))
        << file;
    std::vector<std::string> records = RecordsFromDump(raw_lines);
    ASSERT_EQ(records.size(), view.records.size()) << file;
    for (size_t i = 0; i < records.size(); ++i) {
      // Deleted records are skipped, because dbdump does not show their bytes.
      if (view.record_attributes[i] & 0x80) continue;
      EXPECT_EQ(testing::ToHex(records[i]), testing::ToHex(view.records[i])) << file << " record " << i + 1;
    }
  }
}

}  // namespace
}  // namespace jf
