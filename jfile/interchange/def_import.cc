#include "jfile/interchange/def_import.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "common/file_names.h"
#include "common/file_system.h"
#include "common/settings.h"
#include "common/strings.h"
#include "jfile/interchange/def_format.h"
#include "jfile/model/field_types.h"
#include "platform/file_io.h"

namespace jf {
namespace {

constexpr char kPrefix[] = "ImportDEF";
constexpr char kDefExtension[] = "DEF";
constexpr char kCurrentFolder[] = "./";
constexpr int kSortFieldCount = 3;

[[noreturn]] void Fail(const std::string& message) { throw EFormatError(std::string(kPrefix) + ": " + message); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The items of a DEF list value (Types, Widths, Sort), exactly count of them: each must be non-empty and end at
// a comma (one is appended to the value), and nothing may follow the last one.
std::vector<std::string> ListItems(const std::string& value, int count, const std::string& key) {
  const std::string text = value + ",";
  std::vector<std::string> items;
  size_t pos = 0;
  for (int i = 1; i <= count; ++i) {
    const size_t comma = text.find(',', pos);
    if (comma == std::string::npos || comma == pos) Fail(key + ": Field count mismatch!");
    items.push_back(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
  if (pos < text.size()) Fail(key + ": Too many fields in .DEF file!");
  return items;
}

// The number an item gives, or the message naming it when it is no number.
int32_t NumberItem(const std::string& item, const std::string& message) {
  const int32_t v = TextToInteger(item);
  if (ConversionFailed()) Fail(message + ": " + Quoted(item) + "!");
  return v;
}

// What the DEF file asks for before any of it is applied to the fields.
struct DefSettings {
  std::vector<uint16_t> types;   // per field; empty: Types left empty
  std::vector<int32_t> widths;   // per field; empty: Widths left empty
  std::vector<int32_t> sort;     // three; empty: Sort left empty
  // Sort presets 1..5 of the JFile 5 layouts; none where the key is empty.
  std::array<std::optional<SortPreset>, kPresetCount> presets;
};

std::optional<SortPreset> ReadSortPreset(const std::string& value, const std::string& key) {
  if (value.empty()) return std::nullopt;
  const std::vector<std::string> items = SplitPresetItems(value, kSortPresetItems);
  const auto item = [&items](size_t index) { return index < items.size() ? items[index] : std::string(); };
  SortPreset preset;
  preset.name = item(0).substr(0, kShortTextMax);
  for (size_t j = 0; j < preset.fields.size(); ++j) {
    const int32_t field = TextToInteger(item(j + 1));  // 0 when empty or no number
    CheckDefRange(field, kDefInt16Range, key, kPrefix);
    preset.fields[j] = static_cast<int16_t>(field);
  }
  return preset;
}

uint16_t WorkingType(const TJFILE& db, int i, const std::string& item) {
  const uint16_t current = db.GetFieldType(i);
  if (current != field_type::kUnset) {
    // A field that has a type keeps it; the file may only name it.
    if (FieldTypeName(current, db.Generation()) != item) Fail("Field type mismatch!");
    return current;
  }
  return TypeCodeOfName(item);  // a name no type has leaves the field without a type
}

// Find and Filter: "<field>,<text>"; a value without a comma changes nothing.
void ApplyFieldAndText(const std::string& value, const std::string& what, const std::function<void(int)>& set_field,
                       const std::function<void(const std::string&)>& set_text) {
  const size_t comma = value.find(',');
  if (comma == std::string::npos) return;
  const int32_t field = TextToInteger(value.substr(0, comma));
  CheckDefRange(field, kDefUInt16Range, what, kPrefix);
  set_field(field);
  set_text(value.substr(comma + 1));
}

}  // namespace

void ApplyDefFile(TJFILE& db, const std::string& def_path, TextDialect dialect) {
  const std::string path = FilePathPart(def_path).empty() ? kCurrentFolder + def_path : def_path;
  ProfileDocument def;
  // A DEF file that is there but cannot be read must not pass for a missing one.
  if (!LoadDefDocument(def, path, dialect, std::string(kPrefix) + ": " + def_path + ", ")) {
    throw EFOpenError("Cannot open file " + def_path);
  }
  const auto value = [&def](const std::string& key) { return def.Get(kDefSection, key).value_or(std::string()); };
  const bool presets = db.GetDataBaseMode() == DataBaseMode::JF5 || db.GetDataBaseMode() == DataBaseMode::JF6;
  const int n = db.GetFieldCount();

  DefSettings settings;
  if (presets) {
    for (int k = 1; k <= kPresetCount; ++k) {
      settings.presets[static_cast<size_t>(k - 1)] = ReadSortPreset(value(SortPresetKey(k)), SortPresetKey(k));
    }
  }

  if (const std::string title = value(def_key::kTitle); !title.empty()) {
    const std::string name = title.substr(0, pdb_layout::kMaxNameLength);
    if (db.Header().name != name) {
      db.Header().name = name;
      db.Changed();
    }
  }

  if (const std::string types = value(def_key::kTypes); !types.empty()) {
    const std::vector<std::string> items = ListItems(types, n, def_key::kTypes);
    for (int i = 1; i <= n; ++i) settings.types.push_back(WorkingType(db, i, UpperText(items[i - 1])));
  }
  if (const std::string widths = value(def_key::kWidths); !widths.empty()) {
    for (const std::string& item : ListItems(widths, n, def_key::kWidths)) {
      const int32_t width = NumberItem(item, "Invalid field width");
      CheckDefRange(width, kDefInt16Range, def_key::kWidths, kPrefix);
      settings.widths.push_back(width);
    }
  }
  if (const std::string sort = value(def_key::kSort); !sort.empty()) {
    for (const std::string& item : ListItems(sort, kSortFieldCount, def_key::kSort)) {
      const int32_t field = NumberItem(item, "Invalid sort field");
      CheckDefRange(field, kDefUInt16Range, def_key::kSort, kPrefix);
      settings.sort.push_back(field);
    }
  }

  ApplyFieldAndText(
      value(def_key::kFind), def_key::kFind, [&db](int v) { db.SetFindField(v); },
      [&db](const std::string& s) { db.SetFindString(s); });
  ApplyFieldAndText(
      value(def_key::kFilter), def_key::kFilter, [&db](int v) { db.SetFilterField(v); },
      [&db](const std::string& s) { db.SetFilterString(s); });

  if (const std::string first = value(def_key::kFirstCol); !first.empty()) {
    const int32_t column = TextToInteger(first);
    if (ConversionFailed() || column < 1 || column > n) Fail("Invalid FirstCol value: " + Quoted(first) + "!");
    db.SetFirstColumn(column);
  }
  if (const std::string read_only = value(def_key::kReadOnly); !read_only.empty()) {
    db.SetReadOnly(DefFlagIsTrue(read_only));
  }
  if (const std::string category = value(def_key::kCategory); !category.empty()) {
    const int32_t number = TextToInteger(category);  // 0 when it is no number
    CheckDefRange(number, kDefCategoryRange, def_key::kCategory, kPrefix);
    db.SetCategory(number);
  }

  for (int i = 1; i <= n; ++i) {
    if (!settings.types.empty()) db.SetFieldType(settings.types[static_cast<size_t>(i - 1)], i);
    if (!settings.widths.empty()) db.SetFieldWidth(settings.widths[static_cast<size_t>(i - 1)], i);
  }
  for (size_t k = 0; k < settings.sort.size(); ++k) db.SetSortField(settings.sort[k], static_cast<int>(k) + 1);

  for (int k = 1; k <= kPresetCount; ++k) {
    const std::optional<SortPreset>& preset = settings.presets[static_cast<size_t>(k - 1)];
    if (!preset) continue;
    db.SetSortPresetName(preset->name, k);
    for (size_t j = 0; j < preset->fields.size(); ++j) {
      db.SetSortPresetField(preset->fields[j], static_cast<int>(j) + 1, k);
    }
  }
}

void ImportDEF(TJFILE& db, const std::string& file_name, TextDialect dialect) {
  std::string name = file_name;
  const std::string own = db.FileName();
  if (FilePathPart(name).empty()) name = FilePathPart(own) + name;
  if (FileNamePart(name).empty()) name = ForceExtension(TrueCasePath(name) + FileNamePart(own), kDefExtension);
  ApplyDefFile(db, DefaultExtension(name, kDefExtension), dialect);
}

}  // namespace jf
