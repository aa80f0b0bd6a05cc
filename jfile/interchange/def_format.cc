/*
 * Builds and parses the text pieces that the CSV and DEF interchange readers and writer share: DEF
 * key names, export file names, line-feed substitution, preset values, type names, flags and range
 * checks. Preset values written by the Format functions are read back by SplitPresetItems, which
 * undoes their quoting and comma joining. ForEachCsvLine walks CSV bytes in place, using FindByte
 * for every search, and copies only those lines whose carriage returns must be removed from the
 * middle.
 */
#include "jfile/interchange/def_format.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "base/errors.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "common/utf8_text.h"
#include "jfile/model/field_types.h"

namespace jf {
namespace {

constexpr char kPresetSortPrefix[] = "Sort";
constexpr char kPresetFilterPrefix[] = "Filter";
constexpr char kCsvExtension[] = "CSV";
constexpr char kDefExtension[] = "DEF";
constexpr char kIntDateName[] = "INT.DATE";
// TypeCodeOfName builds its name table from this code down to 1.
constexpr uint16_t kLastNamedTypeCode = 255;
// Ctrl-Z: CsvTextLength treats the bytes from here on as outside the text.
constexpr char kEndOfFile = '\x1A';

// Position of the first byte c in data[from, to), or to when there is none.
size_t FindByte(const char* data, size_t from, size_t to, char c) {
  // An empty or inverted range yields to, which callers read as not found, so memchr never gets a
  // zero or wrapped length.
  if (from >= to) return to;
  const void* found = std::memchr(data + from, c, to - from);
  return found == nullptr ? to : static_cast<size_t>(static_cast<const char*>(found) - data);
}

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
  // Carriage returns go first, so a CRLF pair becomes a single substitute byte: "a\r\nb" gives a,
  // substitute, b.
  value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
  return SubstituteLineFeeds(std::move(value));
}

bool LoadDefDocument(ProfileDocument& def, const std::string& path, TextDialect dialect, const std::string& where) {
  if (!def.Load(path)) return false;
  // Only a successful load is converted; if the conversion throws, def keeps the text as loaded.
  if (dialect == TextDialect::kUtf8) def = ProfileDocument(Utf8ToWindows1252(def.Bytes(), where));
  return true;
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
  // Each pass takes one item; reaching max_items ends the loop even when text remains, so surplus
  // items are ignored.
  while (static_cast<int>(items.size()) < max_items && pos < value.size()) {
    // Only one comma is skipped, so a second comma right after it starts an empty item: in
    // "\"a,b\",1,,3" the pass at the doubled comma skips one and finds the next at once.
    if (value[pos] == ',') ++pos;
    if (pos < value.size() && value[pos] == '"') {
      size_t close = value.find('"', pos + 1);
      if (close == std::string::npos) break;
      items.push_back(value.substr(pos + 1, close - pos - 1));
      // pos lands just past the closing quote; whatever follows, a comma or a new quote, starts
      // the next item.
      pos = close + 1;
    } else {
      // Without a further comma the item runs to the end; after a trailing comma, as in "a,", this
      // gives one last empty item.
      size_t comma = std::min(value.find(',', pos), value.size());
      items.push_back(value.substr(pos, comma - pos));
      // pos stays on the comma so that the next pass drops it.
      pos = comma;
    }
  }
  return items;
}

uint16_t TypeCodeOfName(const std::string& item) {
  // Built once on first use; a static local is initialised only once, even with concurrent
  // callers.
  static const std::map<std::string, uint16_t> codes = [] {
    std::map<std::string, uint16_t> m;
    // Counting down lets a lower code overwrite a higher one with the same name. The loop ends
    // after code 1 because the next test sees 0.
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
  // The comparison is on upper-cased text, so "yes" and "y" count; anything else, empty included,
  // is false.
  return upper == "TRUE" || upper == "Y" || upper == "YES" || upper == "1";
}

void CheckDefRange(int64_t v, DefRange range, const std::string& what, const std::string& prefix) {
  // Both bounds are inclusive.
  if (v >= range.low && v <= range.high) return;
  throw ERangeError(prefix + ": " + what + " value " + std::to_string(v) + " is out of range (" +
                    std::to_string(range.low) + ".." + std::to_string(range.high) + ")");
}

size_t CsvTextLength(std::string_view text) { return FindByte(text.data(), 0, text.size(), kEndOfFile); }

void ForEachCsvLine(std::string_view text, const std::function<bool(std::string_view line, bool copy)>& line) {
  const char* const data = text.data();
  const size_t size = CsvTextLength(text);
  // Caching the next carriage return keeps the bytes from being searched again for each line; the
  // cache holds as long as it lies beyond the current line's end.
  size_t next_cr = FindByte(data, 0, size, '\r');  // looked for again only once a line passes it
  size_t read = 0;                                 // start of the next line
  std::string cleaned;
  while (read < size) {
    // raw_end is size when the last line has no line feed.
    const size_t raw_end = FindByte(data, read, size, '\n');
    std::string_view current(data + read, raw_end - read);
    bool copy = false;
    if (next_cr < raw_end) {
      // A carriage return at the line's end only shortens the line; one before it makes a copy without them.
      if (next_cr + 1 == raw_end) {
        current = std::string_view(data + read, next_cr - read);
      } else {
        // cleaned is reused for every line, which is why a copied line is valid only until the
        // next call.
        cleaned.assign(data + read, next_cr - read);
        for (size_t i = next_cr + 1; i < raw_end; ++i) {
          if (data[i] != '\r') cleaned.push_back(data[i]);
        }
        current = cleaned;
        copy = true;
      }
      // The search resumes at this line's line feed, so the cached position lies in a later line
      // or equals size.
      next_cr = FindByte(data, raw_end, size, '\r');
    }
    // A final line feed ends the text without an extra empty line: "a\n" gives only "a".
    read = raw_end < size ? raw_end + 1 : size;
    if (!line(current, copy)) return;
  }
}

}  // namespace jf
