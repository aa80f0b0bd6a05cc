#include "jfile/interchange/def_format.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/errors.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "jfile/model/field_types.h"

namespace jf {
namespace {

constexpr char kPresetSortPrefix[] = "Sort";
constexpr char kPresetFilterPrefix[] = "Filter";
constexpr char kCsvExtension[] = "CSV";
constexpr char kDefExtension[] = "DEF";
constexpr char kIntDateName[] = "INT.DATE";
constexpr uint16_t kLastNamedTypeCode = 255;
constexpr char kEndOfFile = '\x1A';

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string PopupKey(int field) { return def_key::kPopupPrefix + IntegerText(field); }
std::string DefaultKey(int field) { return def_key::kDefaultPrefix + IntegerText(field); }
std::string SortPresetKey(int k) { return kPresetSortPrefix + IntegerText(k); }
std::string FilterPresetKey(int k) { return kPresetFilterPrefix + IntegerText(k); }

std::string SubstituteLineFeeds(std::string value) {
  std::replace(value.begin(), value.end(), '\n', kLineFeedSubstitute);
  return value;
}

std::string RestoreLineFeeds(std::string value) {
  std::replace(value.begin(), value.end(), kLineFeedSubstitute, '\n');
  return value;
}

std::string DefValueText(std::string value) {
  value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
  return SubstituteLineFeeds(std::move(value));
}

std::string ExportCsvName(const std::string& name) { return DefaultExtension(name, kCsvExtension); }
std::string ExportDefName(const std::string& name) { return ForceExtension(name, kDefExtension); }

std::string FormatSortPreset(const SortPreset& preset) {
  std::string s = Quoted(preset.name);
  for (int16_t field : preset.fields) s += "," + IntegerText(field);
  return s;
}

std::string FormatFilterPreset(const FilterPreset& preset) {
  std::string s = Quoted(preset.name);
  for (const std::string& text : preset.texts) s += "," + Quoted(text);
  s += "," + NaturalText(preset.number);
  for (int8_t small : preset.small) s += "," + IntegerText(small);
  return s;
}

std::vector<std::string> SplitPresetItems(const std::string& value, int max_items) {
  std::vector<std::string> items;
  size_t pos = 0;  // start of the text that remains
  while (static_cast<int>(items.size()) < max_items && pos < value.size()) {
    if (value[pos] == ',') ++pos;
    if (pos < value.size() && value[pos] == '"') {
      size_t close = value.find('"', pos + 1);
      if (close == std::string::npos) break;
      items.push_back(value.substr(pos + 1, close - pos - 1));
      pos = close + 1;
    } else {
      size_t comma = std::min(value.find(',', pos), value.size());
      items.push_back(value.substr(pos, comma - pos));
      pos = comma;
    }
  }
  return items;
}

uint16_t TypeCodeOfName(const std::string& item) {
  static const std::map<std::string, uint16_t> codes = [] {
    std::map<std::string, uint16_t> m;
    for (uint16_t code = kLastNamedTypeCode; code >= 1; --code) m[FieldTypeName(code)] = code;  // lowest wins
    return m;
  }();
  // INT.DATE is DATE plus a mark the database sets itself where every value is a date.
  if (item == kIntDateName) return field_type::kDate;
  const auto it = codes.find(item);
  return it == codes.end() ? field_type::kUnset : it->second;
}

bool DefFlagIsTrue(const std::string& value) {
  const std::string upper = UpperText(value);
  return upper == "TRUE" || upper == "Y" || upper == "YES" || upper == "1";
}

void CheckDefRange(int64_t v, DefRange range, const std::string& what, const std::string& prefix) {
  if (v >= range.low && v <= range.high) return;
  throw ERangeError(prefix + ": " + what + " value " + std::to_string(v) + " is out of range (" +
                    std::to_string(range.low) + ".." + std::to_string(range.high) + ")");
}

void ForEachCsvLine(std::string& text, const std::function<bool(size_t begin, size_t end)>& line) {
  const size_t eof = text.find(kEndOfFile);
  if (eof != std::string::npos) text.resize(eof);
  size_t read = 0;   // start of the next raw line
  size_t write = 0;  // where the next cleaned line goes: lines only shrink, so it never passes read
  while (read < text.size()) {
    size_t raw_end = text.find('\n', read);
    const bool has_line_end = raw_end != std::string::npos;
    if (!has_line_end) raw_end = text.size();
    const size_t begin = write;
    for (size_t i = read; i < raw_end; ++i) {
      const char c = text[i];
      if (c == '\r') continue;
      text[write++] = c;
    }
    read = has_line_end ? raw_end + 1 : raw_end;
    if (!line(begin, write)) return;
  }
}

}  // namespace jf
