/*
 * Reads and writes the extra data of a JFile database as a run of NUL-terminated texts, and holds
 * what TJFILE keeps from it: popup lists, per-field defaults, sort presets and filter presets.
 * ReadText and WriteText frame every text. FieldLetter, FieldOfLetter and PresetLetter turn
 * 1-based field and preset numbers into the letter that ends a six-character marker. ReadExtraData
 * walks marker after marker and fills the same arrays that the getters and setters guard by index
 * range, and by HasPresets for everything but popups. WriteExtraData emits them in the fixed order
 * popups, sort presets, defaults, filter presets, and each setter calls Changed only when the
 * stored value really differs.
 */
#include "jfile/model/extra_data.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "common/strings.h"
#include "jfile/model/app_info.h"
#include "jfile/model/jfile.h"

namespace jf {

using namespace extra_data;

namespace {

// Bytes fetched per Read in ReadText; a longer text is gathered over several reads.
constexpr size_t kReadChunk = 256;
constexpr int kLettersInAlphabet = 26;

// The five small numbers of a filter preset are held as the file's value plus one.
constexpr int kSmallNumberBias = 1;

// Returns at most the first n characters; shorter strings come back unchanged.
std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

void WriteNul(Stream& stream, size_t count) {
  const std::string zeros(count, '\0');
  stream.Write(zeros.data(), zeros.size());
}

}  // namespace

std::string ReadText(Stream& stream, size_t limit) {
  std::string text;
  char buffer[kReadChunk];
  for (;;) {
    uint64_t start = stream.Position();
    size_t got = stream.Read(buffer, sizeof buffer);
    // End of stream: what was gathered so far is the text, so a last text without its NUL is still
    // returned, and any read at the end yields empty.
    if (got == 0) return text;
    const char* nul = static_cast<const char*>(std::memchr(buffer, '\0', got));
    size_t used = nul != nullptr ? static_cast<size_t>(nul - buffer) : got;
    // Appends only until limit is reached, but the rest of a long text is still read, so it is
    // skipped as a whole and the next call starts at the following text.
    if (text.size() < limit) text.append(buffer, std::min(used, limit - text.size()));
    if (nul != nullptr) {
      // The chunk may have run on into the following texts, so the position is set back to just
      // past the NUL: for "abc\0def\0" read from 0, used is 3 and the stream is left at 4.
      stream.Seek(start + used + 1);
      return text;
    }
  }
}

void WriteText(const std::string& text, Stream& stream) {
  // Stops at an embedded NUL, because anything after it would be read back as a separate text.
  size_t length = text.find('\0');
  if (length == std::string::npos) length = text.size();
  stream.Write(text.data(), length);
  WriteNul(stream, 1);
}

char FieldLetter(int i) {
  // 27 maps to 'A' ('A' + 27 - 26 - 1) and 50 to 'X'; every index outside 1..kMaxFields gets 'Z'.
  if (i >= 1 && i <= kLettersInAlphabet) return static_cast<char>('a' + i - 1);
  if (i > kLettersInAlphabet && i <= kMaxFields) return static_cast<char>('A' + i - kLettersInAlphabet - 1);
  return 'Z';
}

int FieldOfLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  // 'Y' and 'Z' give 51 and 52, beyond kMaxFields; ReadExtraData accepts them and drops their
  // data.
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + kLettersInAlphabet + 1;
  throw EInOutError(std::string("Invalid Field Index: \"") + letter + "\"");
}

// Does no range check; callers pass 1..kPresetCount.
char PresetLetter(int k) { return static_cast<char>('a' + k - 1); }

// ---- Popup lists, defaults and presets of TJFILE ----

int TJFILE::PopupCapacity() const {
  // The earlier generation gives each popup list 1000 slots, the others 50; values past it are
  // dropped when reading and ignored by SetPopupValue.
  return generation_ == LibraryGeneration::kEarlier ? kEarlierPopupCapacity : kPopupCapacity;
}

// Drops every popup list and resets defaults and both preset arrays to empty, unnamed entries;
// Changed is not called.
void TJFILE::ClearExtras() {
  for (auto& list : popups_) list.reset();
  for (auto& value : defaults_) value.clear();
  sort_presets_.fill(SortPreset());
  filter_presets_.fill(FilterPreset());
}

int TJFILE::PopupCount(int i) const {
  if (i < 1 || i > kMaxFields || !popups_[i - 1]) return 0;
  const TDATA& list = *popups_[i - 1];
  // Counts the leading non-empty values, which is also what WriteExtraData saves: a list holding
  // slots 1 and 3 counts 1, and the count never exceeds kPopupCountLimit even when the earlier
  // generation's 1000 slots hold more.
  int count = 0;
  while (count < kPopupCountLimit && !list.Get(count + 1).empty()) ++count;
  return count;
}

// Gives at most kShortTextMax characters; GetFullPopupValue returns the stored text whole.
std::string TJFILE::GetPopupValue(int j, int i) const { return Cut(GetFullPopupValue(j, i), kShortTextMax); }

std::string TJFILE::GetFullPopupValue(int j, int i) const {
  if (i < 1 || i > kMaxFields || !popups_[i - 1]) return std::string();
  return std::string(popups_[i - 1]->Get(j));
}

void TJFILE::SetPopupValue(const std::string& value, int j, int i) {
  if (i < 1 || i > kMaxFields) return;
  // Compared in full, so a long value is neither renamed by its first 255 characters nor stored again.
  const std::string old = popups_[i - 1] ? std::string(popups_[i - 1]->Get(j)) : std::string();
  // Records are renamed only in a loaded database and only from a non-empty old value; every
  // record whose field i equals the old value exactly takes the new one.
  if (loaded_ && !old.empty()) {
    for (int r = 1; r <= RecordCount(); ++r) {
      if (GetFieldValue(i, r) == old) SetFieldValue(value, i, r);
    }
  }
  // The list is created on first use, with the current generation's capacity.
  if (!popups_[i - 1]) popups_[i - 1] = std::make_unique<TDATA>(PopupCapacity());
  TDATA& list = *popups_[i - 1];
  // An index beyond capacity or an unchanged value stores nothing and does not call Changed.
  if (j < 1 || j > list.Capacity() || list.Get(j) == value) return;
  list.Set(j, value);
  Changed();
}

std::string TJFILE::GetDefault(int i) const {
  // Defaults exist only where HasPresets holds; otherwise every read yields empty.
  if (!HasPresets() || i < 1 || i > kMaxFields) return std::string();
  return defaults_[static_cast<size_t>(i - 1)];
}

void TJFILE::SetDefault(const std::string& value, int i) {
  // Without presets, or out of range, the value is ignored and nothing is marked changed.
  if (!HasPresets() || i < 1 || i > kMaxFields) return;
  std::string& slot = defaults_[static_cast<size_t>(i - 1)];
  if (slot == value) return;
  slot = value;
  Changed();
}

std::string TJFILE::GetSortPresetName(int k) const {
  if (!HasPresets() || k < 1 || k > kPresetCount) return std::string();
  return sort_presets_[static_cast<size_t>(k - 1)].name;
}

void TJFILE::SetSortPresetName(const std::string& name, int k) {
  if (!HasPresets() || k < 1 || k > kPresetCount) return;
  // Cut before the comparison, so a name that differs only past character 255 is no change.
  std::string cut = Cut(name, kMaxPresetText);
  std::string& slot = sort_presets_[static_cast<size_t>(k - 1)].name;
  if (slot == cut) return;
  slot = cut;
  Changed();
}

int TJFILE::GetSortPresetField(int j, int k) const {
  if (!HasPresets() || k < 1 || k > kPresetCount || j < 1 || j > 3) return 0;
  return sort_presets_[static_cast<size_t>(k - 1)].fields[static_cast<size_t>(j - 1)];
}

void TJFILE::SetSortPresetField(int v, int j, int k) {
  if (!HasPresets() || k < 1 || k > kPresetCount || j < 1 || j > 3) return;
  int16_t& slot = sort_presets_[static_cast<size_t>(k - 1)].fields[static_cast<size_t>(j - 1)];
  // Compared after narrowing to 16 bits: 40000 is stored as -25536, and setting 40000 again while
  // -25536 is held changes nothing.
  if (slot == static_cast<int16_t>(v)) return;
  slot = static_cast<int16_t>(v);
  Changed();
}

FilterPreset TJFILE::GetFilterPreset(int k) const {
  if (!HasPresets() || k < 1 || k > kPresetCount) return FilterPreset();
  return filter_presets_[static_cast<size_t>(k - 1)];
}

void TJFILE::SetFilterPreset(const FilterPreset& preset, int k) {
  if (!HasPresets() || k < 1 || k > kPresetCount) return;
  FilterPreset cut = preset;
  cut.name = Cut(cut.name, kMaxPresetText);
  // Name and all five texts are cut to 255 characters before the comparison with the stored
  // preset.
  for (std::string& text : cut.texts) text = Cut(text, kMaxPresetText);
  FilterPreset& slot = filter_presets_[static_cast<size_t>(k - 1)];
  if (slot == cut) return;
  slot = cut;
  Changed();
}

// ---- Reading and writing the extra data ----

bool TJFILE::IsMarker(const std::string& text) const {
  // A marker is exactly six characters, a case-sensitive five-letter keyword plus one letter;
  // popup markers count in every layout, the other three only where HasPresets holds, so elsewhere
  // a sort marker ends the extra data.
  if (text.size() != kMarkerLength) return false;
  std::string keyword = text.substr(0, kKeywordLength);
  if (keyword == kPopup) return true;
  return HasPresets() && (keyword == kSortPreset || keyword == kDefault || keyword == kFilterPreset);
}

void TJFILE::ReadExtraData(Stream& stream) {
  const size_t limit = ReadLimit();
  for (;;) {
    std::string marker = ReadText(stream, limit);
    // An empty text, which is the end mark, or any non-marker ends reading; that text has already
    // been consumed.
    if (!IsMarker(marker)) return;
    std::string keyword = marker.substr(0, kKeywordLength);
    char letter = marker[kKeywordLength];
    if (keyword == kPopup) {
      int i = FieldOfLetter(letter);
      auto list = std::make_unique<TDATA>(PopupCapacity());
      int j = 0;
      for (;;) {
        uint64_t position = stream.Position();
        std::string value = ReadText(stream, limit);
        // The list runs until an empty text or the next marker; the position is restored so the
        // outer loop reads that text again as its own marker or end mark.
        if (value.empty() || IsMarker(value)) {
          stream.Seek(position);
          break;
        }
        // Values beyond the capacity are still consumed, only not stored.
        if (j < list->Capacity()) list->Set(++j, std::move(value));
      }
      // Fields 51 and 52 (letters Y and Z) have no list: their values are read and dropped.
      if (i <= kMaxFields) popups_[static_cast<size_t>(i - 1)] = std::move(list);
    } else if (keyword == kSortPreset) {
      int k = letter - 'a' + 1;
      // A preset letter past kPresetCount reads no further texts, so the section's first content
      // text is taken as the next marker.
      if (k < 1 || k > kPresetCount) continue;
      SortPreset& preset = sort_presets_[static_cast<size_t>(k - 1)];
      preset.name = Cut(ReadText(stream, limit), kMaxPresetText);
      // Three numbers follow the name, each narrowed to signed 16 bits.
      for (int16_t& field : preset.fields) field = static_cast<int16_t>(TextToInteger(ReadText(stream, limit)));
    } else if (keyword == kDefault) {
      int i = FieldOfLetter(letter);
      // Goes through SetDefault, so its range and HasPresets checks apply.
      SetDefault(ReadText(stream, limit), i);
    } else {
      int k = letter - 'a' + 1;
      if (k < 1 || k > kPresetCount) continue;
      FilterPreset preset;
      preset.name = ReadText(stream, limit);
      for (std::string& text : preset.texts) {
        text = ReadText(stream, limit);
        if (text == kEmptyFilterText) text.clear();
      }
      // Narrowed to unsigned 16 bits: -1 becomes 65535.
      preset.number = static_cast<uint16_t>(TextToInteger(ReadText(stream, limit)));
      // Example: -128 is held as -127, -1 as 0, and 2147483647 plus one wraps to 0.
      for (int8_t& small : preset.small) {
        // Taken modulo 256 (as unsigned, so even the largest number cannot overflow).
        small = static_cast<int8_t>(static_cast<uint32_t>(TextToInteger(ReadText(stream, limit))) + kSmallNumberBias);
      }
      // SetFilterPreset cuts the name and texts to 255 characters.
      SetFilterPreset(preset, k);
    }
  }
}

void TJFILE::WriteExtraData(Stream& stream) {
  bool any = false;
  // Popup lists of fields past GetFieldCount are not written.
  for (int i = 1; i <= GetFieldCount(); ++i) {
    int count = PopupCount(i);
    if (count == 0) continue;
    // Every field written with a list is marked as a list field in the block.
    block_->SetFieldType(field_type::kList, i);
    WriteText(kPopup + std::string(1, FieldLetter(i)), stream);
    // Only the leading count values are written, so a value after an empty slot is not saved.
    for (int j = 1; j <= count; ++j) WriteText(std::string(popups_[static_cast<size_t>(i - 1)]->Get(j)), stream);
    any = true;
  }
  if (HasPresets()) {
    for (int k = 1; k <= kPresetCount; ++k) {
      const SortPreset& preset = sort_presets_[static_cast<size_t>(k - 1)];
      if (preset.name.empty()) continue;
      WriteText(kSortPreset + std::string(1, PresetLetter(k)), stream);
      WriteText(preset.name, stream);
      for (int16_t field : preset.fields) WriteText(IntegerText(field), stream);
      any = true;
    }
    for (int i = 1; i <= kMaxFields; ++i) {
      const std::string& value = defaults_[static_cast<size_t>(i - 1)];
      if (value.empty()) continue;
      WriteText(kDefault + std::string(1, FieldLetter(i)), stream);
      WriteText(value, stream);
      any = true;
    }
    for (int k = 1; k <= kPresetCount; ++k) {
      const FilterPreset& preset = filter_presets_[static_cast<size_t>(k - 1)];
      if (preset.name.empty()) continue;
      WriteText(kFilterPreset + std::string(1, PresetLetter(k)), stream);
      WriteText(preset.name, stream);
      // Empty texts are written as kEmptyFilterText, which ReadExtraData turns back into empty.
      for (const std::string& text : preset.texts) WriteText(text.empty() ? kEmptyFilterText : text, stream);
      WriteText(NaturalText(preset.number), stream);
      // Written as held minus one: 127 is written as 126, -128 as -129.
      for (int8_t small : preset.small) WriteText(IntegerText(small - kSmallNumberBias), stream);
      any = true;
    }
  }
  // One NUL after any section, kEndMarkEmpty NULs when none was written.
  WriteNul(stream, any ? 1 : kEndMarkEmpty);
}

}  // namespace jf
