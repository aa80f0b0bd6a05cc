#include "jfile/interchange/csv_import.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "common/strings.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/def_import.h"
#include "jfile/interchange/utf8_csv.h"
#include "jfile/model/field_types.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"

namespace jf {
namespace {

constexpr char kPrefix[] = "ImportCSV: ";
constexpr char kReadingFormat[] = "Reading %s";
constexpr char kQuote = '"';
constexpr char kComma = ',';
// A popup list is collected from at most this many distinct values of at most kShortTextMax characters.
constexpr size_t kCollectedPopupValues = 100;

[[noreturn]] void Fail(const std::string& message) { throw EFormatError(kPrefix + message); }

// The field names of the first line: each in double quotes, separated by commas, cut to kMaxFieldNameLength.
std::vector<std::string> FieldNames(std::string_view line) {
  const std::string quoted_line = "\"" + std::string(line) + "\"";
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] != kQuote) Fail("Invalid field name line: " + quoted_line);
    const size_t close = line.find(kQuote, pos + 1);
    if (close == std::string_view::npos) Fail("Improperly formatted field name line: " + quoted_line);
    std::string name(line.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    if (pos < line.size()) {
      if (line[pos] != kComma) Fail("Invalid format of field name line: " + quoted_line);
      ++pos;
    }
    if (name.size() > static_cast<size_t>(kMaxFieldNameLength)) name.resize(kMaxFieldNameLength);
    if (name.empty()) Fail("Empty field name in field name line: " + quoted_line);
    names.push_back(std::move(name));
  }
  return names;
}

// Calls value(i, text) for fields 1..count of record r's line, each value in double quotes and ending at its
// first closing quote, followed by a comma or not; the text after the last field is ignored.
template <typename Visit>
void ParseRecord(std::string_view line, int count, int r, Visit&& value) {
  const std::string number = "#" + IntegerText(r);
  size_t pos = 0;
  for (int i = 1; i <= count; ++i) {
    if (pos >= line.size()) Fail("Invalid number of fields in record " + number);
    if (line[pos] != kQuote) Fail("Invalid field specification in record " + number);
    const size_t close = line.find(kQuote, pos + 1);
    if (close == std::string_view::npos) Fail("Invalid field termination in record " + number);
    value(i, line.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    if (pos < line.size() && line[pos] == kComma) ++pos;
  }
}

// The records of a UTF-8 file, the first holding the field names.
struct Utf8Records {
  std::vector<CsvValueSpan> values;
  std::vector<size_t> first;  // index into values of each record's first value
  size_t Count() const { return first.size(); }
  std::span<const CsvValueSpan> Record(size_t k) const {
    const size_t end = k + 1 < first.size() ? first[k + 1] : values.size();
    return std::span<const CsvValueSpan>(values).subspan(first[k], end - first[k]);
  }
};

// The field names of a UTF-8 file's first record, quoted or not, cut to kMaxFieldNameLength; an empty record
// (an empty line) holds none.
std::vector<std::string> Utf8FieldNames(std::string_view text, std::span<const CsvValueSpan> record) {
  std::vector<std::string> names;
  if (record.size() == 1 && record[0].length == 0) return names;
  std::string line;
  for (const CsvValueSpan& v : record) line += (line.empty() ? "" : ",") + std::string(text.substr(v.offset, v.length));
  for (const CsvValueSpan& v : record) {
    std::string name(text.substr(v.offset, std::min<size_t>(v.length, kMaxFieldNameLength)));
    if (name.empty()) Fail("Empty field name in field name line: \"" + line + "\"");
    names.push_back(std::move(name));
  }
  return names;
}

// Calls value(i, text) for fields 1..count of record r of a UTF-8 file. Fewer values than fields, or a non-empty
// value past them, raise.
template <typename Visit>
void ParseUtf8Record(std::string_view text, std::span<const CsvValueSpan> record, int count, int r, Visit&& value) {
  const std::string number = "#" + IntegerText(r);
  if (record.size() < static_cast<size_t>(count)) Fail("Invalid number of fields in record " + number);
  for (size_t k = static_cast<size_t>(count); k < record.size(); ++k) {
    if (record[k].length > 0) Fail("More values than fields in record " + number);
  }
  for (int i = 1; i <= count; ++i) {
    const CsvValueSpan& v = record[static_cast<size_t>(i - 1)];
    value(i, std::string(text.substr(v.offset, v.length)));
  }
}

// The distinct non-empty values of one LIST field, in order of first appearance.
struct PopupCollection {
  std::vector<std::string> values;
  std::unordered_set<std::string> seen;
  void Add(std::string_view value) {
    if (value.empty() || values.size() >= kCollectedPopupValues) return;
    std::string cut(value.substr(0, kShortTextMax));
    if (seen.insert(cut).second) values.push_back(std::move(cut));
  }
};

// Field i's popup list: the collected values first, then the list's earlier values not among them, so nothing
// the user chose before is lost and no value stands twice.
void SetPopupList(TJFILE& db, int i, const PopupCollection& collected) {
  std::vector<std::string> list = collected.values;
  for (int j = 1; j <= db.PopupCount(i); ++j) {
    std::string old = db.GetPopupValue(j, i);
    if (!collected.seen.contains(old)) list.push_back(std::move(old));
  }
  for (size_t j = 0; j < list.size(); ++j) {
    const int position = static_cast<int>(j) + 1;
    // A value that stays in place is left alone, so one longer than the getter shows keeps its full text.
    if (db.GetPopupValue(position, i) != list[j]) db.SetPopupValue(list[j], position, i);
  }
}

}  // namespace

void ImportCSV(TJFILE& db, const std::string& file_name, TextDialect dialect) {
  const bool utf8 = dialect == TextDialect::kUtf8;
  const std::string csv_name = ExportCsvName(file_name);
  db.Report(kReadingFormat, {csv_name});
  // The file is mapped, not copied, and only read. Lines with carriage returns inside are copied without them;
  // UTF-8 is converted into room of the run's own. The values are copied into the records, so the mapping ends
  // with the import.
  const SharedBytes file = MapWholeFile(csv_name, FileOpenMode::kReadOnly);
  const size_t held = static_cast<size_t>(db.RecordCount());
  const auto count_line = [&](size_t lines_read) {
    if (held + lines_read > pdb_layout::kMaxRecords) throw ERangeError(std::string(kPrefix) + "Too many records!");
  };
  std::vector<std::string_view> lines;  // Windows-1252: the file's lines
  std::deque<std::string> cleaned;      // the lines that are copies
  Utf8Records records;                  // UTF-8: the file's records, converted
  std::unique_ptr<char[]> converted;
  std::string_view text = file.bytes;
  if (utf8) {
    converted = std::make_unique_for_overwrite<char[]>(file.bytes.size());
    Utf8CsvReader reader(file.bytes, std::span<char>(converted.get(), file.bytes.size()), kPrefix);
    text = std::string_view(converted.get(), file.bytes.size());
    std::vector<CsvValueSpan> values;
    while (!reader.AtEnd()) {
      count_line(records.Count());
      reader.ReadRecord(values);
      records.first.push_back(records.values.size());
      records.values.insert(records.values.end(), values.begin(), values.end());
    }
  } else {
    ForEachCsvLine(file.bytes, [&](std::string_view line, bool copy) {
      count_line(lines.size());
      lines.push_back(copy ? std::string_view(cleaned.emplace_back(line)) : line);
      return true;
    });
  }
  db.Report("");
  const auto line_text = [&](size_t k) { return lines[k]; };
  const size_t read = utf8 ? records.Count() : lines.size();

  const std::string def_name = ExportDefName(csv_name);
  db.Report(kReadingFormat, {def_name});

  std::vector<std::string> names;
  if (read > 0) names = utf8 ? Utf8FieldNames(text, records.Record(0)) : FieldNames(line_text(0));
  const int n = static_cast<int>(names.size());
  const int limit = MaxFieldCount(db.GetDataBaseMode());
  if (n > limit) {
    Fail("Too many fields in field name line: " + IntegerText(n) + " (at most " + IntegerText(limit) + ")!");
  }
  if (db.GetFieldCount() > 0 && db.GetFieldCount() < n) Fail("Incompatible number of fields!");
  db.SetFieldCount(n);
  for (int i = 1; i <= n; ++i) db.SetFieldName(names[static_cast<size_t>(i - 1)], i);

  ApplyDefFile(db, def_name, dialect);

  const int records_read = read == 0 ? 0 : static_cast<int>(read) - 1;
  db.SetRecordCount(static_cast<uint16_t>(records_read));
  const int count = db.GetFieldCount();
  // Calls value(i, text) for the fields of record r, the text as the record is to hold it.
  const auto parse = [&](int r, auto&& value) {
    if (utf8) {
      ParseUtf8Record(text, records.Record(static_cast<size_t>(r)), count, r, value);
    } else {
      ParseRecord(line_text(static_cast<size_t>(r)), count, r,
                  [&](int i, std::string_view v) { value(i, RestoreLineFeeds(std::string(v))); });
    }
  };
  const auto store = [&](int r) {
    parse(r, [&](int i, std::string value) { db.SetFieldValue(std::move(value), i, r); });
  };

  // Every line is checked before any popup list is set: a list set in a database read from a file renames the
  // values of the records, so the lists go in before the records get their values.
  std::vector<PopupCollection> popups(static_cast<size_t>(count));
  std::vector<bool> is_list(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) is_list[static_cast<size_t>(i - 1)] = db.GetFieldType(i) == field_type::kList;
  int checked = 0;
  try {
    for (int r = 1; r <= records_read; ++r) {
      parse(r, [&](int i, const std::string& value) {
        const size_t k = static_cast<size_t>(i - 1);
        if (is_list[k]) popups[k].Add(value);
      });
      checked = r;
    }
  } catch (const EFormatError&) {
    for (int r = 1; r <= checked; ++r) store(r);
    throw;
  }
  for (int i = 1; i <= count; ++i) {
    if (is_list[static_cast<size_t>(i - 1)]) SetPopupList(db, i, popups[static_cast<size_t>(i - 1)]);
  }
  for (int r = 1; r <= records_read; ++r) store(r);
  // Values read from a file that another program changed meanwhile are not to be trusted.
  CheckMappedFiles();
}

}  // namespace jf
