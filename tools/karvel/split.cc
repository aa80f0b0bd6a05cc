/*
 * Turns one popup field of a source database into one output database per popup value.
 * FindPopupFields and MenuLines offer the fields to split by. EntriesOfRecords maps each record to
 * the first popup entry whose text it holds, and RecordsOfOutputs groups record numbers by that
 * entry for the outputs that exist. NewOutputDatabase and CopyRecords then build each output
 * without the split field. Field, entry and record numbers are 1-based, while vector slots are at
 * number minus one.
 */
#include "tools/karvel/split.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "common/both_cores.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "jfile/model/field_types.h"
#include "platform/console_text.h"

namespace jf {
namespace {

constexpr char kDatabaseExtension[] = ".PDB";
constexpr size_t kDatabaseNameLength = 31;
// From this many records, the records' entries are looked up on two cores.
constexpr size_t kRecordsLookedUpOnTwoCores = 4096;

bool EndsWithDatabaseExtension(const std::string& name) {
  // Four bytes, the length of ".PDB" without its terminating zero; the size check keeps substr
  // from starting before the name.
  const size_t n = sizeof(kDatabaseExtension) - 1;
  return name.size() >= n && SameIgnoringAsciiCase(name.substr(name.size() - n), kDatabaseExtension);
}

}  // namespace

std::vector<PopupField> FindPopupFields(const TJFILE& db) {
  std::vector<PopupField> fields;
  for (int i = 1; i <= db.GetFieldCount(); ++i) {
    if (db.GetFieldType(i) == field_type::kList) fields.push_back({i, db.GetFieldName(i)});
  }
  return fields;
}

std::vector<std::string> MenuLines(const std::vector<PopupField>& fields, int screen_width) {
  std::vector<std::string> lines;
  std::string line;
  // At most 35 entries, one per key. Each entry is 23 bytes, so on 80 columns three fit on a line,
  // since a fourth would reach 92.
  for (size_t k = 0; k < fields.size() && k < sizeof(kMenuKeys) - 1; ++k) {
    std::string entry = std::string(1, kMenuKeys[k]) + ": " + PadTo(fields[k].name, kMenuNameWidth);
    // Wraps before an entry that would bring the line to the screen width or beyond; a still empty
    // line takes the entry anyway.
    if (!line.empty() && static_cast<int>(line.size() + entry.size()) >= screen_width) {
      lines.push_back(Trimmed(line));
      line.clear();
    }
    line += entry;
  }
  // The last line is pushed untrimmed, keeping its padding.
  lines.push_back(line);
  for (std::string& l : lines) l = DatabaseTextToConsole(l);
  return lines;
}

std::string OutputFileFor(const std::string& folder, const std::string& name) {
  return folder + name + (EndsWithDatabaseExtension(name) ? "" : kDatabaseExtension);
}

std::string OutputDatabaseName(const std::string& name_1252) {
  std::string name = FileNamePart(name_1252);
  // Strips a ".PDB" ending in any letter case, then keeps at most 31 bytes.
  if (EndsWithDatabaseExtension(name)) name.resize(name.size() - (sizeof(kDatabaseExtension) - 1));
  return name.substr(0, kDatabaseNameLength);
}

std::unique_ptr<TJFILE> NewOutputDatabase(const TJFILE& source, int split_field, const OutputSettings& settings,
                                          const std::string& file, const std::string& database_name) {
  auto out = std::make_unique<TJFILE>(LibraryGeneration::kEarlier);
  out->CreateNew(file);
  out->SetCategory(settings.category);
  out->SetReadOnly(settings.read_only);
  out->Header().name = database_name;
  for (int j = 1; j <= source.GetFieldCount(); ++j) {
    if (j == split_field) continue;
    // Output fields are numbered densely: with split field 2 of 4, source fields 1, 3 and 4 become
    // 1, 2 and 3.
    const int n = out->GetFieldCount() + 1;
    out->SetFieldCount(n);
    out->SetFieldName(source.GetFieldName(j), n);
    out->SetFieldType(source.GetFieldType(j), n);
    if (source.GetFieldType(j) == field_type::kList) {
      for (int p = 1; p <= source.PopupCount(j); ++p) out->SetPopupValue(source.GetFullPopupValue(p, j), p, n);
    }
    // Widths are indexed by the output's field number, not the source's; a 0 keeps the source
    // field's width.
    const int width = settings.widths[static_cast<size_t>(n - 1)];
    out->SetFieldWidth(width != 0 ? width : source.GetFieldWidth(j), n);
  }
  return out;
}

std::vector<int> EntriesOfRecords(const TJFILE& source, int split_field) {
  // Each text stands for its first entry.
  const int popups = source.PopupCount(split_field);
  std::vector<std::string> texts(static_cast<size_t>(std::max(popups, 0)));
  // Keys are views into texts, which is sized once beforehand and never resized, so the views stay
  // valid during the lookups.
  std::unordered_map<std::string_view, int> entry_of;
  // Filled from the last entry down, so a repeated text ends mapped to its first entry: in STOCK,
  // "Chicago" at entries 1 and 6 maps to 1.
  for (int k = popups; k >= 1; --k) {
    texts[static_cast<size_t>(k - 1)] = source.GetFullPopupValue(k, split_field);
    entry_of[texts[static_cast<size_t>(k - 1)]] = k;
  }
  std::vector<int> entries(static_cast<size_t>(std::max(source.RecordCount(), 0)), 0);
  // Each record's value is read from its own holder and only looked up in the map: the halves share nothing.
  SplitOnBothCores(entries.size(), kRecordsLookedUpOnTwoCores, [&](size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) {
      const auto found = entry_of.find(source.FieldValueView(split_field, static_cast<int>(j + 1)));
      // A record whose value matches no entry, such as an empty city or "Madrid" in STOCK, keeps
      // 0.
      if (found != entry_of.end()) entries[j] = found->second;
    }
  });
  return entries;
}

std::vector<std::vector<int>> RecordsOfOutputs(const TJFILE& source, int split_field, const std::vector<int>& entries,
                                               const std::vector<bool>& has_output) {
  // Only records counted both by the source and by entries are placed.
  const int records = std::min(source.RecordCount(), static_cast<int>(entries.size()));
  // A record whose field is empty goes nowhere, even where an entry is empty too.
  std::vector<bool> takes(has_output.size(), false);
  for (size_t k = 0; k < has_output.size(); ++k) {
    takes[k] = has_output[k] && !source.GetFullPopupValue(static_cast<int>(k + 1), split_field).empty();
  }
  std::vector<std::vector<int>> taken(has_output.size());
  for (int r = 1; r <= records; ++r) {
    const int entry = entries[static_cast<size_t>(r - 1)];
    // Entry 0 and entries beyond the slots are skipped; each slot's record numbers stay ascending.
    if (entry >= 1 && static_cast<size_t>(entry) <= takes.size() && takes[static_cast<size_t>(entry - 1)]) {
      taken[static_cast<size_t>(entry - 1)].push_back(r);
    }
  }
  return taken;
}

void CopyRecords(const TJFILE& source, int split_field, const std::vector<int>& records, TJFILE& output) {
  std::vector<int> fields;
  for (int j = 1; j <= source.GetFieldCount(); ++j) {
    if (j != split_field) fields.push_back(j);
  }
  // Sized once, then filled in order.
  output.SetRecordCount(static_cast<uint16_t>(records.size()));
  // The records lie apart in the source: each one's holder and bytes are fetched a few records ahead.
  constexpr size_t kHolderAhead = TJFILE::kHolderFetchedAhead;
  constexpr size_t kBytesAhead = TJFILE::kBytesFetchedAhead;
  for (size_t k = 0; k < records.size(); ++k) {
    // Prefetches the record a fixed distance ahead in the list, only while such a record exists.
    if (k + kHolderAhead < records.size()) source.FetchRecordAhead(records[k + kHolderAhead], true);
    if (k + kBytesAhead < records.size()) source.FetchRecordAhead(records[k + kBytesAhead], false);
    // The k-th listed record becomes output record k + 1.
    output.TakeRecordValues(source, records[k], static_cast<int>(k + 1), fields);
  }
}

}  // namespace jf
