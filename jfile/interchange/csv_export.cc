#include "jfile/interchange/csv_export.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/block_writer.h"
#include "common/chunk_buffer.h"
#include "common/chunked_output.h"
#include "common/dates.h"
#include "base/errors.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "common/utf8_text.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/field_selection.h"
#include "platform/file_io.h"

namespace jf {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kWritingFormat[] = "Writing %s";

// The date the short date format is probed with, and the texts its parts show in the rendering.
constexpr int kSampleDay = 31;
constexpr int kSampleMonth = 12;
constexpr int kSampleYear = 2001;
constexpr char kSampleDayText[] = "31";
constexpr char kSampleMonthText[] = "12";
constexpr char kSampleYearText[] = "2001";
constexpr int kDayDigits = 2;
constexpr int kMonthDigits = 2;
constexpr int kYearDigits = 4;
constexpr int kCenturyPivot = 80;

constexpr std::array<const char*, 12> kMonthAbbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "DD Mon YYYY".
constexpr size_t kPlainDateLength = 11;

// A run of digits digits from offset on in part part (0 to 2) of a date whose parts are padded with zeros to the
// sample's widths; whole when it is the whole part.
struct DatePlace {
  int part = 0;
  int offset = 0;
  int digits = 0;
  bool whole = false;
};

// Where the parts of a date stand in the short date format, probed once per export. Positions count from 1.
struct DateSample {
  bool usable = false;
  int first_slash = 0;
  int second_slash = 0;
  int length = 0;
  int year_at = 0;
  int month_at = 0;
  int day_at = 0;
  // For the shortcut for plain dates: the widths of the three parts, and where the year, month and day are read
  // from them; plain_usable is false when a number would be read across a slash or from past the end.
  bool plain_usable = false;
  std::array<int, 3> widths{};
  DatePlace year;
  DatePlace month;
  DatePlace day;
};

// Where the number of width digits at position at (from 1) of the sample lies; false when it is not within one
// part.
bool PlaceInSample(const DateSample& sample, int at, int width, DatePlace& place) {
  const std::array<int, 3> starts = {0, sample.first_slash, sample.second_slash};
  const int start = at - 1;
  const int end = std::min(sample.length, start + width);
  for (int p = 0; p < 3; ++p) {
    const int part_width = sample.widths[static_cast<size_t>(p)];
    if (start >= starts[static_cast<size_t>(p)] && start < end && end <= starts[static_cast<size_t>(p)] + part_width) {
      place = {p, start - starts[static_cast<size_t>(p)], end - start, end - start == part_width};
      return true;
    }
  }
  return false;
}

DateSample ProbeDateSample() {
  DateSample sample;
  const std::string text = ShortDateRendering(kSampleDay, kSampleMonth, kSampleYear);
  sample.first_slash = CharPosFrom(text, '/', 1);
  sample.second_slash = sample.first_slash == 0 ? 0 : CharPosFrom(text, '/', sample.first_slash + 1);
  sample.length = static_cast<int>(text.size());
  sample.year_at = TextPosFrom(text, kSampleYearText, 1);
  sample.month_at = TextPosFrom(text, kSampleMonthText, 1);
  sample.day_at = TextPosFrom(text, kSampleDayText, 1);
  sample.usable = sample.second_slash != 0 && sample.year_at != 0 && sample.month_at != 0 && sample.day_at != 0;
  if (!sample.usable) return sample;
  sample.widths = {sample.first_slash - 1, sample.second_slash - sample.first_slash - 1,
                   sample.length - sample.second_slash};
  sample.plain_usable = sample.widths[0] > 0 && sample.widths[1] > 0 && sample.widths[2] > 0 &&
                        PlaceInSample(sample, sample.year_at, kYearDigits, sample.year) &&
                        PlaceInSample(sample, sample.month_at, kMonthDigits, sample.month) &&
                        PlaceInSample(sample, sample.day_at, kDayDigits, sample.day);
  return sample;
}

// The number in the width characters of text at position at (from 1); 0 when they are not a number.
int NumberAt(const std::string& text, int at, int width) {
  size_t start = static_cast<size_t>(at - 1);
  return start < text.size() ? TextToInteger(text.substr(start, static_cast<size_t>(width))) : 0;
}

// Hashes a text held as a string or looked up as a view alike.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

std::string ExportDate(const std::string& value, const DateSample& sample) {
  if (!sample.usable) return value;
  const int slash1 = CharPosFrom(value, '/', 1);
  if (slash1 == 0) return value;
  const int slash2 = CharPosFrom(value, '/', slash1 + 1);
  if (slash2 == 0) return value;
  // A part that is not a number ("3/7/", "3/7/2002 10:00") leaves the value as it is, rather than reading as
  // 0 and turning into the year 2000.
  const int32_t first = TextToInteger(value.substr(0, static_cast<size_t>(slash1 - 1)));
  if (ConversionFailed()) return value;
  const int32_t second =
      TextToInteger(value.substr(static_cast<size_t>(slash1), static_cast<size_t>(slash2 - slash1 - 1)));
  if (ConversionFailed()) return value;
  const int32_t third = TextToInteger(value.substr(static_cast<size_t>(slash2)));
  if (ConversionFailed()) return value;

  // The numbers laid out as the sample lays out 31, 12 and 2001, so each part can be read at its place.
  const std::string padded = PatternNumber(first, Replicate('0', sample.first_slash - 1)) + "/" +
                             PatternNumber(second, Replicate('0', sample.second_slash - sample.first_slash - 1)) +
                             "/" + PatternNumber(third, Replicate('0', sample.length - sample.second_slash));
  int year = NumberAt(padded, sample.year_at, kYearDigits);
  const int month = NumberAt(padded, sample.month_at, kMonthDigits);
  const int day = NumberAt(padded, sample.day_at, kDayDigits);
  if (year >= 0 && year < 100) year += year < kCenturyPivot ? 2000 : 1900;
  if (!IsValidDate(year, month, day)) return value;
  return PatternNumber(day, Replicate('0', kDayDigits)) + " " + kMonthAbbreviations[static_cast<size_t>(month - 1)] +
         " " + PatternNumber(year, Replicate('0', kYearDigits));
}

// What the shortcut for plain dates made of a value: the date in text, the value itself (a date that is not
// valid), or nothing, for a value that takes ExportDate's general way.
enum class PlainDate { kConverted, kAsItStands, kOther };

// ExportDate's result for a value of plain digits and two slashes whose parts are no longer than the sample's,
// made without building texts: the parts padded with zeros then stand exactly where the sample's do, and the
// general way would read the same numbers at the sample's places. kOther for any other value, and for any value
// when a number would be read across a slash.
PlainDate PlainExportDate(std::string_view value, const DateSample& sample,
                          std::array<char, kPlainDateLength>& text) {
  constexpr PlainDate kOther = PlainDate::kOther;
  if (!sample.plain_usable) return kOther;
  // The parts' numbers and where their digits start and end.
  std::array<int, 3> numbers{};
  std::array<const char*, 3> starts{};
  std::array<int, 3> lengths{};
  const char* p = value.data();
  const char* const end = p + value.size();
  for (size_t part = 0; part < 3; ++part) {
    const char* const start = p;
    unsigned n = 0;
    for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
    const int length = static_cast<int>(p - start);
    if (length == 0 || length > sample.widths[part]) return kOther;
    if (part < 2 ? p == end || *p++ != '/' : p != end) return kOther;
    numbers[part] = static_cast<int>(n);  // taken only for a whole part, of at most four digits
    starts[part] = start;
    lengths[part] = length;
  }
  // The number at a place: the part's own number, or the digits of the part padded with zeros to its width.
  const auto number = [&](const DatePlace& place) {
    const size_t part = static_cast<size_t>(place.part);
    if (place.whole) return numbers[part];
    const int zeros = sample.widths[part] - lengths[part];
    int n = 0;
    for (int j = place.offset; j < place.offset + place.digits; ++j) {
      n = n * 10 + (j < zeros ? 0 : starts[part][j - zeros] - '0');
    }
    return n;
  };
  int year = number(sample.year);
  const int month = number(sample.month);
  const int day = number(sample.day);
  if (year < 100) year += year < kCenturyPivot ? 2000 : 1900;
  if (!IsValidDate(year, month, day)) return PlainDate::kAsItStands;
  const char* abbreviation = kMonthAbbreviations[static_cast<size_t>(month - 1)];
  const auto digit = [](int n) { return static_cast<char>('0' + n % 10); };
  text = {digit(day / 10), digit(day),        ' ',
          abbreviation[0], abbreviation[1],   abbreviation[2],
          ' ',             digit(year / 1000), digit(year / 100),
          digit(year / 10), digit(year)};
  return PlainDate::kConverted;
}

// Items joined by commas.
std::string Joined(const std::vector<std::string>& items) {
  std::string s;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += ',';
    s += items[i];
  }
  return s;
}

bool HasPresetsAndDefaults(const TJFILE& db) {
  return db.GetDataBaseMode() == DataBaseMode::JF5 || db.GetDataBaseMode() == DataBaseMode::JF6;
}

// What the dates of a file's values become, each distinct one converted once. A cache serves one thread at a
// time: a chunk of lines takes one from the shelf and puts it back when done, so both threads keep theirs.
using ExportedDates = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
class DateCacheShelf {
 public:
  // A cache of this shelf, lent until the lease ends.
  class Lease {
   public:
    explicit Lease(DateCacheShelf& shelf) : shelf_(shelf) {
      std::lock_guard<std::mutex> lock(shelf_.mutex_);
      if (shelf_.caches_.empty()) {
        cache_ = std::make_unique<ExportedDates>();
      } else {
        cache_ = std::move(shelf_.caches_.back());
        shelf_.caches_.pop_back();
      }
    }
    ~Lease() {
      std::lock_guard<std::mutex> lock(shelf_.mutex_);
      shelf_.caches_.push_back(std::move(cache_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ExportedDates& operator*() { return *cache_; }

   private:
    DateCacheShelf& shelf_;
    std::unique_ptr<ExportedDates> cache_;
  };

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<ExportedDates>> caches_;
};

// Writes one CSV file's lines in the dialect's quoting; a UTF-8 file's characters are converted by its sink.
void WriteCsvLines(const TJFILE& db, const std::vector<int32_t>& selection, ByteSink& sink, bool utf8) {
  const std::vector<int32_t> fields = SelectedFields(selection);
  std::vector<uint8_t> is_date;  // bytes, not bits: read for every value
  for (int32_t f : fields) is_date.push_back(db.GetFieldType(f) == field_type::kDate ? 1 : 0);
  const DateSample sample = ProbeDateSample();

  // How a value stands between its double quotes: as it is, with its double quotes written twice (UTF-8), or
  // with its line feeds substituted (the values of a Windows-1252 file, whose texts are otherwise as stored).
  enum class Quoting { kAsIs, kDoubling, kSubstituting };
  const Quoting texts = utf8 ? Quoting::kDoubling : Quoting::kAsIs;
  const Quoting values = utf8 ? Quoting::kDoubling : Quoting::kSubstituting;
  auto put_quoted = [](ChunkBuffer& to, std::string_view text, Quoting quoting, bool last) {
    char* at = to.Room(2 * text.size() + 3);
    *at++ = '"';
    switch (quoting) {
      case Quoting::kAsIs:
        at = std::copy(text.begin(), text.end(), at);
        break;
      case Quoting::kDoubling:
        at = CopyDoubling(at, text, '"');
        break;
      case Quoting::kSubstituting:
        at = CopyReplacing(at, text, '\n', kLineFeedSubstitute);
        break;
    }
    *at++ = '"';
    if (!last) *at++ = ',';
    to.Used(at);
  };
  BlockWriter out(sink);
  std::string head_bytes;
  ChunkBuffer head(head_bytes);
  for (size_t k = 0; k < fields.size(); ++k) {
    put_quoted(head, db.GetFieldName(fields[k]), texts, k + 1 == fields.size());
  }
  head.Put(kLineEnd);
  out.Put(std::string_view(head_bytes.data(), head.Size()));
  // Lines depend on nothing but their record, so they are made in chunks on both cores, straight into the memory
  // each chunk is handed on in.
  DateCacheShelf date_caches;
  PutChunksMadeInto(1, db.RecordCount() + 1, kRecordsPerChunk, [&](int from, int to, std::string& bytes) {
    constexpr size_t kMaxRememberedDates = 1 << 16;
    DateCacheShelf::Lease lease(date_caches);
    ExportedDates& exported_dates = *lease;
    std::array<char, kPlainDateLength> plain_date;
    ChunkBuffer lines(bytes);
    std::vector<std::string_view> record;
    for (int r = from; r < to; ++r) {
      db.RecordValueViews(r, record);
      for (size_t k = 0; k < fields.size(); ++k) {
        const bool last = k + 1 == fields.size();
        const std::string_view stored = ValueOf(record, fields[k]);
        if (!is_date[k]) {
          put_quoted(lines, stored, values, last);
          continue;
        }
        const PlainDate plain = PlainExportDate(stored, sample, plain_date);
        if (plain != PlainDate::kOther) {
          // A date that is not valid stays as it is: it holds nothing but digits and slashes.
          put_quoted(lines, plain == PlainDate::kConverted ? std::string_view(plain_date.data(), plain_date.size())
                                                           : stored,
                     texts, last);
          continue;
        }
        // Other dates repeat across records too: each distinct one is converted once.
        auto known = exported_dates.find(stored);
        if (known == exported_dates.end()) {
          if (exported_dates.size() >= kMaxRememberedDates) exported_dates.clear();
          std::string value(stored);
          if (!utf8) value = SubstituteLineFeeds(std::move(value));
          known = exported_dates.emplace(std::string(stored), ExportDate(value, sample)).first;
        }
        put_quoted(lines, known->second, texts, last);
      }
      lines.Put(kLineEnd);
    }
    return lines.Size();
  }, out);
  out.Flush();
}

}  // namespace

std::string ExportDateText(const std::string& value) {
  const DateSample sample = ProbeDateSample();
  std::array<char, kPlainDateLength> text;
  switch (PlainExportDate(value, sample, text)) {
    case PlainDate::kConverted:
      return std::string(text.data(), text.size());
    case PlainDate::kAsItStands:
      return value;
    case PlainDate::kOther:
      break;
  }
  return ExportDate(value, sample);
}

std::string ExportDateTextTheLongWay(const std::string& value) { return ExportDate(value, ProbeDateSample()); }

void WriteCsvExport(const TJFILE& db, const std::vector<int32_t>& selection, ByteSink& sink, TextDialect dialect) {
  if (dialect == TextDialect::kWindows1252) {
    WriteCsvLines(db, selection, sink, false);
    return;
  }
  sink.Put(kUtf8ByteOrderMark);
  Utf8ConvertingSink utf8(sink);
  WriteCsvLines(db, selection, utf8, true);
}

std::string CsvExportBytes(const TJFILE& db, const std::vector<int32_t>& selection, TextDialect dialect) {
  return BytesWrittenBy([&](ByteSink& sink) { WriteCsvExport(db, selection, sink, dialect); });
}

void SetDefKeys(const TJFILE& db, const std::vector<int32_t>& selection, ProfileDocument& def, TextDialect dialect) {
  const auto set_key = [dialect](ProfileDocument& doc, const std::string& key, const std::string& value) {
    const std::string text = DefValueText(value);
    doc.Set(kDefSection, key, dialect == TextDialect::kUtf8 ? Windows1252ToUtf8(text) : text);
  };
  const std::vector<int32_t> fields = SelectedFields(selection);
  std::vector<std::string> widths;
  std::vector<std::string> types;
  for (int32_t f : fields) {
    widths.push_back(IntegerText(db.GetFieldWidth(f)));
    types.push_back(db.GetFieldTypeName(f));
  }
  set_key(def, def_key::kWidths, Joined(widths));
  set_key(def, def_key::kTypes, Joined(types));
  set_key(def, def_key::kTitle, db.Header().name);
  set_key(def, def_key::kSort,
         Joined({NaturalText(static_cast<uint32_t>(db.GetSortField(1))),
                 NaturalText(static_cast<uint32_t>(db.GetSortField(2))),
                 NaturalText(static_cast<uint32_t>(db.GetSortField(3)))}));
  set_key(def, def_key::kFind, NaturalText(static_cast<uint32_t>(db.GetFindField())) + "," + db.GetFindString());
  set_key(def, def_key::kFilter,
         NaturalText(static_cast<uint32_t>(db.GetFilterField())) + "," + db.GetFilterString());
  set_key(def, def_key::kFirstCol, NaturalText(static_cast<uint32_t>(db.GetFirstColumn())));
  set_key(def, def_key::kCategory, NaturalText(static_cast<uint32_t>(db.GetCategory())));
  set_key(def, def_key::kReadOnly, db.GetReadOnly() ? kDefTrue : kDefFalse);

  for (int32_t f : fields) {
    if (db.GetFieldType(f) != field_type::kList) continue;
    std::vector<std::string> values;
    for (int j = 1; j <= db.PopupCount(f); ++j) values.push_back(db.GetPopupValue(j, f));
    set_key(def, PopupKey(f), Joined(values));
  }

  if (!HasPresetsAndDefaults(db)) return;
  for (int k = 1; k <= kPresetCount; ++k) set_key(def, FilterPresetKey(k), FormatFilterPreset(db.GetFilterPreset(k)));
  for (int k = 1; k <= kPresetCount; ++k) {
    SortPreset preset;
    preset.name = db.GetSortPresetName(k);
    for (size_t j = 0; j < preset.fields.size(); ++j) {
      preset.fields[j] = static_cast<int16_t>(db.GetSortPresetField(static_cast<int>(j) + 1, k));
    }
    set_key(def, SortPresetKey(k), FormatSortPreset(preset));
  }
  for (int32_t f : fields) {
    const std::string value = db.GetDefault(f);
    if (!value.empty()) {
      set_key(def, DefaultKey(f), value);
    } else if (!def.Get(kDefSection, DefaultKey(f)).value_or("").empty()) {
      // Clear a default an earlier export left behind, without adding empty keys otherwise.
      set_key(def, DefaultKey(f), "");
    }
  }
}

void ExportCSV(TJFILE& db, const std::vector<int32_t>& selection, const std::string& file_name,
               TextDialect dialect) {
  const std::string csv_name = ExportCsvName(file_name);
  db.Report(kWritingFormat, {csv_name});
  ReplaceFileWith(csv_name, [&](ByteSink& sink) { WriteCsvExport(db, selection, sink, dialect); });
  db.Report("");

  const std::string def_name = ExportDefName(file_name);
  db.Report(kWritingFormat, {def_name});
  // A name without a folder means the current folder here, as for the CSV file, not the configuration folder.
  const std::string def_path = FilePathPart(def_name).empty() ? "./" + def_name : def_name;
  ProfileDocument def;
  // An existing DEF file that cannot be read would lose its other keys when rewritten.
  if (!def.Load(def_path) && PathExists(def_path)) throw EFOpenError("Cannot open file " + def_name);
  SetDefKeys(db, selection, def, dialect);
  if (def.modified() && !def.Save(def_path)) throw EFCreateError("Cannot create file " + def_name);
  db.Report("");
}

}  // namespace jf
