/*
 * Reads and edits INI-style settings files ("[section]" headings, "key=value" entries, ";"
 * comments) kept as a list of lines, each with its own line ending, so Bytes gives back exactly
 * what was read until something changes. Lookups go through Kinds, a per-line cache of where
 * headings, keys and values sit, which is rebuilt after the lines change. Section and key names
 * match ignoring ASCII case. ReadProfileText and WriteProfileText load, use and save a document on
 * every call, while HeldProfile loads once and keeps its document between calls.
 */
#include "common/settings.h"

#include <string_view>

#include "base/errors.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "platform/directory.h"
#include "platform/file_io.h"

namespace jf {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// What one line of a settings file is. The views point into the line's text, so reading a key never copies
// the (possibly very long) lines it passes.
struct LineMeaning {
  enum Kind { kOther, kHeading, kEntry } kind = kOther;
  std::string_view name;   // section name or key, blanks trimmed
  std::string_view value;  // raw text after "=" of an entry
};

// A line is a heading when its trimmed text starts with "["; the name runs to the first "]" or,
// without one, to the end. Otherwise it is an entry only if it holds "=", split at the first one:
// " Color = red" gives name "Color" and value " red".
LineMeaning Interpret(std::string_view text, bool first_line) {
  LineMeaning meaning;
  if (first_line && text.substr(0, 3) == kUtf8Mark) text.remove_prefix(3);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // a last line ending in a lone CR
  std::string_view trimmed = TrimBlanks(text);
  if (trimmed.empty() || trimmed[0] == ';') return meaning;
  if (trimmed[0] == '[') {
    size_t close = trimmed.find(']');
    meaning.kind = LineMeaning::kHeading;
    meaning.name = TrimBlanks(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return meaning;
  }
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return meaning;
  meaning.kind = LineMeaning::kEntry;
  meaning.name = TrimBlanks(text.substr(0, equals));
  meaning.value = text.substr(equals + 1);
  return meaning;
}

// What fits in a read's receiving area: the text up to a zero byte, at most the length limit.
std::string CutValue(std::string_view value) {
  size_t zero = value.find('\0');
  if (zero != std::string_view::npos) value = value.substr(0, zero);
  return std::string(value.substr(0, kProfileValueLimit));
}

// A stored value as a read delivers it: blanks trimmed, one pair of enclosing quotes removed, then cut.
std::string DeliveredValue(std::string_view raw) {
  std::string_view value = TrimBlanks(raw);
  // Quotes come off only when both ends hold the same mark: "\"a b\"" gives a b, while "\"a'"
  // stays as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return CutValue(value);
}

}  // namespace

// Lines end at each LF, and the end keeps "\r\n" or "\n" so Bytes can write them back unchanged. A
// last line without LF has an empty end, or "\r" when it ends in a lone CR. For example, "a\r\nb"
// gives {"a", "\r\n"} and {"b", ""}; empty bytes give no lines.
ProfileDocument::ProfileDocument(const std::string& bytes) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    Line line;
    if (lf == std::string::npos) {
      line.text = bytes.substr(start);
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.end = "\r";
      }
      start = bytes.size();
    } else {
      size_t text_end = (lf > start && bytes[lf - 1] == '\r') ? lf - 1 : lf;
      line.text = bytes.substr(start, text_end - start);
      line.end = bytes.substr(text_end, lf + 1 - text_end);
      start = lf + 1;
    }
    lines_.push_back(std::move(line));
  }
}

bool ProfileDocument::Load(const std::string& file_name) {
  *this = ProfileDocument();
  std::string path = ProfileFilePath(file_name);
  if (path.empty()) return false;
  // A missing file is not an error: the document stays empty and Load succeeds, so a first write
  // can create the file.
  if (!PathExists(ResolveExistingCase(path))) return true;
  try {
    *this = ProfileDocument(ReadWholeFile(path, FileOpenMode::kReadOnly));
    return true;
  } catch (const EError&) {
    return false;
  }
}

bool ProfileDocument::Save(const std::string& file_name) const {
  std::string path = ProfileFilePath(file_name);
  if (path.empty()) return false;
  // A bare name lives in the configuration folder, which is created before the first save.
  if (FilePathPart(file_name).empty() && !EnsureFolder(ConfigFolder())) return false;
  PathStatus status = StatPath(ResolveExistingCase(path));
  // An existing directory or read-only file at the path is refused before anything is written.
  if (status.exists && (status.is_directory || !status.writable)) return false;
  try {
    WriteFileAtomically(path, Bytes());
    return true;
  } catch (const EError&) {
    return false;
  }
}

// Rebuilt when kinds_valid_ is false or the line count has changed, which also catches edits that
// insert or erase lines.
const std::vector<ProfileDocument::LineKind>& ProfileDocument::Kinds() const {
  if (kinds_valid_ && kinds_.size() == lines_.size()) return kinds_;
  kinds_.assign(lines_.size(), LineKind());
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view text = lines_[i].text;
    const LineMeaning meaning = Interpret(text, i == 0);
    if (meaning.kind == LineMeaning::kOther) continue;
    LineKind& kind = kinds_[i];
    kind.kind = meaning.kind == LineMeaning::kHeading ? LineKind::kHeading : LineKind::kEntry;
    // Positions are kept as offsets into the line rather than views; an empty name takes 0 and an
    // empty value the line's length, so both still give an empty view without arithmetic on the
    // empty view's pointer.
    kind.name_pos = meaning.name.empty() ? 0 : static_cast<size_t>(meaning.name.data() - text.data());
    kind.name_size = meaning.name.size();
    kind.value_pos = meaning.value.empty() ? text.size() : static_cast<size_t>(meaning.value.data() - text.data());
  }
  kinds_valid_ = true;
  return kinds_;
}

std::string_view ProfileDocument::NameOf(size_t index) const {
  const LineKind& kind = Kinds()[index];
  return std::string_view(lines_[index].text).substr(kind.name_pos, kind.name_size);
}

// Finds the first matching heading at or after from; the section ends at the next heading or at
// the end of the file, and end is the index after its last line.
bool ProfileDocument::FindSection(const std::string& section, size_t from, size_t* heading, size_t* end) const {
  std::string_view wanted = TrimBlanks(section);
  const std::vector<LineKind>& kinds = Kinds();
  for (size_t i = from; i < lines_.size(); ++i) {
    if (kinds[i].kind != LineKind::kHeading || !SameIgnoringAsciiCase(NameOf(i), wanted)) continue;
    *heading = i;
    size_t j = i + 1;
    while (j < lines_.size() && kinds[j].kind != LineKind::kHeading) ++j;
    *end = j;
    return true;
  }
  return false;
}

bool ProfileDocument::FindKey(size_t begin, size_t end, const std::string& key, size_t* index) const {
  std::string_view wanted = TrimBlanks(key);
  const std::vector<LineKind>& kinds = Kinds();
  for (size_t i = begin; i < end; ++i) {
    if (kinds[i].kind == LineKind::kEntry && SameIgnoringAsciiCase(NameOf(i), wanted)) {
      *index = i;
      return true;
    }
  }
  return false;
}

// Only the first matching section and its first matching key are read; nullopt tells callers to
// use their default.
std::optional<std::string> ProfileDocument::Get(const std::string& section, const std::string& key) const {
  size_t heading, end, index;
  if (!FindSection(section, 0, &heading, &end) || !FindKey(heading + 1, end, key, &index)) return std::nullopt;
  return DeliveredValue(std::string_view(lines_[index].text).substr(Kinds()[index].value_pos));
}

// nullopt when the section is missing; an empty vector when it exists but has no entries.
std::optional<std::vector<std::string>> ProfileDocument::Keys(const std::string& section) const {
  size_t heading, end;
  if (!FindSection(section, 0, &heading, &end)) return std::nullopt;
  std::vector<std::string> keys;
  for (size_t i = heading + 1; i < end; ++i) {
    if (Kinds()[i].kind == LineKind::kEntry) keys.emplace_back(NameOf(i));
  }
  return keys;
}

std::vector<std::string> ProfileDocument::Sections() const {
  std::vector<std::string> names;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (Kinds()[i].kind == LineKind::kHeading) names.emplace_back(NameOf(i));
  }
  return names;
}

// Gives the line before index a CRLF end when it has no LF, so added text does not join an
// unterminated last line: "[a]\nk=v" with a new key x=1 becomes "[a]\nk=v\r\nx=1\r\n".
void ProfileDocument::EndLineBefore(size_t index) {
  if (index == 0) return;
  Line& before = lines_[index - 1];
  if (before.end.empty() || before.end.back() != '\n') before.end = kLineEnd;
}

bool ProfileDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
  const std::string section_name(TrimBlanks(section));
  const std::string key_name(TrimBlanks(key));
  // Section names that would not read back as the same heading are refused.
  if (section_name.empty() || section_name.find(']') != std::string::npos || HasLineBreak(section_name)) {
    return false;
  }
  // A key must read back as the same key: no "=", and nothing that would make the line a heading or comment.
  if (key_name.empty() || key_name.find('=') != std::string::npos || key_name[0] == '[' || key_name[0] == ';' ||
      HasLineBreak(key_name) || HasLineBreak(value)) {
    return false;
  }
  size_t heading, end, index;
  if (!FindSection(section_name, 0, &heading, &end)) {
    size_t at = lines_.size();
    // A missing section is appended at the end of the file, with the entry under it.
    lines_.push_back({"[" + section_name + "]", kLineEnd});
    lines_.push_back({key_name + "=" + value, kLineEnd});
    LinesChanged();
    EndLineBefore(at);
    modified_ = true;
    return true;
  }
  if (FindKey(heading + 1, end, key_name, &index)) {
    // The key keeps the spelling the file gives it.
    Line replacement{std::string(Interpret(lines_[index].text, false).name) + "=" + value, kLineEnd};
    if (replacement.text != lines_[index].text || replacement.end != lines_[index].end) {
      lines_[index] = replacement;
      LinesChanged();
      modified_ = true;
    }
    return true;
  }
  // After the section's last non-blank line, so that blank lines before the next section stay where they are.
  size_t at = heading + 1;
  for (size_t i = heading + 1; i < end; ++i) {
    if (!TrimBlanks(lines_[i].text).empty()) at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{key_name + "=" + value, kLineEnd});
  LinesChanged();
  EndLineBefore(at);
  modified_ = true;
  return true;
}

// Removes every section with a matching name, not only the first; after each erase the following
// lines have moved up to heading, so the search resumes there.
void ProfileDocument::RemoveSection(const std::string& section) {
  size_t heading, end;
  size_t from = 0;
  while (FindSection(section, from, &heading, &end)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(heading),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
    LinesChanged();
    modified_ = true;
    from = heading;
  }
}

std::string ProfileDocument::Bytes() const {
  size_t size = 0;
  for (const Line& line : lines_) size += line.text.size() + line.end.size();
  std::string bytes;
  bytes.reserve(size);
  for (const Line& line : lines_) {
    bytes += line.text;
    bytes += line.end;
  }
  return bytes;
}

// Names with a folder part, and the empty name, come back as given; the empty result makes Load
// and Save fail.
std::string ProfileFilePath(const std::string& file_name) {
  if (file_name.empty() || !FilePathPart(file_name).empty()) return file_name;
  return AddBackslash(ConfigFolder()) + file_name;
}

// An empty section gives the first section name, and an empty key the section's first key; the
// default is cut like a stored value. Load's result is ignored, so an unreadable file yields the
// default.
std::string ReadProfileText(const std::string& section, const std::string& key, const std::string& default_value,
                            const std::string& file_name) {
  std::string fallback = CutValue(default_value);
  ProfileDocument document;
  document.Load(file_name);
  if (TrimBlanks(section).empty()) {
    std::vector<std::string> sections = document.Sections();
    return sections.empty() ? fallback : sections.front();
  }
  if (TrimBlanks(key).empty()) {
    std::optional<std::vector<std::string>> keys = document.Keys(section);
    return keys && !keys->empty() ? keys->front() : fallback;
  }
  return document.Get(section, key).value_or(fallback);
}

// An empty key removes the section, and when nothing was removed the file is left unwritten and
// the call succeeds. A failed Load stops the write, so an unreadable file is never replaced.
bool WriteProfileText(const std::string& section, const std::string& key, const std::string& value,
                      const std::string& file_name) {
  ProfileDocument document;
  if (!document.Load(file_name)) return false;
  if (TrimBlanks(key).empty()) {
    if (TrimBlanks(section).empty()) return false;
    document.RemoveSection(section);
    return !document.modified() || document.Save(file_name);
  }
  return document.Set(section, key, value) && document.Save(file_name);
}

// The file is read only on the first call; later reads and writes use the held document and do not
// see later changes to the file.
void HeldProfile::LoadOnce() {
  if (loaded_) return;
  readable_ = document_.Load(file_name_);
  loaded_ = true;
}

std::string HeldProfile::Read(const std::string& section, const std::string& key,
                              const std::string& default_value) {
  LoadOnce();
  return document_.Get(section, key).value_or(CutValue(default_value));
}

bool HeldProfile::Write(const std::string& section, const std::string& key, const std::string& value) {
  LoadOnce();
  // A file that exists but cannot be read is never written over.
  if (!readable_) return false;
  // Edits a copy and keeps it only after a successful save, so a failed save leaves the held
  // document as it was.
  ProfileDocument changed = document_;
  if (!changed.Set(section, key, value)) return false;
  // An unchanged document is not saved again unless its file is missing, in which case it is
  // written so that the setting exists on disk.
  if (changed.Bytes() == document_.Bytes() && PathExists(ResolveExistingCase(ProfileFilePath(file_name_)))) {
    return true;
  }
  if (!changed.Save(file_name_)) return false;
  document_ = std::move(changed);
  return true;
}

}  // namespace jf
