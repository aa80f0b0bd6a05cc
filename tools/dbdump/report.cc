#include "tools/dbdump/report.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <string_view>
#include <vector>

#include "common/block_writer.h"
#include "common/chunk_buffer.h"
#include "common/chunked_output.h"
#include "common/coding.h"
#include "common/dates.h"
#include "common/strings.h"
#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"
#include "platform/console_text.h"
#include "platform/std_output.h"
#include "tools/dbdump/date_book.h"

namespace jf {

namespace {

constexpr size_t kDumpBytesPerLine = 16;
constexpr size_t kDumpHalfLine = 8;
// Offsets within a record print with at least this many hex digits.
constexpr size_t kDumpOffsetDigits = 4;
constexpr int kBooleanColumnWidth = 5;

// Standard output as a sink.
class StdOutSink : public ByteSink {
 public:
  void Write(const void* buffer, size_t n) override { Out(std::string_view(static_cast<const char*>(buffer), n)); }
};

// The report's lines, handed to standard output in large blocks as they are made. What is gathered reaches it
// also when an error ends the report, before the error is shown.
class ReportOut {
 public:
  ~ReportOut() { out_.Flush(); }  // standard output never raises: it notes a failure for the run's end
  void Line(std::string_view text = {}) {
    out_.Put(text);
    out_.Put("\r\n");
  }
  BlockWriter& Writer() { return out_; }

 private:
  StdOutSink sink_;
  BlockWriter out_{sink_};
};

constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
// The bytes of a record line besides its values and the blanks before them: number, offset, CR LF.
constexpr size_t kLineFrame = 4 + 1 + 8 + 2;
// More records than a database holds.
constexpr size_t kMaxRecords = 65536;

// The four stored bytes of an id as the header report shows them: read as a little-endian number.
std::string StoredBytesHex(const FourBytes& id) { return HexLong(GetLittle32(id.data())); }

// Cut or filled with blanks to exactly width characters (record values may be longer than a short text).
std::string PadToWidth(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// Database text printed as it stands: converted on a UTF-8 console (after any padding, one character per byte).
std::string Shown(const std::string& text) { return DatabaseTextToUtf8Console(text); }

std::string RecordNumber(int r) { return PatternNumber(r, "0000"); }

std::string FieldNumber(int i) { return PatternNumber(i, " 0"); }

std::string TwoDigits(uint8_t v) { return PatternNumber(v, "00"); }

// A record offset of a dump line: 4 hex digits, more when the record is longer than 64 KiB.
std::string DumpOffset(size_t offset) {
  std::string hex = HexLong(static_cast<uint32_t>(offset));
  size_t first = std::min(hex.find_first_not_of('0'), hex.size() - kDumpOffsetDigits);
  return hex.substr(first);
}

std::string HexDumpLine(std::string_view data, size_t start) {
  std::string line = DumpOffset(start) + "  ";
  std::string chars;
  for (size_t k = 0; k < kDumpBytesPerLine; ++k) {
    if (k == kDumpHalfLine) line += "- ";
    size_t at = start + k;
    if (at < data.size()) {
      uint8_t b = static_cast<uint8_t>(data[at]);
      line += HexByte(b) + " ";
      chars += DumpCharToConsole(b);
    } else {
      line += "   ";
      chars += ".";
    }
  }
  return line + "  \"" + chars + "\"";
}

bool IsDateBook(const PalmHeader& header) {
  return header.type == IdBytes("DATA") && header.creator == IdBytes("date");
}

// The date book's line: the event's date, its time, and its description. A record that ends before the parts its
// flags name shows the line up to ": ".
std::string DateBookLine(const DateBookRecord& r) {
  DateTimeParts parts;
  parts.year = r.date.year;
  parts.month = r.date.month;
  parts.day = r.date.day;
  // A date no calendar has (a damaged record) shows its stored numbers.
  const std::string date = IsValidDate(r.date.year, r.date.month, r.date.day)
                               ? ShortDateRendering(r.date.day, r.date.month, r.date.year)
                               : FormatDateTime(ShortDateFormat(), parts);
  std::string line = "  Created at " + date;
  if (r.HasTime()) {
    line += " at " + TwoDigits(r.start_hour) + ":" + TwoDigits(r.start_minute) + " to " + TwoDigits(r.end_hour) +
            ":" + TwoDigits(r.end_minute);
  } else {
    line += ", no time";
  }
  return line + ": " + Shown(r.description);
}

// The longest value of each field 1..n (index 0 unused) over records [from, to), record by record, so that each
// record's bytes are gone through once, in order.
std::vector<size_t> LongestValues(const TJFILE& db, int n, int from, int to) {
  std::vector<size_t> longest(static_cast<size_t>(n) + 1, 0);
  std::vector<std::string_view> record;
  for (int r = from; r < to; ++r) {
    db.RecordValueViews(r, record);
    for (int i = 1; i <= n; ++i) {
      size_t& w = longest[static_cast<size_t>(i)];
      w = std::max(w, ValueOf(record, i).size());
    }
  }
  return longest;
}

// The same over all records: the later half on a thread of its own once there are enough records to pay for it
// (each thread reads only its own records).
std::vector<size_t> LongestValues(const TJFILE& db, int n, int records) {
  if (records < kRecordsPerChunk) return LongestValues(db, n, 1, records + 1);
  const int middle = 1 + records / 2;
  std::future<std::vector<size_t>> later =
      std::async(std::launch::async, [&db, n, middle, records] { return LongestValues(db, n, middle, records + 1); });
  std::vector<size_t> longest = LongestValues(db, n, 1, middle);
  const std::vector<size_t> longest_later = later.get();
  for (size_t i = 0; i < longest.size(); ++i) longest[i] = std::max(longest[i], longest_later[i]);
  return longest;
}

}  // namespace

void PrintHeaderReport(TPalmPilotDB& db) {
  ReportOut out;
  const PalmHeader& h = db.Header();
  out.Line("DataBase Name    : " + DatabaseTextToUtf8Console(h.name, true));  // one line, whatever it holds
  out.Line("Flags            : " + HexWord(h.attributes));
  out.Line("Version          : " + IntegerText(h.version));
  out.Line("Creation Time    : " + PalmTimeText(h.creation_time));
  out.Line("Modification Time: " + PalmTimeText(h.modification_time));
  out.Line("Backup Time      : " + PalmTimeText(h.backup_time));
  out.Line("Modification No. : " + HexLong(h.modification_number));
  out.Line("Application Info : " + HexLong(h.app_info_offset));
  out.Line("Sort Info        : " + HexLong(h.sort_info_offset));
  out.Line("DataBase ID      : " + StoredBytesHex(h.type) + " " + Shown(IdText(h.type)));
  out.Line("Application ID   : " + StoredBytesHex(h.creator) + " " + Shown(IdText(h.creator)));
  out.Line("Unique ID        : " + StoredBytesHex(h.unique_id_seed));
  out.Line("Next Record ID   : " + StoredBytesHex(h.next_record_list_id));
  out.Line("Records          : " + IntegerText(h.record_count));
}

bool IsReportedAsJFile(const PalmHeader& h) {
  const std::optional<DataBaseMode> layout = LayoutOfTypeAndCreator(h.type, h.creator);
  return layout && *layout != DataBaseMode::STD;
}

void PrintRecordReport(TPalmPilotDB& db, bool interpret) {
  ReportOut out;
  out.Line();
  const bool date_book = interpret && IsDateBook(db.Header());
  const int entries = static_cast<int>(db.RecordList().size());
  for (int i = 1; i <= entries; ++i) {
    out.Line("Record #" + RecordNumber(i) + " at offset " + HexLong(db.RecordOffset(i)));
    bool deleted = false;
    const std::string data = db.ReadRecordData(i, &deleted);
    if (deleted) continue;
    std::optional<DateBookRecord> event = date_book ? ReadDateBookRecord(data) : std::nullopt;
    if (event) {
      out.Line(DateBookLine(*event));
      // A record cut short shows its bytes as well, so nothing it holds is hidden.
      if (!event->cut_short) continue;
    }
    for (size_t start = 0; start < data.size(); start += kDumpBytesPerLine) out.Line(HexDumpLine(data, start));
  }
}

void PrintJFileReport(const TJFILE& db) {
  ReportOut out;
  const int n = db.GetFieldCount();
  const int records = db.RecordCount();

  out.Line("Category         : " + IntegerText(db.GetCategory()));
  out.Line(std::string("Read/Only        : ") + (db.GetReadOnly() ? "TRUE" : "FALSE"));
  out.Line();

  std::vector<size_t> width = LongestValues(db, n, records);
  size_t longest_name = 0;
  size_t longest_list_name = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string name = db.GetFieldName(i);
    size_t& w = width[static_cast<size_t>(i)];
    w = std::max(w, name.size());
    if (db.GetFieldType(i) == field_type::kBoolean) w = std::max<size_t>(w, kBooleanColumnWidth);
    longest_name = std::max(longest_name, name.size());
    if (db.GetFieldType(i) == field_type::kList) longest_list_name = std::max(longest_list_name, name.size());
  }

  for (int i = 1; i <= n; ++i) {
    out.Line("Field " + FieldNumber(i) + " " + Shown(PadToWidth("(" + db.GetFieldName(i) + ")", longest_name + 2)) +
             " is of type " + db.GetFieldTypeName(i));
  }
  out.Line();

  for (int i = 1; i <= n; ++i) {
    if (db.GetFieldType(i) != field_type::kList) continue;
    std::string line = "Field " + FieldNumber(i) + " " +
                       Shown(PadToWidth("(" + db.GetFieldName(i) + ")", longest_list_name + 2)) + " PopUp List:";
    for (int j = 1; j <= db.PopupCount(i); ++j) line += " " + Shown(db.GetPopupValue(j, i));
    out.Line(line);
  }
  if (longest_list_name > 0) out.Line();

  std::string head = "Rec#  Offset ";
  for (int i = 1; i <= n; ++i) {
    const std::string name = db.GetFieldName(i);
    head += " " + Shown(i == n ? name : PadToWidth(name, width[static_cast<size_t>(i)]));
  }
  out.Line(head);

  // Each column's width to pad its values to (none for the last) and whether its values show other than stored.
  struct Column {
    size_t pad = 0;
    bool boolean = false;
  };
  std::vector<Column> columns(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    columns[static_cast<size_t>(i)] = {i != n ? width[static_cast<size_t>(i)] : 0,
                                       db.GetFieldType(i) == field_type::kBoolean};
  }
  const ConsoleTextWriter shown(true, CurrentConsoleCharset());
  // Record lines depend on nothing but their record, so they are made in chunks on both cores, each chunk's lines
  // written straight into the memory it is handed on in. A chunk of lines at their longest holds twice what reaches
  // the output without another copy, so that it still does while its lines average half their longest; the two
  // chunks in memory at once stay small (larger ones were no faster), bounded by their longest lines.
  size_t longest_line = kLineFrame;
  for (int i = 1; i <= n; ++i) longest_line += 1 + width[static_cast<size_t>(i)];
  const size_t lines = BlockWriter::kThroughFrom * 2 / longest_line + 1;
  const int per_chunk = static_cast<int>(std::clamp<size_t>(lines, kRecordsPerChunk, kMaxRecords));
  // Room for a chunk of lines at their longest, and a quarter more for characters of more than one byte.
  const size_t chunk_bytes = static_cast<size_t>(per_chunk) * longest_line / 4 * 5;
  PutChunksMadeInto(1, records + 1, per_chunk, [&](int from, int to, std::string& bytes) {
    ChunkBuffer buffer(bytes, chunk_bytes);
    std::vector<std::string_view> record;
    for (int r = from; r < to; ++r) {
      db.RecordValueViews(r, record);
      buffer.Put(RecordNumber(r));
      buffer.Put(' ');
      buffer.Put(HexLong(db.RecordOffset(r)));
      for (int i = 1; i <= n; ++i) {
        const Column& column = columns[static_cast<size_t>(i)];
        const size_t w = column.pad;
        // Only a BOOLEAN value shows other than it is stored, and only it may be longer than its column.
        std::string_view value = ValueOf(record, i);
        if (column.boolean) {
          value = db.DisplayText(i, value);
          if (i != n) value = value.substr(0, w);
        }
        char* at = buffer.Room(1 + ConsoleTextWriter::Room(value.size()) + w + sizeof kBlanks);
        *at++ = ' ';
        at = shown.Write(at, value);
        // The blanks up to the column's width, written sixteen at a time into the room to spare.
        if (value.size() < w) {
          const size_t blanks = w - value.size();
          for (size_t k = 0; k < blanks; k += sizeof kBlanks) std::memcpy(at + k, kBlanks, sizeof kBlanks);
          at += blanks;
        }
        buffer.Used(at);
      }
      buffer.Put("\r\n");
    }
    return buffer.Size();
  }, out.Writer());
}

}  // namespace jf
