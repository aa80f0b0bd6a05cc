#include "tools/ambrel/input_reader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "base/errors.h"
#include "common/both_cores.h"
#include "common/strings.h"
#include "jfile/interchange/csv_delimiters.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/utf8_csv.h"
#include "jfile/model/app_info.h"
#include "jfile/model/field_types.h"
#include "platform/memory.h"

namespace jf {
namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kBooleanFalse[] = "0";
constexpr char kBooleanTrue[] = "1";
constexpr size_t kTitleMax = pdb_layout::kMaxNameLength;
constexpr size_t kListScanWindow = 255;  // a list item must end within this many characters
// The room for cleaned values is made present in steps of a large page.
constexpr uintptr_t kRoomStep = uintptr_t{2} << 20;

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

std::string FieldNumberNote(int k, int n, size_t p) {
  return "(Field " + std::to_string(k) + " in record " + std::to_string(n) + " too long - " + std::to_string(p) +
         " bytes)";
}

// The value of key in the DEF section as it stands, empty when missing.
std::string DefValue(const ProfileDocument& def, const std::string& key) {
  return def.Get(kDefSection, key).value_or(std::string());
}

// Walks a DEF list value (Widths, Types) item by item: a comma is appended, and each item must end at a comma
// within the first kListScanWindow characters of what remains.
class ListScanner {
 public:
  explicit ListScanner(std::string value) : text_(std::move(value) + kComma) {}
  bool Next(std::string* item) {
    const size_t comma = text_.find(kComma, pos_);
    if (comma == std::string::npos || comma - pos_ >= kListScanWindow) return false;
    *item = text_.substr(pos_, comma - pos_);
    pos_ = comma + 1;
    return true;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// Stable order of popup items by their letters and digits, upper-cased.
void SortPopupItems(std::vector<std::string>& items) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(items.size());
  for (std::string& item : items) keyed.emplace_back(UpperLettersDigits(item), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  items.clear();
  for (auto& entry : keyed) items.push_back(std::move(entry.second));
}

// Turns the line-feed substitutes of text into line feeds.
void RestoreLineFeedsIn(std::span<char> text) {
  char* const end = text.data() + text.size();
  for (char* at = text.data(); at < end; ++at) {
    at = static_cast<char*>(std::memchr(at, kLineFeedSubstitute, static_cast<size_t>(end - at)));
    if (at == nullptr) return;
    *at = '\n';
  }
}

// Told of a value too long for its field: field k of kept line n, with its length p counting the NUL it would
// end with.
using LongValueSink = std::function<void(int k, int n, size_t p)>;

// What lines are read into: the lines, the largest field number stored, and where long values are told.
struct ReadInto {
  CsvLines& lines;
  int& field_count;
  const LongValueSink& long_value;
};

// Keeps value k (from 1) of kept line n as the reader keeps it: fields past 50 are dropped, line-feed
// substitutes restored when the value holds one (in its copy), the filter text stripped when asked, an oversized
// value cut and told. value lies in the lines' text when in_text, else it is copied. False when the filter drops
// the line (k is then 1); scratch holds what the filter looks at.
bool KeepValue(std::string_view value, bool in_text, bool holds_substitute, std::string& scratch, int k, int n,
               const ReaderOptions& options, const ReadInto& into) {
  if (k > kMaxFields) return true;
  const bool filtered = k == 1 && n > 1 && !options.filter.empty();
  if (holds_substitute && filtered) {
    // The filter looks at the value with its line feeds back.
    scratch.assign(value);
    RestoreLineFeedsIn(scratch);
    value = scratch;
    in_text = false;
    holds_substitute = false;
  }
  if (filtered) {
    if (!value.starts_with(options.filter)) return false;
    if (options.strip_filter) value.remove_prefix(options.filter.size());
  }
  if (value.size() + 1 > options.length_limit) {
    into.long_value(k, n, value.size() + 1);
    value = value.substr(0, options.length_limit == 0 ? 0 : options.length_limit - 1);
  }
  if (in_text && !holds_substitute) {
    into.lines.AddView(value);
  } else {
    // Restoring a line feed keeps the length, so the copy is restored where it lies.
    const std::span<char> copy = into.lines.AddCopy(value);
    if (holds_substitute) RestoreLineFeedsIn(copy);
  }
  if (k > into.field_count) into.field_count = k;
  return true;
}

void CheckKeptLines(int n, const std::string& file_name) {
  if (n > kMaxKeptLines) {
    throw ERangeError(file_name + ": more than " + std::to_string(kMaxKeptLines) +
                      " lines to convert (the field-name line counted)");
  }
}

void NoteTruncatedFields(int fields, const NoteSink& note) {
  if (fields > kMaxFields) {
    note("Input file truncated from " + std::to_string(fields) + " fields to " + std::to_string(kMaxFields) +
         " fields!");
  }
}

// Parses one line of the text (already free of carriage returns) and stores its values.
class LineParser {
 public:
  LineParser(const ReaderOptions& options, const ReadInto& into) : options_(options), into_(into) {}

  // Reads line as kept line n; line lies in the lines' text when in_text. Returns false when the filter drops it.
  // Sets *fields to the number of fields met on the line.
  bool Parse(std::string_view line, bool in_text, int n, int header_fields, int* fields) {
    const bool data_line = n > 1;
    const bool filtered = data_line && !options_.filter.empty();
    const size_t end = line.size();
    // Substitutes are few: the next one is looked for again only once a value starts past the last one found.
    const auto find_substitute = [&](size_t from) {
      const void* at = from < end ? std::memchr(line.data() + from, kLineFeedSubstitute, end - from) : nullptr;
      return at == nullptr ? end : static_cast<size_t>(static_cast<const char*>(at) - line.data());
    };
    size_t next_substitute = find_substitute(0);
    const auto holds_substitute = [&](size_t from, size_t to) {
      if (next_substitute < from) next_substitute = find_substitute(from);
      return next_substitute < to;
    };
    // The database stores a value only up to a NUL; a line free of them may lend its values' spans whole.
    into_.lines.MarkLineFreeOfNul(end == 0 || std::memchr(line.data(), '\0', end) == nullptr);
    CsvDelimiterScan scan(line);
    bool first_value_matched = false;
    size_t cur = 0;
    int k = 0;
    // A field-name line must begin with a quoted name; after that, and on data lines, a value may also stand
    // without quotes (a spreadsheet writes empty cells so), and runs to the next comma.
    while (cur < end && (line[cur] == kQuote || data_line || k > 0)) {
      const bool quoted = line[cur] == kQuote;
      if (quoted) ++cur;
      ++k;
      // The last field of a data line takes the rest of the line, so its value may hold a quote and a comma.
      // When the field-name line had more fields than are kept, field 50 is not the line's last field.
      const bool takes_rest = data_line && k == into_.field_count && header_fields <= kMaxFields;
      size_t value_end = end;  // where the value ends: at its closing quote or comma
      if (!quoted) {
        if (!takes_rest) value_end = std::min(scan.NextComma(cur), end);
      } else if (takes_rest) {
        if (cur == end) break;
        value_end = end - 1;  // the line's last byte stands for the closing quote
      } else {
        const size_t close = scan.NextQuoteComma(cur);
        if (close != CsvDelimiterScan::npos) {
          value_end = close;
        } else if (cur < end && line[end - 1] == kQuote) {
          value_end = end - 1;
        } else {
          break;
        }
      }
      const std::string_view value(line.data() + cur, value_end - cur);
      const bool substitute = holds_substitute(cur, value_end);
      if (in_text && !substitute && k <= kMaxFields && value.size() < options_.length_limit && !(k == 1 && filtered)) {
        // The value as it stands in the text, as KeepValue would keep it.
        into_.lines.AddView(value);
        if (k > into_.field_count) into_.field_count = k;
      } else if (!KeepValue(value, in_text, substitute, scratch_, k, n, options_, into_)) {
        *fields = k;
        return false;
      }
      if (k == 1) first_value_matched = true;
      // Past the value, its closing quote and the comma.
      cur = std::min(end, value_end + (quoted ? 2 : 1));
    }
    *fields = k;
    // A data line without a complete first value has nothing a filter could match.
    return !filtered || first_value_matched;
  }

 private:
  const ReaderOptions& options_;
  ReadInto into_;
  std::string scratch_;
};

// ReadCsvText for UTF-8: the text converted into the lines' room, record by record.
void ReadUtf8CsvText(const std::string& file_name, const ReaderOptions& options, AmbrelTables& tables,
                     const NoteSink& note) {
  const std::string_view input = tables.lines.Text();
  const std::span<char> out = tables.lines.Room();
  const std::string_view text(out.data(), out.size());
  Utf8CsvReader reader(input, out.first(input.size()), file_name + ", ");
  std::vector<CsvValueSpan> values;
  std::string scratch;
  const LongValueSink long_value = [&note](int k, int n, size_t p) { note(FieldNumberNote(k, n, p)); };
  const ReadInto into{tables.lines, tables.field_count, long_value};
  int n = 0;
  int header_fields = 0;
  while (!reader.AtEnd()) {
    const int line = reader.Line();
    // As in the file's own form, the last field of a data line takes the rest of the line when it has no quotes.
    const int rest_field = n >= 1 && header_fields <= kMaxFields ? tables.field_count : 0;
    reader.ReadRecord(values, rest_field);
    ++n;
    tables.lines.StartLine();
    // An empty first line is a database without fields.
    if (n == 1 && values.size() == 1 && values[0].length == 0) values.clear();
    const size_t fields = static_cast<size_t>(tables.field_count);
    if (n > 1 && header_fields <= kMaxFields && values.size() > fields) {
      // A value the database would have no field for is refused rather than dropped; empty ones hold nothing.
      for (size_t k = fields; k < values.size(); ++k) {
        if (values[k].length == 0) continue;
        throw EFormatError(file_name + ", line " + std::to_string(line) + ", field " + std::to_string(k + 1) +
                           ": more values than the field-name line names (" + std::to_string(fields) + ")");
      }
      values.resize(fields);
    }
    bool kept = true;
    for (size_t k = 0; k < values.size() && kept; ++k) {
      kept = KeepValue(text.substr(values[k].offset, values[k].length), true, false, scratch, static_cast<int>(k) + 1,
                       n, options, into);
    }
    if (!kept) {
      tables.lines.DropLastLine();
      --n;
      continue;
    }
    if (n == 1) {
      header_fields = static_cast<int>(values.size());
      NoteTruncatedFields(header_fields, note);
    }
    CheckKeptLines(n, file_name);
  }
}

}  // namespace

size_t CsvLines::EndOfLine(int line) const {
  return static_cast<size_t>(line) < line_first_.size() ? line_first_[static_cast<size_t>(line)] : spans_->size();
}

std::string_view CsvLines::Value(int line, int field) const {
  if (line < 1 || line > Count() || field < 1) return {};
  const size_t first = line_first_[static_cast<size_t>(line - 1)];
  const size_t last = EndOfLine(line);
  const size_t index = first + static_cast<size_t>(field - 1);
  if (index >= last) return {};
  const Span& span = (*spans_)[index];
  return std::string_view(Base() + span.offset, span.length);
}

int CsvLines::ValueCount(int line) const {
  if (line < 1 || line > Count()) return 0;
  return static_cast<int>(EndOfLine(line) - line_first_[static_cast<size_t>(line - 1)]);
}

void CsvLines::Clear() {
  // A database may still hold the old bytes and spans; this holder lets go of them.
  text_ = SharedBytes();
  room_ = {};
  room_used_ = 0;
  room_present_ = 0;
  spans_ = std::make_shared<Spans>();
  line_first_.clear();
  line_first_.shrink_to_fit();
  free_of_nul_.clear();
  free_of_nul_.shrink_to_fit();
}

SharedBytes CsvLines::SharedText() const {
  const char* end = room_.empty() ? Base() + text_.bytes.size() : room_.data() + room_.size();
  return SharedBytes(text_.keeper, std::string_view(Base(), static_cast<size_t>(end - Base())));
}

std::span<TDATA::Slot> CsvLines::ViewSlots(int line, int count) {
  if (ValueCount(line) != count || count < 1) return {};
  const std::span<Span> spans(spans_->data() + line_first_[static_cast<size_t>(line - 1)], static_cast<size_t>(count));
  // A holder marks its own copies with the top bit of the offset, so views from far beyond the base cannot be
  // lent; nor can values holding a NUL, which the database stores cut. While the values lie in order in the
  // file's bytes, one look through the bytes they span (which hold nothing else but quotes and commas) finds a
  // NUL in any of them; a line with copies has each looked through.
  const auto holds_nul = [this](size_t from, size_t to) {
    return to > from && std::memchr(Base() + from, '\0', to - from) != nullptr;
  };
  // Every span lies below the top bit when the bytes and their room do.
  if (free_of_nul_[static_cast<size_t>(line - 1)] && SharedText().bytes.size() < TDATA::kOwnBit) return spans;
  const size_t from = spans.front().offset;
  size_t to = from;
  bool in_order = true;
  for (const Span& span : spans) {
    const size_t end = static_cast<size_t>(span.offset) + span.length;
    if (end >= TDATA::kOwnBit) return {};
    in_order = in_order && span.offset >= to;
    to = std::max(to, end);
  }
  if (in_order) return holds_nul(from, to) ? std::span<TDATA::Slot>() : spans;
  for (const Span& span : spans) {
    if (holds_nul(span.offset, static_cast<size_t>(span.offset) + span.length)) return {};
  }
  return spans;
}

namespace {

// Room for a value per 16 bytes of text, about what a CSV file holds, but never more than the lines kept can
// hold: the spans then rarely move as they grow, and room left over is never touched.
size_t SpansToReserve(size_t text_size) {
  constexpr size_t kBytesPerValue = 16;
  constexpr size_t kMostValues = static_cast<size_t>(kMaxKeptLines + 1) * kMaxFields;
  return std::min(text_size / kBytesPerValue, kMostValues);
}

}  // namespace

void CsvLines::Adopt(BytesWithRoom text) {
  Clear();
  text_ = std::move(text.bytes);
  room_ = text.room;
  spans_->reserve(SpansToReserve(text_.bytes.size()));
}

CsvLines CsvLines::SplitAt(size_t offset) {
  CsvLines part;
  part.text_ = text_;
  part.room_ = room_.subspan(offset);
  room_ = room_.first(offset);
  part.spans_->reserve(SpansToReserve(text_.bytes.size() - offset));
  return part;
}

void CsvLines::Append(CsvLines&& part) {
  // The part's room lies right after these lines' room.
  const size_t offset = room_.size();
  room_ = std::span<char>(room_.data(), offset + part.room_.size());
  if (part.room_used_ > 0) room_used_ = offset + part.room_used_;
  if (part.room_present_ > 0) room_present_ = offset + part.room_present_;
  const uint32_t first = static_cast<uint32_t>(spans_->size());
  // The part's spans are given back as they are copied, so that both copies are never held whole at once.
  Spans& from = *part.spans_;
  spans_->reserve(spans_->size() + from.size());
  constexpr size_t kStep = (size_t{2} << 20) / sizeof(Span);
  for (size_t at = 0; at < from.size(); at += kStep) {
    const size_t count = std::min(kStep, from.size() - at);
    spans_->insert(spans_->end(), from.begin() + static_cast<ptrdiff_t>(at),
                   from.begin() + static_cast<ptrdiff_t>(at + count));
    ReleaseMemory(from.data() + at, count * sizeof(Span));
  }
  for (const uint32_t line : part.line_first_) line_first_.push_back(first + line);
  free_of_nul_.insert(free_of_nul_.end(), part.free_of_nul_.begin(), part.free_of_nul_.end());
  part.Clear();
}

void CsvLines::StartLine() {
  line_first_.push_back(static_cast<uint32_t>(spans_->size()));
  free_of_nul_.push_back(false);
}

void CsvLines::DropLastLine() {
  if (line_first_.empty()) return;
  // The copies the line made go with it: they are the last ones in the room.
  const size_t room_offset = static_cast<size_t>(room_.data() - Base());
  Spans& spans = *spans_;
  for (size_t k = line_first_.back(); k < spans.size(); ++k) {
    if (!room_.empty() && spans[k].offset >= room_offset && spans[k].offset - room_offset < room_used_) {
      room_used_ = spans[k].offset - room_offset;
      break;
    }
  }
  spans.resize(line_first_.back());
  line_first_.pop_back();
  free_of_nul_.pop_back();
}

std::span<char> CsvLines::AddCopy(std::string_view value) {
  if (value.size() > room_.size() - room_used_) throw ERangeError("the room for cleaned values is used up");
  if (room_used_ + value.size() > room_present_) {
    // The room is made present a large page at a time, ahead of the copies: page by page, the faults cost more
    // than the copies (a file whose values hold line feeds copies a good part of itself).
    const uintptr_t start = reinterpret_cast<uintptr_t>(room_.data());
    const uintptr_t step_end = (start + room_used_ + value.size() + kRoomStep - 1) & ~(kRoomStep - 1);
    const size_t present = std::min(room_.size(), static_cast<size_t>(step_end - start));
    MakePresent(room_.data() + room_present_, present - room_present_);
    room_present_ = present;
  }
  char* const at = room_.data() + room_used_;
  std::copy(value.begin(), value.end(), at);
  room_used_ += value.size();
  AddView(std::string_view(at, value.size()));
  return std::span<char>(at, value.size());
}

void AmbrelTables::ResetForFile() {
  lines.Clear();
  field_count = 0;
  find_field = 0;
  find_text.clear();
  filter_field = 0;
  filter_text.clear();
  first_column = 0;
  sort_fields = {};
  title = kDefaultTitle;
}

bool ReadCsvText(std::string bytes, const std::string& file_name, const ReaderOptions& options,
                 AmbrelTables& tables, const NoteSink& note) {
  const size_t room = bytes.size();
  return ReadCsvText(BytesWithRoom(bytes, room), file_name, options, tables, note);
}

namespace {

// A value too long for its field met in the second half of the data lines, its line numbered as if that half
// came right after the field-name line.
struct LongValue {
  int k;
  int n;
  size_t p;
};

// Reads the data lines in text (whole lines, after the field-name line) into `into`, numbering the kept ones on
// from *n, the lines kept before them. Once more than kMaxKeptLines are kept, raises ERangeError naming file_name
// when raise_at_limit, else stops reading.
void ReadDataLines(std::string_view text, const std::string& file_name, const ReaderOptions& options,
                   int header_fields, bool raise_at_limit, const ReadInto& into, int* n) {
  LineParser parser(options, into);
  ForEachCsvLine(text, [&](std::string_view line, bool copy) {
    into.lines.StartLine();
    int fields = 0;
    if (!parser.Parse(line, !copy, *n + 1, header_fields, &fields)) {
      into.lines.DropLastLine();
      return true;
    }
    ++*n;
    if (*n <= kMaxKeptLines) return true;
    if (raise_at_limit) CheckKeptLines(*n, file_name);
    return false;
  });
}

// The length of the text before its Ctrl-Z, as CsvTextLength gives it. From two_cores_from bytes the text is
// looked through in two halves at once, so that its pages, read here for the first time, are read on both cores.
size_t TextLengthOnBothCores(std::string_view whole, size_t two_cores_from) {
  if (whole.size() < two_cores_from) return CsvTextLength(whole);
  const size_t half = whole.size() / 2;
  size_t ends[2] = {half, whole.size()};
  SplitOnBothCores(2, 2, [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      ends[k] = k == 0 ? CsvTextLength(whole.substr(0, half)) : half + CsvTextLength(whole.substr(half));
    }
  });
  return ends[0] < half ? ends[0] : ends[1];
}

}  // namespace

bool ReadCsvText(BytesWithRoom bytes, const std::string& file_name, const ReaderOptions& options,
                 AmbrelTables& tables, const NoteSink& note) {
  // Every span counts from the first byte, past the room the same size as the text (and a page between).
  constexpr size_t kMostBytes = (std::numeric_limits<uint32_t>::max() >> 1) - (size_t{1} << 16);
  if (bytes.bytes.bytes.size() > kMostBytes) {
    throw ERangeError(file_name + ": the file is too large to convert");
  }
  tables.lines.Adopt(std::move(bytes));
  if (options.dialect == TextDialect::kUtf8) {
    try {
      ReadUtf8CsvText(file_name, options, tables, note);
    } catch (const EFormatError&) {
      tables.lines.Clear();
      throw;
    }
    return true;
  }
  const std::string_view whole = tables.lines.Text();
  const std::string_view text = whole.substr(0, TextLengthOnBothCores(whole, options.two_cores_from));
  const size_t first_line_feed = text.find('\n');
  const size_t header_end = first_line_feed == std::string_view::npos ? text.size() : first_line_feed + 1;

  const LongValueSink tell = [&note](int k, int n, size_t p) { note(FieldNumberNote(k, n, p)); };
  const ReadInto into{tables.lines, tables.field_count, tell};
  int n = 0;
  int header_fields = 0;
  bool is_csv = true;
  ForEachCsvLine(text.substr(0, header_end), [&](std::string_view line, bool copy) {
    n = 1;
    tables.lines.StartLine();
    LineParser(options, into).Parse(line, !copy, n, 0, &header_fields);
    // Text without field names marks some other kind of file; what follows is not read.
    is_csv = tables.lines.ValueCount(1) > 0 || line.empty();
    return false;
  });
  if (!is_csv) return false;
  NoteTruncatedFields(header_fields, note);

  // Once the field-name line has set the fields, every data line reads the same wherever it is met but for the
  // numbers of the kept lines: a long text is read in two halves at once, the second one's notes and line count
  // taken after the first's.
  const std::string_view data = text.substr(header_end);
  size_t split = data.size();
  if (header_fields > 0 && data.size() >= options.two_cores_from && tables.lines.Room().size() >= text.size()) {
    const size_t line_feed = data.find('\n', data.size() / 2);
    split = line_feed == std::string_view::npos ? data.size() : line_feed + 1;
  }
  if (split == data.size()) {
    ReadDataLines(data, file_name, options, header_fields, true, into, &n);
    return true;
  }
  CsvLines second = tables.lines.SplitAt(header_end + split);
  int second_field_count = tables.field_count;
  std::vector<LongValue> second_long;
  const LongValueSink keep = [&second_long](int k, int line, size_t p) { second_long.push_back({k, line, p}); };
  const ReadInto second_into{second, second_field_count, keep};
  int second_n = 1;
  SplitOnBothCores(2, 2, [&](size_t from, size_t to) {
    if (from == 0) ReadDataLines(data.substr(0, split), file_name, options, header_fields, true, into, &n);
    if (to == 2) ReadDataLines(data.substr(split), file_name, options, header_fields, false, second_into, &second_n);
  });
  tables.lines.Append(std::move(second));
  tables.field_count = std::max(tables.field_count, second_field_count);
  for (const LongValue& value : second_long) {
    const int line = n + value.n - 1;
    if (line > kMaxKeptLines + 1) break;  // reading alone would have stopped at this line
    note(FieldNumberNote(value.k, line, value.p));
  }
  CheckKeptLines(n + second_n - 1, file_name);
  return true;
}

namespace {

// From this many lines, the fields' types are inferred on both cores.
constexpr int kLinesInferredOnTwoCores = 4096;

// Field i's type from its values, as InferTypes gives it.
uint16_t InferType(const CsvLines& lines, int i) {
  std::vector<std::string_view> found;
  for (int line = 2; line <= lines.Count() && static_cast<int>(found.size()) < kInferenceValues; ++line) {
    const std::string_view value = lines.Value(line, i);
    if (value.empty() || std::find(found.begin(), found.end(), value) != found.end()) continue;
    found.push_back(value);
  }
  if (static_cast<int>(found.size()) >= kInferenceValues) return field_type::kString;
  const auto is_bit = [](std::string_view v) { return v == kBooleanFalse || v == kBooleanTrue; };
  if ((found.size() == 1 && is_bit(found[0])) || (found.size() == 2 && is_bit(found[0]) && is_bit(found[1]))) {
    return field_type::kBoolean;
  }
  const bool all_short = std::all_of(found.begin(), found.end(),
                                     [](std::string_view v) { return v.size() <= kListMaxValueLength; });
  if (lines.Count() > kListMinKeptLines && found.size() >= 2 && all_short) return field_type::kList;
  return field_type::kString;
}

}  // namespace

void InferTypes(AmbrelTables& tables, const std::vector<uint16_t>& given) {
  const size_t fields = static_cast<size_t>(std::max(tables.field_count, 0));
  // A field with few distinct values is looked at on every line: the fields are shared between both cores for a
  // long file, each writing only its own type.
  const size_t min_for_two =
      tables.lines.Count() >= kLinesInferredOnTwoCores ? 2 : std::numeric_limits<size_t>::max();
  SplitOnBothCores(fields, min_for_two, [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      if (k < given.size() && given[k] != field_type::kUnset) continue;
      tables.types[k] = InferType(tables.lines, static_cast<int>(k + 1));
    }
  });
}

std::vector<uint16_t> DefTypeCodes(const ProfileDocument& def, int field_count) {
  std::vector<uint16_t> codes(static_cast<size_t>(std::max(field_count, 0)), field_type::kUnset);
  ListScanner scan(DefValue(def, def_key::kTypes));
  std::string item;
  for (size_t i = 0; i < codes.size() && scan.Next(&item); ++i) codes[i] = TypeCodeOfName(item);
  return codes;
}

namespace {

// The DEF file's column widths and type names, one per field.
void ReadDefColumns(const ProfileDocument& def, const std::string& file_name, AmbrelTables& tables) {
  const int f = tables.field_count;
  {
    ListScanner scan(DefValue(def, def_key::kWidths));
    std::string item;
    for (int i = 1; i <= f && scan.Next(&item); ++i) {
      const int32_t width = TextToInteger(item);
      if (ConversionFailed()) break;
      CheckDefRange(width, kDefInt16Range, def_key::kWidths, file_name);
      tables.widths[static_cast<size_t>(i - 1)] = static_cast<int16_t>(width);
    }
  }
  const std::vector<uint16_t> codes = DefTypeCodes(def, f);
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != field_type::kUnset) tables.types[i] = codes[i];
  }
}

// The DEF file's title and the database's settings: sort fields, find and filter, first column, category and
// read-only flag.
void ReadDefSettings(const ProfileDocument& def, const std::string& file_name, AmbrelTables& tables) {
  if (std::string title = DefValue(def, def_key::kTitle); !title.empty()) {
    tables.title = Cut(Trimmed(std::move(title)), kTitleMax);
  }
  if (const std::string sort = DefValue(def, def_key::kSort); !sort.empty()) {
    const int count = std::min(kSortFieldCount, ListItemCount(sort));
    for (int j = 1; j <= count; ++j) {
      const int32_t v = TextToInteger(ListItem(sort, j));
      CheckDefRange(v, kDefUInt16Range, def_key::kSort, file_name);
      tables.sort_fields[static_cast<size_t>(j - 1)] = v;
    }
  }
  const auto read_field_and_text = [&](const char* key, int* field, std::string* text) {
    const std::string value = DefValue(def, key);
    const size_t comma = value.find(kComma);
    if (comma == std::string::npos) return;
    const int32_t number = TextToInteger(value.substr(0, comma));
    CheckDefRange(number, kDefUInt16Range, key, file_name);
    *field = number;
    *text = Cut(value.substr(comma + 1), kShortTextMax);
  };
  read_field_and_text(def_key::kFind, &tables.find_field, &tables.find_text);
  read_field_and_text(def_key::kFilter, &tables.filter_field, &tables.filter_text);
  if (const std::string v = DefValue(def, def_key::kFirstCol); !v.empty()) {
    const int32_t first_column = TextToInteger(v);
    CheckDefRange(first_column, kDefUInt16Range, def_key::kFirstCol, file_name);
    tables.first_column = first_column;
  }
  if (const std::string v = DefValue(def, def_key::kCategory); !v.empty()) {
    const int32_t category = TextToInteger(v);
    CheckDefRange(category, kDefCategoryRange, def_key::kCategory, file_name);
    tables.category = category;
  }
  if (const std::string v = DefValue(def, def_key::kReadOnly); !v.empty()) {
    tables.read_only = DefFlagIsTrue(v);
  }
}

// The popup lists of the LIST fields, sorted; a note for a list cut at the most entries a DEF list holds.
void ReadDefPopups(const ProfileDocument& def, AmbrelTables& tables, const NoteSink& note) {
  const int f = tables.field_count;
  for (int i = 1; i <= f; ++i) {
    if (tables.types[static_cast<size_t>(i - 1)] != field_type::kList) continue;
    const std::string value = DefValue(def, PopupKey(i));
    if (value.empty()) continue;
    const std::string text = value + kComma;
    std::vector<std::string>& items = tables.popups[static_cast<size_t>(i - 1)];
    size_t pos = 0;
    while (pos < text.size() && static_cast<int>(items.size()) < kMaxDefPopupEntries) {
      const size_t comma = text.find(kComma, pos);
      items.push_back(Cut(text.substr(pos, comma - pos), kShortTextMax));
      pos = comma + 1;
    }
    if (pos < text.size()) {
      note("PopUp list for field \"" + std::string(tables.lines.Value(1, i)) + "\" truncated to " +
           std::to_string(kMaxDefPopupEntries) + " entries.");
    }
    SortPopupItems(items);
  }

}

// The sort and filter presets.
void ReadDefPresets(const ProfileDocument& def, const std::string& file_name, AmbrelTables& tables) {
  for (int k = 1; k <= kPresetCount; ++k) {
    auto& preset = tables.sort_presets[static_cast<size_t>(k - 1)];
    preset = {};
    const std::string key = SortPresetKey(k);
    const std::vector<std::string> items = SplitPresetItems(DefValue(def, key), kSortPresetItems);
    for (size_t j = 0; j < items.size(); ++j) {
      preset[j] = Cut(items[j], kShortTextMax);
      if (j > 0) CheckDefRange(TextToInteger(preset[j]), kDefInt16Range, key, file_name);
    }
  }
  for (int k = 1; k <= kPresetCount; ++k) {
    FilterPreset preset;
    const std::string key = FilterPresetKey(k);
    const std::vector<std::string> items = SplitPresetItems(DefValue(def, key), kFilterPresetItems);
    const auto item = [&items](size_t index) { return index < items.size() ? items[index] : std::string(); };
    constexpr size_t kNameItem = 0;
    constexpr size_t kFirstTextItem = 1;
    constexpr size_t kNumberItem = kFirstTextItem + kFilterPresetTexts;
    constexpr size_t kFirstSmallItem = kNumberItem + 1;
    preset.name = Cut(item(kNameItem), kShortTextMax);
    for (size_t t = 0; t < preset.texts.size(); ++t) preset.texts[t] = Cut(item(kFirstTextItem + t), kShortTextMax);
    const int32_t number = TextToInteger(item(kNumberItem));
    CheckDefRange(number, kDefUInt16Range, key, file_name);
    preset.number = static_cast<uint16_t>(number);
    for (size_t s = 0; s < preset.small.size(); ++s) {
      const int32_t small = TextToInteger(item(kFirstSmallItem + s));
      CheckDefRange(small, kDefInt8Range, key, file_name);
      preset.small[s] = static_cast<int8_t>(small);
    }
    tables.filter_presets[static_cast<size_t>(k - 1)] = preset;
  }
}

}  // namespace

void ReadDefDocument(const ProfileDocument& def, const std::string& file_name, AmbrelTables& tables,
                     const NoteSink& note) {
  for (auto& popup : tables.popups) popup.clear();
  ReadDefColumns(def, file_name, tables);
  ReadDefSettings(def, file_name, tables);
  ReadDefPopups(def, tables, note);
  ReadDefPresets(def, file_name, tables);
  // A default may span lines; the exporter writes its line feeds as substitutes.
  for (int i = 1; i <= kMaxFields; ++i) {
    tables.defaults[static_cast<size_t>(i - 1)] = RestoreLineFeeds(DefValue(def, DefaultKey(i)));
  }
}

}  // namespace jf
