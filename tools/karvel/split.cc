#include "tools/karvel/split.h"

#include <string_view>
#include <unordered_map>

#include "common/file_names.h"
#include "common/strings.h"
#include "jfile/model/field_types.h"
#include "platform/console_text.h"

namespace jf {
namespace {

constexpr char kDatabaseExtension[] = ".PDB";
constexpr size_t kDatabaseNameLength = 31;

bool EndsWithDatabaseExtension(const std::string& name) {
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
  for (size_t k = 0; k < fields.size() && k < sizeof(kMenuKeys) - 1; ++k) {
    std::string entry = std::string(1, kMenuKeys[k]) + ": " + PadTo(fields[k].name, kMenuNameWidth);
    if (!line.empty() && static_cast<int>(line.size() + entry.size()) >= screen_width) {
      lines.push_back(Trimmed(line));
      line.clear();
    }
    line += entry;
  }
  lines.push_back(line);
  for (std::string& l : lines) l = DatabaseTextToConsole(l);
  return lines;
}

std::string OutputFileFor(const std::string& folder, const std::string& name) {
  return folder + name + (EndsWithDatabaseExtension(name) ? "" : kDatabaseExtension);
}

std::string OutputDatabaseName(const std::string& name_1252) {
  std::string name = FileNamePart(name_1252);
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
    const int n = out->GetFieldCount() + 1;
    out->SetFieldCount(n);
    out->SetFieldName(source.GetFieldName(j), n);
    out->SetFieldType(source.GetFieldType(j), n);
    if (source.GetFieldType(j) == field_type::kList) {
      for (int p = 1; p <= source.PopupCount(j); ++p) out->SetPopupValue(source.GetFullPopupValue(p, j), p, n);
    }
    const int width = settings.widths[static_cast<size_t>(n - 1)];
    out->SetFieldWidth(width != 0 ? width : source.GetFieldWidth(j), n);
  }
  return out;
}

void SplitRecords(const TJFILE& source, int split_field, const std::vector<TJFILE*>& slots) {
  // The first entry of each text; later entries with the same text get no records.
  std::vector<std::string> entries(slots.size());
  std::unordered_map<std::string_view, size_t> slot_of;
  for (size_t k = slots.size(); k-- > 0;) {
    entries[k] = source.GetFullPopupValue(static_cast<int>(k + 1), split_field);
    if (!entries[k].empty()) slot_of[entries[k]] = k;
  }
  const int records = source.RecordCount();
  std::vector<int> target(static_cast<size_t>(records) + 1, -1);
  std::vector<int> counts(slots.size(), 0);
  for (int r = 1; r <= records; ++r) {
    auto found = slot_of.find(source.FieldValueView(split_field, r));
    if (found == slot_of.end() || slots[found->second] == nullptr) continue;
    target[static_cast<size_t>(r)] = static_cast<int>(found->second);
    ++counts[found->second];
  }
  // Each output is sized once, then filled in source order.
  std::vector<int> next(slots.size(), 0);
  for (size_t k = 0; k < slots.size(); ++k) {
    if (slots[k]) slots[k]->SetRecordCount(static_cast<uint16_t>(counts[k]));
  }
  std::vector<int> fields;
  for (int j = 1; j <= source.GetFieldCount(); ++j) {
    if (j != split_field) fields.push_back(j);
  }
  for (int r = 1; r <= records; ++r) {
    const int k = target[static_cast<size_t>(r)];
    if (k < 0) continue;
    slots[static_cast<size_t>(k)]->TakeRecordValues(source, r, ++next[static_cast<size_t>(k)], fields);
  }
}

}  // namespace jf
