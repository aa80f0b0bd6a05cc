#include "jfile/interchange/csv_import.h"

#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "common/strings.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/def_import.h"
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

struct Line {
  size_t begin;
  size_t end;
};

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

void ImportCSV(TJFILE& db, const std::string& file_name) {
  const std::string csv_name = ExportCsvName(file_name);
  db.Report(kReadingFormat, {csv_name});
  // The file is mapped, not copied; cleaning its lines copies only the pages they change. The values are copied
  // into the records, so the mapping ends with the import.
  PrivateBytes file = MapWholeFilePrivately(csv_name, FileOpenMode::kReadOnly);
  const std::string_view text(file.bytes.data(), file.bytes.size());
  std::vector<Line> lines;
  const size_t held = static_cast<size_t>(db.RecordCount());
  ForEachCsvLine(file.bytes, [&](size_t begin, size_t end) {
    if (held + lines.size() > pdb_layout::kMaxRecords) throw ERangeError(std::string(kPrefix) + "Too many records!");
    lines.push_back({begin, end});
    return true;
  });
  db.Report("");
  const auto line_text = [&](size_t k) {
    return text.substr(lines[k].begin, lines[k].end - lines[k].begin);
  };

  const std::string def_name = ExportDefName(csv_name);
  db.Report(kReadingFormat, {def_name});

  const std::vector<std::string> names = lines.empty() ? std::vector<std::string>() : FieldNames(line_text(0));
  const int n = static_cast<int>(names.size());
  const int limit = MaxFieldCount(db.GetDataBaseMode());
  if (n > limit) {
    Fail("Too many fields in field name line: " + IntegerText(n) + " (at most " + IntegerText(limit) + ")!");
  }
  if (db.GetFieldCount() > 0 && db.GetFieldCount() < n) Fail("Incompatible number of fields!");
  db.SetFieldCount(n);
  for (int i = 1; i <= n; ++i) db.SetFieldName(names[static_cast<size_t>(i - 1)], i);

  ApplyDefFile(db, def_name);

  const int records = lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
  db.SetRecordCount(static_cast<uint16_t>(records));
  const int count = db.GetFieldCount();
  const auto store = [&](int r) {
    ParseRecord(line_text(static_cast<size_t>(r)), count, r,
                [&](int i, std::string_view value) { db.SetFieldValue(RestoreLineFeeds(std::string(value)), i, r); });
  };

  // Every line is checked before any popup list is set: a list set in a database read from a file renames the
  // values of the records, so the lists go in before the records get their values.
  std::vector<PopupCollection> popups(static_cast<size_t>(count));
  std::vector<bool> is_list(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) is_list[static_cast<size_t>(i - 1)] = db.GetFieldType(i) == field_type::kList;
  int checked = 0;
  try {
    for (int r = 1; r <= records; ++r) {
      ParseRecord(line_text(static_cast<size_t>(r)), count, r, [&](int i, std::string_view value) {
        const size_t k = static_cast<size_t>(i - 1);
        if (is_list[k]) popups[k].Add(RestoreLineFeeds(std::string(value)));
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
  for (int r = 1; r <= records; ++r) store(r);
  // Values read from a file that another program changed meanwhile are not to be trusted.
  CheckMappedFiles();
}

}  // namespace jf
