// Ambrel's reading half: one CSV file and its DEF file into the tables the database is built from. The reader is
// lenient where a hand-made CSV file needs it (quotes inside values, the last field taking the rest of its line,
// oversized values and surplus fields cut with a note) and infers field types from the data before the DEF file
// can override them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/text_dialect.h"
#include "jfile/model/jfile.h"
#include "jfile/model/record_holder.h"
#include "platform/memory.h"
#include "platform/stream.h"

namespace jf {

// Most lines one CSV file may keep, the field-name line counted.
inline constexpr int kMaxKeptLines = 65535;
// Most entries a DEF popup list keeps.
inline constexpr int kMaxDefPopupEntries = 100;
// Type inference: how many distinct values are looked at, and when a column counts as a popup list.
inline constexpr int kInferenceValues = 20;
inline constexpr int kListMinKeptLines = 40;
inline constexpr size_t kListMaxValueLength = 20;
// Sort fields, sort preset fields and filter preset items.
inline constexpr int kSortFieldCount = 3;
inline constexpr int kSortPresetTexts = 4;  // name and three field texts
inline constexpr int kFilterPresetTexts = 5;

// What the whole run hands to the reader.
struct ReaderOptions {
  size_t length_limit = 16000;  // L: a value of L characters or more keeps L - 1 of them
  std::string filter;           // keep only data lines whose first value starts with this; empty: all
  bool strip_filter = false;    // also remove the filter text from those first values
  TextDialect dialect = TextDialect::kWindows1252;  // how the CSV and DEF files are written
  // From this many bytes of data lines, a Windows-1252 file's lines are read in two halves on both cores.
  size_t two_cores_from = size_t{1} << 20;
};

// The kept lines of one CSV file: line 1 holds the field names, lines 2 onward the records. Values are held as
// spans of the file's bytes (mapped where the system allows, and only read), so a large file costs little more
// than its own size; values that differ from the file's bytes (cleaned of carriage returns, line feeds restored,
// converted from UTF-8) are copied into the room after them, so every span counts from the bytes' first byte.
class CsvLines {
 public:
  int Count() const { return static_cast<int>(line_first_.size()); }
  int DataLineCount() const { return Count() > 1 ? Count() - 1 : 0; }
  // Value field (1..50) of line (1..Count()); empty when the line has no such value.
  std::string_view Value(int line, int field) const;
  // How many values line (1..Count()) holds; 0 for any other line.
  int ValueCount(int line) const;

  void Clear();
  // The bytes the values lie in, the room after the file's bytes included, shared so that a database can keep
  // views into them instead of copies. Once the lines are read.
  SharedBytes SharedText() const;
  // The values of line (1..Count()) as a record holder describes views from Base() on, when the line holds
  // exactly count values, none holding a NUL byte; empty otherwise. A database may borrow them for as long as it
  // keeps SharedSpans(). Once the lines are read.
  std::span<TDATA::Slot> ViewSlots(int line, int count);
  // Keeps the spans of ViewSlots alive.
  SharedBytes SharedSpans() const { return SharedBytes(spans_, std::string_view()); }
  // The first byte of the file's bytes, from which every span counts.
  const char* Base() const { return text_.bytes.data(); }

  // Building, used by the reader. The room must hold every copy: as many bytes as the text, since no value is
  // copied twice and none grows.
  void Adopt(BytesWithRoom text);
  std::string_view Text() const { return text_.bytes; }
  std::span<char> Room() const { return room_; }
  void StartLine();
  // Marks the line being read as holding no NUL byte anywhere, so that ViewSlots need not look through it.
  void MarkLineFreeOfNul(bool free) { free_of_nul_.back() = free; }
  void DropLastLine();
  // Keeps value, a view into Text() or Room(), as a span of it.
  void AddView(std::string_view value) {
    spans_->push_back({static_cast<uint32_t>(value.data() - Base()), static_cast<uint32_t>(value.size())});
  }
  // Keeps a copy of value, made in the room; returns the copy, which the caller may still change in place.
  std::span<char> AddCopy(std::string_view value);
  // Splits off the lines of the text from offset on (the start of a line, past every line read so far) into a
  // part of their own, to be read apart from these: the part takes the room from the same offset on, these keep
  // the room before it. Append takes the part's lines back once both are read.
  CsvLines SplitAt(size_t offset);
  void Append(CsvLines&& part);

 private:
  // A value's offset from Base() and its length.
  using Span = TDATA::Slot;
  using Spans = std::vector<Span, LargePageAllocator<Span>>;  // millions of entries for a large file
  // Index into spans_ just past the last value of line (1..Count()).
  size_t EndOfLine(int line) const;

  SharedBytes text_;
  std::span<char> room_;
  size_t room_used_ = 0;
  size_t room_present_ = 0;  // the room's bytes made present ahead of the copies, from its start
  std::shared_ptr<Spans> spans_ = std::make_shared<Spans>();
  std::vector<uint32_t> line_first_;  // index into spans_ of each line's first value
  std::vector<bool> free_of_nul_;     // per line: known to hold no NUL byte
};

// The tables one file is read into. Some entries are reset for every file; the others keep what the previous
// file of the run gave until a DEF file sets them (see ResetForFile).
struct AmbrelTables {
  CsvLines lines;
  int field_count = 0;  // F: the largest field number stored
  std::array<uint16_t, kMaxFields> types{};
  std::array<int16_t, kMaxFields> widths{};
  std::array<std::vector<std::string>, kMaxFields> popups;

  int find_field = 0;
  std::string find_text;
  int filter_field = 0;
  std::string filter_text;
  int first_column = 0;
  std::array<int, kSortFieldCount> sort_fields{};
  int category = 0;
  bool read_only = false;
  std::string title;

  std::array<std::array<std::string, kSortPresetTexts>, kPresetCount> sort_presets;
  std::array<FilterPreset, kPresetCount> filter_presets;
  std::array<std::string, kMaxFields> defaults;

  // Clears the lines, F, find and filter settings, first column and sort fields, and sets the title to
  // "JFile Pro DataBase". Widths, category, read-only flag, presets, defaults and popup lists stay.
  void ResetForFile();
};

inline constexpr char kDefaultTitle[] = "JFile Pro DataBase";

// Receives each note for the "Reading" line as soon as it arises, without its line break, so that notes already
// given are shown even when a later error ends the run.
using NoteSink = std::function<void(const std::string&)>;

// Reads the CSV file's bytes into tables.lines and tables.field_count, giving notes for oversized values and
// surplus fields. The bytes are only read, and their room (at least as long) takes what is made of them;
// tables.lines keeps both. Returns false, reading no further, when the field-name line holds text but no quoted
// field name: the file is not a CSV file of this format. (An empty field-name line is a database without
// fields.) Raises ERangeError naming file_name when more than kMaxKeptLines lines are kept, or when the file is
// too large.
//
// In UTF-8 (options.dialect) the text is converted to Windows-1252 into the room, and a value may stand with or
// without quotes, the field names too; the last field of a data line, unquoted, takes the rest of its line.
// Raises EFormatError "<file_name>, line <n>, field <k>: ..." for a character Windows-1252 cannot hold, bytes
// that are not UTF-8, a quote not closed at the end of the file, text after a closing quote, or a data line with
// a non-empty value past the last field; nothing is kept then.
bool ReadCsvText(BytesWithRoom bytes, const std::string& file_name, const ReaderOptions& options,
                 AmbrelTables& tables, const NoteSink& note);
// The same on a text of the process's own.
bool ReadCsvText(std::string bytes, const std::string& file_name, const ReaderOptions& options,
                 AmbrelTables& tables, const NoteSink& note);

// Sets the type of fields 1..F from their values: BOOLEAN for 0/1 columns, LIST for a few short distinct values
// in a long file, STRING otherwise. A field whose entry in given (from DefTypeCodes) is a type keeps its type
// unlooked-at: the DEF sets it.
void InferTypes(AmbrelTables& tables, const std::vector<uint16_t>& given = {});

// The type codes the DEF's type list gives fields 1..field_count, kUnset where it gives none or an unknown name.
std::vector<uint16_t> DefTypeCodes(const ProfileDocument& def, int field_count);

// Applies a DEF file to the tables: widths, types, title, sort, find and filter settings, first column, category,
// read-only flag, popup lists (sorted), presets and defaults, giving a note for each popup list cut to 100
// entries. Values are taken as they stand, but for the defaults, whose line-feed substitutes become line feeds.
// Raises ERangeError naming file_name for a number outside what the database can hold.
void ReadDefDocument(const ProfileDocument& def, const std::string& file_name, AmbrelTables& tables,
                     const NoteSink& note);

}  // namespace jf
