#include "jfile/model/jfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "base/fetch_ahead.h"
#include "common/both_cores.h"
#include "common/coding.h"
#include "base/errors.h"
#include "common/strings.h"
#include "jfile/model/app_info.h"
#include "jfile/model/extra_data.h"
#include "platform/memory.h"

namespace jf {

using namespace pdb_layout;

namespace {

constexpr size_t kReadLimit = 32000;
constexpr size_t kWriteLimit = 4000;
// How far ahead reading the records fetches their length tables, and how many of their bytes.
constexpr size_t kRecordsFetchedAhead = 4;
constexpr size_t kTableFetched = 2 * kCacheLine;
// From how many records reading them is split between the two cores.
constexpr size_t kRecordsReadOnTwoCores = 4096;
constexpr size_t kJF6WriteLimit = 32000;
// The longest value a 16-bit length-table entry can describe (the entry counts the NUL as well).
constexpr size_t kLengthTableLimit = 0xFFFE;

constexpr uint16_t kHeaderReadOnly = 0x0400;
constexpr uint16_t kConvertedAttributes = 0x0800;
constexpr int kHeaderCategoryShift = 12;
constexpr uint16_t kCategoryBits = 0x000F;
constexpr uint16_t kLowTwelveBits = 0x0FFF;

constexpr char kNewName[] = "Untitled";
constexpr int kNewWidth = 100;
constexpr int kNewViewWidth = 100;
constexpr int kMinWidth = 20;
constexpr uint32_t kBlockAlignment = 4;
constexpr char kTrueText[] = "TRUE";
constexpr char kFalseText[] = "FALSE";
constexpr char kStoredTrue[] = "1";
constexpr char kStoredFalse[] = "0";

// A record's texts as a writer stores them, read at once: each cut at its first NUL (when the holder may hold
// one) and to limit; bytes() counts them with a NUL after each.
class StoredTexts {
 public:
  StoredTexts(const TDATA& holder, int count, size_t limit) {
    const int n = std::max(count, 0);
    if (static_cast<size_t>(n) > near_.size()) {
      far_.resize(static_cast<size_t>(n));
      texts_ = far_.data();
    }
    holder.GetAll(texts_, n);
    if (holder.MayHoldNul()) {
      for (int k = 0; k < n; ++k) texts_[k] = texts_[k].substr(0, StoredLength(texts_[k]));
    }
    bytes_ = static_cast<size_t>(n);
    for (int k = 0; k < n; ++k) {
      std::string_view& text = texts_[k];
      if (text.size() > limit) text.remove_suffix(text.size() - limit);
      bytes_ += text.size();
    }
  }
  StoredTexts(const StoredTexts&) = delete;
  StoredTexts& operator=(const StoredTexts&) = delete;
  std::string_view operator[](int k) const { return texts_[k]; }
  size_t bytes() const { return bytes_; }

 private:
  std::array<std::string_view, kMaxFields> near_;
  std::vector<std::string_view> far_;
  std::string_view* texts_ = near_.data();
  size_t bytes_ = 0;
};

}  // namespace

TJFILE::TJFILE(LibraryGeneration generation) : generation_(generation) { TJFILE::InitHeader(); }

TJFILE::~TJFILE() = default;

DataBaseMode TJFILE::DefaultMode() const {
  return generation_ == LibraryGeneration::kEarlier ? DataBaseMode::JF5 : DataBaseMode::JF6;
}

size_t TJFILE::ReadLimit() const {
  // Every generation reads as much as the current one: a shorter read limit would cut the longer values that
  // the other tools write on their way through.
  return kReadLimit;
}

size_t TJFILE::WriteLimit() const {
  if (generation_ == LibraryGeneration::kEarlier) return kLengthTableLimit;
  // The merger writes JF6 values like the current generation, so a merge never shortens them.
  return mode_ != DataBaseMode::JF6 ? kWriteLimit : kJF6WriteLimit;
}

template <typename Value, typename Get, typename Set>
void TJFILE::ChangeSetting(const Value& value, Get get, Set set) {
  const auto before = get();
  if (before == value) return;
  set();
  // The block may cut or limit the value, so what it reads back decides whether anything changed.
  if (get() != before) Changed();
}

void TJFILE::InitHeader() {
  TPalmPilotDB::InitHeader();
  mode_ = DefaultMode();
  block_ = NewAppInfo(mode_);
  header_.name = kNewName;
  for (int i = 1; i <= kMaxFields; ++i) {
    block_->SetFieldWidth(kNewWidth, i);
    block_->SetFieldType(field_type::kUnset, i);
  }
  block_->SetViewWidth(kNewViewWidth);
  for (int k = 1; k <= app_info_layout::kSortFieldCount; ++k) block_->SetSortField(k, k);
  block_->SetFindField(1);
  block_->SetFilterField(1);
  block_->SetFirstColumn(1);
  header_.type = ModeType(mode_);
  header_.creator = ModeCreator(mode_);
  records_.clear();
  images_.clear();
  holder_room_.Clear();
  ClearExtras();
  modified_ = false;
  loaded_ = false;
  update_depth_ = 0;
  true_text_ = kTrueText;
  false_text_ = kFalseText;
}

void TJFILE::ReadDatabase() {
  TPalmPilotDB::ReadDatabase();
  mode_ = ModeFromCreator(header_.creator, generation_);
  if (RecordListTruncated()) throw EInOutError("Damaged database: the record list runs past the end of the file");
  block_ = NewAppInfo(mode_);
  const uint64_t block_start = header_.app_info_offset;
  if (block_start < DataStart()) {
    throw EInOutError("Damaged database: the application-info block starts inside the header or the record list");
  }
  if (block_start + block_->BlockSize() > DataEnd()) {
    throw EInOutError("Damaged database: the application-info block runs past the end of the file");
  }
  records_.clear();
  ClearExtras();
  Stream& stream = *stream_;
  stream.Seek(base_ + header_.app_info_offset);
  block_->ReadBlock(stream);
  int count = block_->GetFieldCount();
  int limit = MaxFieldCount(mode_);
  if (count > limit) {
    throw EInOutError("Too many fields in database: " + IntegerText(count) + " (at most " + IntegerText(limit) +
                      ")");
  }
  loaded_ = true;
  stream.Seek(base_ + header_.app_info_offset + block_->BlockSize());
  ReadExtraData(stream);
  ReadRecords();
  modified_ = false;
  true_text_ = kTrueText;
  false_text_ = kFalseText;
}

uint64_t TJFILE::DataStart() const { return kHeaderSize + static_cast<uint64_t>(rec_hdr_.size()) * kRecordEntrySize; }

uint64_t TJFILE::DataEnd() const {
  const uint64_t size = stream_->Size();
  return size > base_ ? size - base_ : 0;
}

void TJFILE::ReadRecords() {
  // The values stay views into the stream's bytes, which are kept for as long as the records may need them.
  SharedBytes image = stream_->ShareBytes();
  if (!image) {
    auto copy = std::make_shared<std::string>(static_cast<size_t>(stream_->Size()), '\0');
    stream_->Seek(0);
    copy->resize(stream_->Read(copy->data(), copy->size()));
    image = SharedBytes(std::shared_ptr<const std::string>(std::move(copy)));
  }
  images_ = {image};
  const std::string_view file = image.bytes.substr(std::min<uint64_t>(base_, image.bytes.size()));
  // Deleted records are dropped, together with their list entries, so entry r stays the entry of record r.
  std::vector<RecordEntry> kept;
  std::vector<size_t> places;  // each kept record's place in the file's record list
  kept.reserve(rec_hdr_.size());
  places.reserve(rec_hdr_.size());
  for (size_t k = 0; k < rec_hdr_.size(); ++k) {
    if ((rec_hdr_[k].attributes & kRecordDeleted) != 0) continue;
    kept.push_back(rec_hdr_[k]);
    places.push_back(k);
  }
  // The holders go before the room they stand in.
  records_.clear();
  holder_room_.Clear();
  records_.resize(kept.size());
  TDATA* holders = holder_room_.NewHolderBlock(kept.size());
  // The records' extents are worked out once, before the two threads look them up.
  if (!places.empty()) RecordSize(static_cast<int>(places[0] + 1));
  const uint64_t data_start = DataStart();
  const uint64_t data_end = DataEnd();
  auto read = [&](size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) {
      // The records lie apart in the file, beyond what the processor fetches ahead on its own: their length
      // tables are asked for a few records early, so that reading each does not wait for memory.
      if (j + kRecordsFetchedAhead < to) {
        const uint32_t ahead = kept[j + kRecordsFetchedAhead].offset;
        if (ahead < file.size()) FetchAhead(file.data() + ahead, std::min<size_t>(file.size() - ahead, kTableFetched));
      }
      const size_t k = places[j];
      const uint32_t offset = kept[j].offset;
      // Records are named by their place in the file's record list, as a dump of the file shows them.
      auto number = [k] { return IntegerText(static_cast<int32_t>(k + 1)); };
      if (offset < data_start) {
        throw EInOutError("Damaged database: record " + number() + " starts inside the header or the record list");
      }
      // An offset at the very end is an empty last record.
      if (offset > data_end) {
        throw EInOutError("Damaged database: record " + number() + " starts past the end of the file");
      }
      HolderPtr holder = HolderBlocks::MakeHolder(holders, j);
      // A record is read only within its own bytes, up to the nearest record after it.
      const std::string_view data = file.substr(std::min<size_t>(offset, file.size()), RecordSize(static_cast<int>(k + 1)));
      holder->ViewInto(data.data());
      ReadRecord(*holder, data, k + 1);
      records_[j] = std::move(holder);
    }
  };
  try {
    // Reading a record waits mostly for memory: on both cores, twice as much of it is awaited at once.
    SplitOnBothCores(kept.size(), kRecordsReadOnTwoCores, read);
  } catch (...) {
    records_.clear();
    holder_room_.Clear();
    throw;
  }
  rec_hdr_ = std::move(kept);
  RecordListChanged();
  header_.record_count = static_cast<uint16_t>(rec_hdr_.size());
}

void TJFILE::ReadRecord(TDATA& holder, std::string_view data, size_t place) {
  auto number = [place] { return IntegerText(static_cast<int32_t>(place)); };
  int count = GetFieldCount();
  if (count == 0) return;
  const size_t limit = ReadLimit();
  if (mode_ == DataBaseMode::STD) {
    // Texts are found by their NULs; a last text without one reads to the end of the record, and texts past the
    // record's end are empty.
    size_t position = 0;
    for (int i = 1; i <= count && position < data.size(); ++i) {
      const size_t nul = data.find('\0', position);
      const size_t used = (nul == std::string_view::npos ? data.size() : nul) - position;
      holder.SetView(i, data.substr(position, std::min(used, limit)));
      position += used + 1;
    }
    return;
  }
  const size_t table = static_cast<size_t>(count) * kLengthEntrySize;
  if (table > data.size()) {
    throw EInOutError("Damaged database: the length table of record " + number() + " runs past the end of the record");
  }
  const uint8_t* lengths = reinterpret_cast<const uint8_t*>(data.data());
  size_t position = table;
  // Only the length table is read now. A record whose lengths are none 0 and none beyond the read limit is then
  // read from its bytes as they stand, when its texts are first asked for.
  bool any_empty = false;
  size_t longest = 0;
  for (int i = 1; i <= count; ++i) {
    const size_t length = GetBig16(lengths + static_cast<size_t>(i - 1) * kLengthEntrySize);
    if (length > data.size() - position) {
      throw EInOutError("Damaged database: the values of record " + number() + " run past the end of the record");
    }
    any_empty = any_empty || length == 0;
    longest = std::max(longest, length);
    position += length;
  }
  if (!any_empty && longest <= limit && holder.ViewRecord(data.substr(0, position), count, longest)) return;
  position = table;
  for (int i = 1; i <= count; ++i) {
    const size_t length = GetBig16(lengths + static_cast<size_t>(i - 1) * kLengthEntrySize);
    std::string_view value = data.substr(position, length);
    holder.SetView(i, value.substr(0, std::min(StoredLength(value), limit)));
    position += length;
  }
}

void TJFILE::SetRecordCount(uint16_t n) {
  if (n == header_.record_count) return;
  const size_t old_size = records_.size();
  constexpr size_t kSharedSlotsFrom = 64;
  if (n >= old_size + kSharedSlotsFrom) {
    // The new places are written at once: made present in one step, not faulted in page by page. The list still
    // grows by doubling, so that growing it in many steps of this size stays linear.
    if (records_.capacity() < n) records_.reserve(std::max<size_t>(n, 2 * records_.capacity()));
    MakePresent(records_.data() + old_size, (n - old_size) * sizeof(records_[0]));
  }
  records_.resize(n);
  // Only the new places need holders, so adding records one at a time stays cheap. Many new holders share one
  // block of slots for the current fields (kept until the records are read anew).
  const size_t count = static_cast<size_t>(GetFieldCount());
  TDATA::Slot* slots = nullptr;
  TDATA* holders = nullptr;
  if (records_.size() >= old_size + kSharedSlotsFrom) {
    holders = holder_room_.NewHolderBlock(records_.size() - old_size);
    if (count > 0) slots = holder_room_.NewSlotBlock((records_.size() - old_size) * count);
  }
  for (size_t r = old_size; r < records_.size(); ++r) {
    records_[r] = HolderBlocks::MakeHolder(holders, r - old_size);
    if (slots != nullptr) records_[r]->LendSlots(slots + (r - old_size) * count, static_cast<int>(count));
  }
  TPalmPilotDB::SetRecordCount(n);
  Changed();
}

void TJFILE::MarkModified() { modified_ = true; }

void TJFILE::Report(const std::string&, const std::vector<std::string>&) {}

std::string TJFILE::GetDisplayValue(int i, int r) const { return std::string(DisplayValueView(i, r)); }

std::string_view TJFILE::DisplayValueView(int i, int r) const { return DisplayText(i, FieldValueView(i, r)); }

std::string_view TJFILE::DisplayText(int i, std::string_view stored) const {
  if (GetFieldType(i) == field_type::kBoolean) {
    if (stored == kStoredTrue) return true_text_;
    if (stored == kStoredFalse) return false_text_;
  }
  return stored;
}

void TJFILE::SetDataBaseMode(DataBaseMode mode) {
  if (generation_ == LibraryGeneration::kEarlier && mode == DataBaseMode::JF6) mode = DataBaseMode::JF5;
  if (mode == mode_) return;
  const bool into_jfile5 = mode == DataBaseMode::JF5 || mode == DataBaseMode::JF6;
  if (into_jfile5 && HasPresets()) {
    mode_ = mode;
    Changed();
    return;
  }
  const TAppInfo& old = *block_;
  const int n = GetFieldCount();
  const int category = GetCategory();
  const bool read_only = GetReadOnly();
  const uint16_t category_bits = static_cast<uint16_t>(category << app_info_layout::kCategoryShift);
  auto fresh = NewAppInfo(mode);
  const int copied = std::min(n, MaxFieldCount(mode));
  fresh->SetFieldCount(copied);
  for (int i = 1; i <= copied; ++i) {
    fresh->SetFieldName(old.GetFieldName(i), i);
    fresh->SetFieldType(old.GetFieldType(i), i);
    fresh->SetFieldWidth(old.GetFieldWidth(i), i);
  }
  fresh->SetAppInfoStamp(mode == DataBaseMode::STD ? app_info_layout::kStampStd : app_info_layout::kStampOther);
  fresh->SetViewWidth(old.GetViewWidth());
  for (int k = 1; k <= app_info_layout::kSortFieldCount; ++k) fresh->SetSortField(std::min(old.GetSortField(k), n), k);
  fresh->SetFindField(std::min(old.GetFindField(), n));
  fresh->SetFilterField(std::min(old.GetFilterField(), n));
  fresh->SetFindString(old.GetFindString());
  fresh->SetFilterString(old.GetFilterString());
  fresh->SetFirstColumn(mode == DataBaseMode::STD ? std::min(old.GetFirstColumn(), n) : old.GetFirstColumn());
  if (into_jfile5) {
    // The category and the read-only flag move from the block into the header; the backup bit stays.
    header_.attributes = static_cast<uint16_t>(category_bits | kConvertedAttributes |
                                               (read_only ? kHeaderReadOnly : 0) |
                                               (header_.attributes & kAttributeBackup));
    header_.version = static_cast<uint16_t>((header_.version & kLowTwelveBits) | category_bits);
  } else {
    fresh->SetFlags(category_bits | (read_only ? app_info_layout::kFlagReadOnly : 0));
  }
  header_.type = ModeType(mode);
  header_.creator = ModeCreator(mode);
  mode_ = mode;
  block_ = std::move(fresh);
  Changed();
}

int TJFILE::GetFieldCount() const { return block_ ? block_->GetFieldCount() : 0; }

void TJFILE::SetFieldCount(int n) {
  int limit = MaxFieldCount(mode_);
  if (n < 0 || n > limit) {
    throw ERangeError("Too many fields in database: " + IntegerText(n) + " (at most " + IntegerText(limit) + ")");
  }
  ChangeSetting(n, [&] { return block_->GetFieldCount(); }, [&] { block_->SetFieldCount(n); });
}

std::string TJFILE::GetFieldName(int i) const { return block_->GetFieldName(i); }
void TJFILE::SetFieldName(const std::string& name, int i) {
  ChangeSetting(name, [&] { return block_->GetFieldName(i); }, [&] { block_->SetFieldName(name, i); });
}

uint16_t TJFILE::GetFieldType(int i) const {
  if (i < 1 || i > GetFieldCount()) return field_type::kUnset;
  return block_->GetFieldType(i);
}

void TJFILE::SetFieldType(uint16_t code, int i) {
  ChangeSetting(code, [&] { return block_->GetFieldType(i); }, [&] { block_->SetFieldType(code, i); });
}

std::string TJFILE::GetFieldTypeName(int i) const { return FieldTypeName(GetFieldType(i), generation_); }

int TJFILE::GetFieldWidth(int i) const { return block_->GetFieldWidth(i); }

void TJFILE::SetFieldWidth(int width, int i) {
  if (width != 0 && width > -kMinWidth && width < kMinWidth) width = width < 0 ? -kMinWidth : kMinWidth;
  ChangeSetting(width, [&] { return block_->GetFieldWidth(i); }, [&] { block_->SetFieldWidth(width, i); });
}

int TJFILE::GetViewWidth() const { return block_->GetViewWidth(); }
void TJFILE::SetViewWidth(int v) {
  ChangeSetting(v, [&] { return block_->GetViewWidth(); }, [&] { block_->SetViewWidth(v); });
}
int TJFILE::GetSortField(int k) const { return block_->GetSortField(k); }
void TJFILE::SetSortField(int v, int k) {
  ChangeSetting(v, [&] { return block_->GetSortField(k); }, [&] { block_->SetSortField(v, k); });
}
int TJFILE::GetFindField() const { return block_->GetFindField(); }
void TJFILE::SetFindField(int v) {
  ChangeSetting(v, [&] { return block_->GetFindField(); }, [&] { block_->SetFindField(v); });
}
int TJFILE::GetFilterField() const { return block_->GetFilterField(); }
void TJFILE::SetFilterField(int v) {
  ChangeSetting(v, [&] { return block_->GetFilterField(); }, [&] { block_->SetFilterField(v); });
}
std::string TJFILE::GetFindString() const { return block_->GetFindString(); }
void TJFILE::SetFindString(const std::string& s) {
  ChangeSetting(s, [&] { return block_->GetFindString(); }, [&] { block_->SetFindString(s); });
}
std::string TJFILE::GetFilterString() const { return block_->GetFilterString(); }
void TJFILE::SetFilterString(const std::string& s) {
  ChangeSetting(s, [&] { return block_->GetFilterString(); }, [&] { block_->SetFilterString(s); });
}
int TJFILE::GetFirstColumn() const { return block_->GetFirstColumn(); }
void TJFILE::SetFirstColumn(int v) {
  ChangeSetting(v, [&] { return block_->GetFirstColumn(); }, [&] { block_->SetFirstColumn(v); });
}

int TJFILE::GetCategory() const {
  if (block_->HoldsCategoryAndReadOnly()) return block_->GetCategory();
  return (header_.version >> kHeaderCategoryShift) & kCategoryBits;
}

void TJFILE::SetCategory(int category) {
  if (block_->HoldsCategoryAndReadOnly()) {
    ChangeSetting(category, [&] { return block_->GetCategory(); }, [&] { block_->SetCategory(category); });
    return;
  }
  uint16_t version = static_cast<uint16_t>((header_.version & kLowTwelveBits) |
                                           ((category & kCategoryBits) << kHeaderCategoryShift));
  if (version == header_.version) return;
  header_.version = version;
  Changed();
}

bool TJFILE::GetReadOnly() const {
  if (!block_) return true;
  if (block_->HoldsCategoryAndReadOnly()) return (block_->GetFlags() & app_info_layout::kFlagReadOnly) != 0;
  return (header_.attributes & kHeaderReadOnly) != 0;
}

void TJFILE::SetReadOnly(bool read_only) {
  if (block_->HoldsCategoryAndReadOnly()) {
    int flags = block_->GetFlags();
    flags = read_only ? (flags | app_info_layout::kFlagReadOnly) : (flags & ~app_info_layout::kFlagReadOnly);
    ChangeSetting(read_only, [&] { return GetReadOnly(); }, [&] { block_->SetFlags(flags); });
    return;
  }
  uint16_t attributes = read_only ? static_cast<uint16_t>(header_.attributes | kHeaderReadOnly)
                                  : static_cast<uint16_t>(header_.attributes & ~kHeaderReadOnly);
  if (attributes == header_.attributes) return;
  header_.attributes = attributes;
  Changed();
}

std::string TJFILE::GetFieldValue(int i, int r) const { return std::string(FieldValueView(i, r)); }

std::string_view TJFILE::FieldValueView(int i, int r) const {
  if (r < 1 || r > RecordCount() || static_cast<size_t>(r) > records_.size()) return std::string_view();
  if (i < 1 || i > GetFieldCount() || !records_[static_cast<size_t>(r - 1)]) return std::string_view();
  return records_[static_cast<size_t>(r - 1)]->Get(i);
}

void TJFILE::RecordValueViews(int r, std::vector<std::string_view>& values) const {
  values.resize(static_cast<size_t>(std::max(GetFieldCount(), 0)));
  const bool held = r >= 1 && r <= RecordCount() && static_cast<size_t>(r) <= records_.size();
  if (const TDATA* record = held ? records_[static_cast<size_t>(r - 1)].get() : nullptr) {
    record->GetAll(values.data(), static_cast<int>(values.size()));
  } else {
    std::fill(values.begin(), values.end(), std::string_view());
  }
}

void TJFILE::KeepBytes(SharedBytes bytes) {
  if (bytes && std::find(images_.begin(), images_.end(), bytes) == images_.end()) images_.push_back(std::move(bytes));
}

void TJFILE::SetFieldValueShared(std::string_view value, int i, int r) {
  if (r < 1 || static_cast<size_t>(r) > records_.size() || i < 1 || i > kMaxFields) return;
  TDATA* holder = records_[static_cast<size_t>(r - 1)].get();
  if (holder == nullptr) return;
  const std::less_equal<const char*> at_or_before;
  const char* kept = nullptr;
  for (const SharedBytes& image : images_) {
    const std::string_view bytes = image.bytes;
    if (!value.empty() && at_or_before(bytes.data(), value.data()) &&
        at_or_before(value.data() + value.size(), bytes.data() + bytes.size())) {
      kept = bytes.data();
    }
  }
  if (kept == nullptr || GetFieldType(i) == field_type::kBoolean || value.find('\0') != std::string_view::npos) {
    SetFieldValue(value, i, r);
    return;
  }
  if (holder->Get(i) == value) return;
  if (holder->Base() == nullptr) holder->ViewInto(kept);
  if (holder->Base() == kept) {
    holder->SetView(i, value);
  } else {
    holder->Set(i, value);
  }
  Changed();
}

void TJFILE::ShareRecordTexts(int r, const char* base, TDATA::Slot* slots, int count) {
  if (r < 1 || static_cast<size_t>(r) > records_.size() || count < 1 || count > kMaxFields) return;
  TDATA* holder = records_[static_cast<size_t>(r - 1)].get();
  if (holder == nullptr) return;
  if (holder->ViewTexts(base, slots, count)) {
    Changed();
    return;
  }
  // A record that holds texts already takes them one by one.
  for (int i = 1; i <= count; ++i) {
    const TDATA::Slot& slot = slots[static_cast<size_t>(i - 1)];
    SetFieldValueShared(std::string_view(base + slot.offset, slot.length), i, r);
  }
}

void TJFILE::TakeRecordValues(const TJFILE& source, int source_r, int r, const std::vector<int>& fields) {
  if (r < 1 || static_cast<size_t>(r) > records_.size() || !records_[static_cast<size_t>(r - 1)]) return;
  TDATA& holder = *records_[static_cast<size_t>(r - 1)];
  const TDATA empty(0);
  const TDATA* from = source_r >= 1 && static_cast<size_t>(source_r) <= source.records_.size() &&
                              source.records_[static_cast<size_t>(source_r - 1)]
                          ? source.records_[static_cast<size_t>(source_r - 1)].get()
                          : &empty;
  for (const SharedBytes& image : source.images_) {
    if (std::find(images_.begin(), images_.end(), image) == images_.end()) images_.push_back(image);
  }
  bool changed = false;
  const int count = std::min<int>(static_cast<int>(fields.size()), kMaxFields);
  if (ViewRecordTaken(holder, *from, source.GetFieldCount(), fields)) {
    // Each text holds its NUL: texts of more bytes than that hold a value.
    const RecordPieces image = *holder.RecordImage();
    if (image.texts[0].size() + image.texts[1].size() > static_cast<size_t>(count)) Changed();
    return;
  }
  for (int i = 1; i <= count; ++i) {
    const int f = fields[static_cast<size_t>(i - 1)];
    const std::string_view value = f >= 1 && f <= source.GetFieldCount() ? from->Get(f) : std::string_view();
    if (GetFieldType(i) == field_type::kBoolean) {
      const std::string stored = StoredFieldValue(std::string(value), i);
      if (holder.Get(i) == stored) continue;
      holder.Set(i, stored);
    } else {
      if (holder.Get(i) == value) continue;
      if (from->IsView(f) && (holder.Base() == nullptr || holder.Base() == from->Base())) {
        holder.ViewInto(from->Base());
        holder.SetView(i, value);
      } else {
        holder.Set(i, value);
      }
    }
    changed = true;
  }
  if (changed) Changed();
}

void TJFILE::FetchRecordAhead(int r, bool holder_only) const {
  if (r < 1 || static_cast<size_t>(r) > records_.size() || !records_[static_cast<size_t>(r - 1)]) return;
  const TDATA* holder = records_[static_cast<size_t>(r - 1)].get();
  if (holder_only) {
    FetchAhead(reinterpret_cast<const char*>(holder), sizeof(TDATA));
  } else if (holder->Base() != nullptr) {
    FetchAhead(holder->Base(), kTableFetched);
  }
}

bool TJFILE::ViewRecordTaken(TDATA& holder, const TDATA& from, int source_fields, const std::vector<int>& fields) {
  // Only the fields of the source record in their order, with at most one left out, and only into a record that
  // has no values yet.
  const int texts = from.RecordImageCount();
  if (texts == 0 || texts > source_fields || fields.size() > kMaxFields) return false;
  const int taken = static_cast<int>(fields.size());
  if (taken != texts && taken != texts - 1) return false;
  int left_out = 0;
  if (taken < texts) {
    // The first field out of its place is the one left out; none is, when it is the last.
    left_out = texts;
    for (int k = 1; k <= taken && left_out == texts; ++k) {
      if (fields[static_cast<size_t>(k - 1)] != k) left_out = k;
    }
  }
  for (int k = 1; k <= taken; ++k) {
    if (fields[static_cast<size_t>(k - 1)] != (left_out != 0 && k >= left_out ? k + 1 : k)) return false;
  }
  // A BOOLEAN value that SetFieldValue would store otherwise cannot be viewed as it stands.
  const int count = GetFieldCount();
  for (int i = 1; i <= taken && i <= count; ++i) {
    if (!block_->StoredTypeIs(i, field_type::kBoolean)) continue;
    // Only a value as long as TrueText or FalseText can be one of them.
    const std::string_view value = from.Get(fields[static_cast<size_t>(i - 1)]);
    if (value.size() != true_text_.size() && value.size() != false_text_.size()) continue;
    if (StoredFieldValue(std::string(value), i) != value) return false;
  }
  return holder.ViewRecordOf(from, left_out);
}

std::string TJFILE::StoredFieldValue(const std::string& value, int i) const {
  if (GetFieldType(i) == field_type::kBoolean) {
    const std::string upper = UpperText(value);
    if (upper == UpperText(true_text_)) return kStoredTrue;
    if (upper == UpperText(false_text_)) return kStoredFalse;
  }
  return value;
}

void TJFILE::SetFieldValue(std::string_view value, int i, int r) {
  if (r < 1 || static_cast<size_t>(r) > records_.size() || i < 1 || i > kMaxFields) return;
  TDATA* holder = records_[static_cast<size_t>(r - 1)].get();
  if (holder == nullptr) return;
  // Only a BOOLEAN value may be stored otherwise than it is given.
  std::string converted;
  if (GetFieldType(i) == field_type::kBoolean) {
    converted = StoredFieldValue(std::string(value), i);
    value = converted;
  }
  if (holder->Get(i) == value) return;
  holder->Set(i, value);
  Changed();
}

uint64_t TJFILE::RecordBytes(int r, size_t limit) const {
  const int count = GetFieldCount();
  uint64_t bytes = mode_ != DataBaseMode::STD ? static_cast<uint64_t>(count) * kLengthEntrySize : 0;
  const TDATA* holder = static_cast<size_t>(r) <= records_.size() ? records_[static_cast<size_t>(r - 1)].get() : nullptr;
  if (holder == nullptr) return bytes + static_cast<uint64_t>(count);
  if (const std::optional<RecordPieces> image = WholeRecordImage(*holder, count, limit)) return image->size();
  return bytes + StoredTexts(*holder, count, limit).bytes();
}

void TJFILE::WriteRecords(ByteSink& sink, uint64_t total) {
  const size_t limit = WriteLimit();
  const int count = GetFieldCount();
  const TDATA empty(0);
  // Records gather in one buffer that goes to the sink in large pieces.
  constexpr size_t kChunk = size_t{1} << 20;
  std::string out;
  out.reserve(static_cast<size_t>(std::min<uint64_t>(total, kChunk + kChunk / 4)));
  MakePresent(out.data(), out.capacity());
  for (int r = 1; r <= RecordCount(); ++r) {
    // The records' bytes may lie apart (records taken from another database, or rearranged).
    FetchRecordAhead(r + kHolderFetchedAhead, true);
    FetchRecordAhead(r + kBytesFetchedAhead, false);
    const TDATA* holder = static_cast<size_t>(r) <= records_.size() ? records_[static_cast<size_t>(r - 1)].get() : nullptr;
    if (holder == nullptr) holder = &empty;
    if (const std::optional<RecordPieces> image = WholeRecordImage(*holder, count, limit)) {
      for (std::string_view piece : {image->table[0], image->table[1], image->texts[0], image->texts[1]}) {
        out.append(piece);
      }
    } else {
      AppendRecord(out, *holder, count, limit);
    }
    if (out.size() >= kChunk) {
      sink.Put(out);
      out.clear();
    }
  }
  sink.Put(out);
}

std::optional<RecordPieces> TJFILE::WholeRecordImage(const TDATA& holder, int count, size_t limit) const {
  if (holder.RecordImageCount() != count || holder.RecordImageLongest() > limit) return std::nullopt;
  std::optional<RecordPieces> image = holder.RecordImage();
  // Without a length table the texts follow one another, each with its NUL.
  if (image && mode_ == DataBaseMode::STD) image->table[0] = image->table[1] = {};
  return image;
}

void TJFILE::AppendRecord(std::string& out, const TDATA& holder, int count, size_t limit) const {
  if (count <= 0) return;
  const bool table = mode_ != DataBaseMode::STD;
  // The texts are looked up at once and cut; the record's room is then made in one step and filled in place.
  const StoredTexts texts(holder, count, limit);
  const size_t table_size = table ? static_cast<size_t>(count) * kLengthEntrySize : 0;
  const size_t size = table_size + texts.bytes();
  const size_t start = out.size();
  out.resize(start + size);
  uint8_t* entry = reinterpret_cast<uint8_t*>(out.data() + start);
  char* at = out.data() + start + table_size;
  for (int k = 0; k < count; ++k) {
    const std::string_view text = texts[k];
    if (table) PutBig16(entry + static_cast<size_t>(k) * kLengthEntrySize, static_cast<uint16_t>(text.size() + 1));
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    at += text.size() + 1;
  }
}

int TJFILE::SaveToStream(Stream& stream) {
  stream.Seek(base_);
  WriteImage(stream);
  return 0;
}

void TJFILE::WriteImage(ByteSink& sink) {
  block_->SetAppInfoStamp(mode_ == DataBaseMode::STD ? app_info_layout::kStampStd : app_info_layout::kStampOther);
  // No sort-info block is written, so an offset carried from a read file would point at other data.
  header_.sort_info_offset = 0;
  // The block follows the record list, aligned; the extra data and the records follow it.
  uint64_t offset = kHeaderSize + static_cast<uint64_t>(rec_hdr_.size()) * kRecordEntrySize;
  const size_t padding = static_cast<size_t>((kBlockAlignment - offset % kBlockAlignment) % kBlockAlignment);
  offset += padding;
  header_.app_info_offset = static_cast<uint32_t>(offset);
  MemoryStream block;
  block_->WriteBlock(block);
  // The block in the file keeps the types as they stood; the new types hold in memory from here on.
  for (int i = 1; i <= GetFieldCount(); ++i) {
    if (block_->GetFieldType(i) == field_type::kUnset) block_->SetFieldType(field_type::kString, i);
  }
  MemoryStream extra;
  WriteExtraData(extra);
  if (mode_ != DataBaseMode::STD) {
    WriteText(extra_data::kTrailer, extra);
    const char zero = '\0';
    extra.Write(&zero, 1);
  }
  offset += block.Size() + extra.Size();
  const uint64_t records_start = offset;
  const size_t limit = WriteLimit();
  for (int r = 1; r <= RecordCount(); ++r) {
    RecordEntry& entry = rec_hdr_[static_cast<size_t>(r - 1)];
    entry.offset = static_cast<uint32_t>(offset);
    entry.attributes = kRecordDirty;
    entry.unique_id = {0, 0, 0};
    offset += RecordBytes(r, limit);
  }
  RecordListChanged();
  PutHeader(sink);
  PutRecordList(sink);
  sink.Put(std::string(padding, '\0'));
  sink.Put(block.bytes());
  sink.Put(extra.bytes());
  WriteRecords(sink, offset - records_start);
  modified_ = false;
}

void TJFILE::SaveAs(const std::string& name) {
  // A failed write leaves the object describing the file it still has.
  const PalmHeader saved_header = header_;
  const std::vector<RecordEntry> saved_list = rec_hdr_;
  const bool saved_modified = modified_;
  header_.name = name.substr(0, kMaxNameLength);
  try {
    Rewrite([this](ByteSink& sink) { WriteImage(sink); });
  } catch (...) {
    header_ = saved_header;
    rec_hdr_ = saved_list;
    RecordListChanged();
    modified_ = saved_modified;
    throw;
  }
}

void TJFILE::BeginUpdate() { ++update_depth_; }

void TJFILE::EndUpdate() {
  if (update_depth_ == 0) return;  // an unmatched end: no bracket to close
  --update_depth_;
  Changed();
}

void TJFILE::Changed() {
  if (update_depth_ == 0) MarkModified();
}

}  // namespace jf
