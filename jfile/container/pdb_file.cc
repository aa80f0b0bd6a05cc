/*
 * Converts between the stored bytes of a Palm database and host structs, checks whether a head of
 * bytes is a database, and binds one database to a stream in TPalmPilotDB. One of CreateNew,
 * OpenFile, OpenStream or OpenFileOf must run first. ReadDatabase then fills header_ and rec_hdr_,
 * reading from base_. Record sizes are not stored, so RecordSize derives them from a sorted list
 * of distinct offsets, a cache that RecordListChanged clears whenever the list may change. Rewrite
 * turns a writer callback into a whole new image and either replaces the file or rewrites the
 * caller's stream.
 */
#include "jfile/container/pdb_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/coding.h"
#include "common/dates.h"
#include "common/strings.h"
#include "base/errors.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"
#include "platform/memory.h"

namespace jf {

using namespace pdb_layout;

namespace {

// The version and the modification number that InitHeader gives a new database.
constexpr uint16_t kNewVersion = 1;
constexpr uint32_t kNewModificationNumber = 2287;
// About what reading a database and the work on it after take of the heap for each record: the record lists, the
// record holders and their slots, a tool's buffers for its output (measured on the tools: 150 to 230 bytes).
constexpr size_t kHeapBytesPerRecord = 160;

// A file's bytes, read whole on first use: the stream of a database just saved, whose own bytes are seldom
// asked for again.
class FileOnDemandStream : public Stream {
 public:
  explicit FileOnDemandStream(std::string name) : name_(std::move(name)) {}
  uint64_t Position() const override { return Bytes().Position(); }
  uint64_t Size() const override { return Bytes().Size(); }
  void Seek(uint64_t position) override { Bytes().Seek(position); }
  size_t Read(void* buffer, size_t n) override { return Bytes().Read(buffer, n); }
  void Write(const void* buffer, size_t n) override { Bytes().Write(buffer, n); }
  void Truncate() override { Bytes().Truncate(); }
  SharedBytes ShareBytes() override { return Bytes().ShareBytes(); }

 private:
  // Maps the whole file on the first call of any member. It is const, and bytes_ is mutable, so
  // that the const Position and Size can also trigger that first read.
  MemoryStream& Bytes() const {
    if (!bytes_) bytes_ = std::make_unique<MemoryStream>(MapWholeFile(name_, FileOpenMode::kReadOnly));
    return *bytes_;
  }
  std::string name_;
  mutable std::unique_ptr<MemoryStream> bytes_;
};

// The four id bytes are copied as stored, with no change of byte order, unlike the numeric header
// fields.
FourBytes GetId(const uint8_t* p) {
  FourBytes id;
  std::memcpy(id.data(), p, 4);
  return id;
}

}  // namespace

// Takes the four characters of a literal such as "JfD5"; the fifth array element is its
// terminating NUL and is dropped.
FourBytes IdBytes(const char (&id)[5]) {
  return FourBytes{static_cast<uint8_t>(id[0]), static_cast<uint8_t>(id[1]), static_cast<uint8_t>(id[2]),
                   static_cast<uint8_t>(id[3])};
}

std::string IdText(const FourBytes& id) { return std::string(id.begin(), id.end()); }

PalmHeader DecodeHeader(const uint8_t* p) {
  PalmHeader h;
  size_t length = 0;
  while (length < kMaxNameLength && p[kNameOffset + length] != 0) ++length;
  h.name.assign(reinterpret_cast<const char*>(p + kNameOffset), length);
  h.attributes = GetBig16(p + kAttributesOffset);
  h.version = GetBig16(p + kVersionOffset);
  h.creation_time = GetBig32(p + kCreationTimeOffset);
  h.modification_time = GetBig32(p + kModificationTimeOffset);
  h.backup_time = GetBig32(p + kBackupTimeOffset);
  h.modification_number = GetBig32(p + kModificationNumberOffset);
  h.app_info_offset = GetBig32(p + kAppInfoOffsetOffset);
  h.sort_info_offset = GetBig32(p + kSortInfoOffsetOffset);
  h.type = GetId(p + kTypeOffset);
  h.creator = GetId(p + kCreatorOffset);
  h.unique_id_seed = GetId(p + kUniqueIdSeedOffset);
  h.next_record_list_id = GetId(p + kNextRecordListOffset);
  h.record_count = GetBig16(p + kRecordCountOffset);
  return h;
}

void EncodeHeader(const PalmHeader& h, uint8_t* p) {
  // Zeroing all 32 bytes first leaves at least one NUL after a name of up to 31 characters, which
  // is what DecodeHeader stops at.
  std::memset(p + kNameOffset, 0, kNameSize);
  std::memcpy(p + kNameOffset, h.name.data(), std::min(h.name.size(), kMaxNameLength));
  PutBig16(p + kAttributesOffset, h.attributes);
  PutBig16(p + kVersionOffset, h.version);
  PutBig32(p + kCreationTimeOffset, h.creation_time);
  PutBig32(p + kModificationTimeOffset, h.modification_time);
  PutBig32(p + kBackupTimeOffset, h.backup_time);
  PutBig32(p + kModificationNumberOffset, h.modification_number);
  PutBig32(p + kAppInfoOffsetOffset, h.app_info_offset);
  PutBig32(p + kSortInfoOffsetOffset, h.sort_info_offset);
  std::memcpy(p + kTypeOffset, h.type.data(), 4);
  std::memcpy(p + kCreatorOffset, h.creator.data(), 4);
  std::memcpy(p + kUniqueIdSeedOffset, h.unique_id_seed.data(), 4);
  std::memcpy(p + kNextRecordListOffset, h.next_record_list_id.data(), 4);
  PutBig16(p + kRecordCountOffset, h.record_count);
}

RecordEntry DecodeRecordEntry(const uint8_t* p) {
  RecordEntry e;
  e.offset = GetBig32(p + kEntryOffsetOffset);
  e.attributes = p[kEntryAttributesOffset];
  // The unique id takes the last three bytes of the 8-byte entry: the offset fills 0..3 and the
  // attributes byte sits at 4.
  std::memcpy(e.unique_id.data(), p + kEntryUniqueIdOffset, 3);
  return e;
}

void EncodeRecordEntry(const RecordEntry& e, uint8_t* p) {
  PutBig32(p + kEntryOffsetOffset, e.offset);
  p[kEntryAttributesOffset] = e.attributes;
  std::memcpy(p + kEntryUniqueIdOffset, e.unique_id.data(), 3);
}

namespace {

// The test of IsPalmDatabaseImage on the file's first bytes (at least its header and record list) and its size:
// empty when it passes, otherwise the check that fails.
std::string PalmDatabaseHeadProblem(std::string_view head, uint64_t size) {
  auto offset = [](uint64_t v) { return HexLong(static_cast<uint32_t>(v)); };
  // Both the bytes at hand and the full size must cover the header, because IsPalmDatabaseFile
  // passes only the file's head together with its real size.
  if (head.size() < kHeaderSize || size < kHeaderSize) {
    return "the file holds " + std::to_string(size) + " bytes, fewer than the " + std::to_string(kHeaderSize) +
           " of a header";
  }
  const uint8_t* p = reinterpret_cast<const uint8_t*>(head.data());
  PalmHeader h = DecodeHeader(p);
  // The count is widened to 64 bits before it is multiplied. For example, 3 records give a list
  // end of 78 + 3 * 8 = 102.
  const uint64_t list_end = kHeaderSize + uint64_t{h.record_count} * kRecordEntrySize;
  const std::string end_of_file = "the end of the file at " + offset(size);
  if (list_end > size || list_end > head.size()) {
    return "its record list of " + std::to_string(h.record_count) + " entries would end at " + offset(list_end) +
           ", past " + end_of_file;
  }
  const std::string before_list_end = "before the end of the record list at " + offset(list_end);
  // previous is the lowest value the next offset may take: first the list end, then the
  // application-info offset, then each record offset in turn. Offsets may therefore repeat but
  // never go down.
  uint64_t previous = list_end;
  if (h.app_info_offset != 0) {
    const std::string what = "its application-info offset " + offset(h.app_info_offset);
    if (h.app_info_offset < list_end) return what + " lies " + before_list_end;
    if (h.app_info_offset > size) return what + " lies past " + end_of_file;
    previous = h.app_info_offset;
  }
  for (uint32_t i = 0; i < h.record_count; ++i) {
    const uint32_t at = GetBig32(p + kHeaderSize + i * kRecordEntrySize + kEntryOffsetOffset);
    // An offset equal to the size is accepted; that record simply has no bytes.
    if (at >= previous && at <= size) {
      previous = at;
      continue;
    }
    const std::string what = "the offset " + offset(at) + " of record " + std::to_string(i + 1) + " lies ";
    if (at > size) return what + "past " + end_of_file;
    // Names which bound the offset fell below: the previous record's offset, the application info,
    // or the end of the list.
    if (i > 0) return what + "before the offset " + offset(previous) + " of record " + std::to_string(i);
    if (h.app_info_offset != 0) return what + "before the application info at " + offset(previous);
    return what + before_list_end;
  }
  return std::string();
}

}  // namespace

std::string PalmDatabaseImageProblem(std::string_view bytes) {
  return PalmDatabaseHeadProblem(bytes, bytes.size());
}

bool IsPalmDatabaseImage(std::string_view bytes) { return PalmDatabaseImageProblem(bytes).empty(); }

bool IsPalmDatabaseFile(const std::string& name) {
  // Only the header and the record list are read, not the whole file.
  uint64_t size = 0;
  const std::string header = ReadFileHead(name, kHeaderSize, &size);
  // A file of fewer than 78 bytes cannot hold a header.
  if (header.size() < kHeaderSize) return false;
  // The record count from the first read sizes the second read so that it covers the whole record
  // list, at most 78 + 65535 * 8 = 524358 bytes.
  const uint64_t list_end =
      kHeaderSize + uint64_t{GetBig16(reinterpret_cast<const uint8_t*>(header.data()) + kRecordCountOffset)} * kRecordEntrySize;
  return PalmDatabaseHeadProblem(ReadFileHead(name, static_cast<size_t>(list_end)), size).empty();
}

// Starts with an empty MemoryStream, so stream_ is never null.
TPalmPilotDB::TPalmPilotDB() : stream_(std::make_unique<MemoryStream>()) {}
TPalmPilotDB::~TPalmPilotDB() = default;

void TPalmPilotDB::CreateNew(const std::string& name) {
  // Checked up front, since nothing is written until the first save.
  if (!CanCreateFile(name)) throw EFCreateError("Cannot create file " + name);
  stream_ = std::make_unique<MemoryStream>();
  InitHeader();
  file_name_ = name;
}

void TPalmPilotDB::OpenFile(const std::string& name) {
  stream_ = std::make_unique<MemoryStream>(MapWholeFile(name, DefaultFileOpenMode()));
  file_name_ = ResolveExistingCase(name);
  ReadDatabase();
}

void TPalmPilotDB::OpenStream(std::unique_ptr<Stream> stream) {
  stream_ = std::move(stream);
  // An empty name makes Rewrite write back into this stream instead of replacing a file.
  file_name_.clear();
  ReadDatabase();
}

void TPalmPilotDB::OpenFileOf(TPalmPilotDB& other) {
  // other keeps a fresh empty stream and name. Its base_ is still read on the next line, so the
  // database is read from where other's began.
  stream_ = std::exchange(other.stream_, std::make_unique<MemoryStream>());
  file_name_ = std::exchange(other.file_name_, std::string());
  stream_->Seek(other.base_);
  ReadDatabase();
}

void TPalmPilotDB::InitHeader() {
  base_ = 0;
  header_ = PalmHeader();
  header_.creation_time = PalmTimeNow();
  header_.modification_time = PalmTimeNow();
  header_.attributes = kAttributeBackup;
  header_.version = kNewVersion;
  header_.modification_number = kNewModificationNumber;
  rec_hdr_.clear();
}

void TPalmPilotDB::ReadHeader(Stream& stream) {
  uint8_t bytes[kHeaderSize] = {};
  stream.Seek(base_);
  stream.Read(bytes, kHeaderSize);  // a short read leaves zero bytes
  header_ = DecodeHeader(bytes);
}

void TPalmPilotDB::ReadDatabase() {
  // The stream's current position becomes base_, and every record offset is measured from it, so a
  // database can start anywhere within a larger stream.
  base_ = stream_->Position();
  ReadHeader(*stream_);
  // Only the entries that lie within the stream are kept: a damaged count never makes up entries or asks for
  // more memory than the file holds.
  uint64_t size = stream_->Size();
  // Example: a 100-byte stream at base 0 leaves 22 bytes after the header, so at most 2 entries
  // are kept even when the header claims 500, and record_list_truncated_ is set.
  uint64_t room = size > base_ + kHeaderSize ? size - base_ - kHeaderSize : 0;
  size_t present = static_cast<size_t>(std::min<uint64_t>(header_.record_count, room / kRecordEntrySize));
  record_list_truncated_ = present < header_.record_count;
  MakeHeapPresent(present * kHeapBytesPerRecord);
  rec_hdr_.assign(present, RecordEntry());
  // rec_hdr_ was just replaced, so the cached extents no longer match it.
  RecordListChanged();
  if (present == 0) return;
  // Zero-filled, so a short read leaves zeroed entries instead of leftover bytes.
  std::vector<uint8_t> list(present * kRecordEntrySize, 0);
  stream_->Seek(base_ + kHeaderSize);
  stream_->Read(list.data(), list.size());
  for (size_t i = 0; i < present; ++i) rec_hdr_[i] = DecodeRecordEntry(&list[i * kRecordEntrySize]);
}

void TPalmPilotDB::SetRecordCount(uint16_t n) {
  if (n == header_.record_count) return;
  // Growing the list appends default entries at offset 0 with no attributes; shrinking drops the
  // last entries.
  rec_hdr_.resize(n);
  header_.record_count = n;
  RecordListChanged();
}

void TPalmPilotDB::WriteHeader(Stream& stream) const {
  stream.Seek(base_);
  PutHeader(stream);
}

void TPalmPilotDB::WriteRecordList(Stream& stream) const {
  stream.Seek(base_ + kHeaderSize);
  PutRecordList(stream);
}

void TPalmPilotDB::PutHeader(ByteSink& sink) const {
  uint8_t bytes[kHeaderSize];
  EncodeHeader(header_, bytes);
  sink.Write(bytes, kHeaderSize);
}

void TPalmPilotDB::PutRecordList(ByteSink& sink) const {
  std::vector<uint8_t> list(rec_hdr_.size() * kRecordEntrySize);
  for (size_t i = 0; i < rec_hdr_.size(); ++i) EncodeRecordEntry(rec_hdr_[i], &list[i * kRecordEntrySize]);
  if (!list.empty()) sink.Write(list.data(), list.size());
}

uint32_t TPalmPilotDB::RecordOffset(int i) const { return rec_hdr_[static_cast<size_t>(i - 1)].offset; }

const std::vector<TPalmPilotDB::Extent>& TPalmPilotDB::Extents() const {
  if (extents_valid_) return extents_;
  extents_.clear();
  extents_.reserve(rec_hdr_.size());
  auto add = [this](size_t k) {
    if (extents_.empty() || extents_.back().offset != rec_hdr_[k].offset) {
      extents_.push_back(Extent{rec_hdr_[k].offset, k});
    } else {
      // The later index replaces the owner. Example: list entries at offsets 100, 100 and 140 give
      // the extents {100, owner 1} and {140, owner 2}, so entry 0 has no bytes.
      extents_.back().owner = k;  // the last entry at this offset has the bytes, the earlier ones are empty
    }
  };
  // The records of nearly every file lie in the order of the list, which then needs no sorting.
  const bool in_order = std::is_sorted(rec_hdr_.begin(), rec_hdr_.end(),
                                       [](const RecordEntry& a, const RecordEntry& b) { return a.offset < b.offset; });
  if (in_order) {
    for (size_t k = 0; k < rec_hdr_.size(); ++k) add(k);
  } else {
    std::vector<size_t> order(rec_hdr_.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    // stable_sort keeps list order among equal offsets, so the last entry in the list becomes the
    // owner, as it does in the in-order case.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return rec_hdr_[a].offset < rec_hdr_[b].offset; });
    for (size_t k : order) add(k);
  }
  extents_valid_ = true;
  return extents_;
}

uint32_t TPalmPilotDB::RecordSize(int i) const {
  uint64_t stream_size = stream_->Size();
  uint64_t data_end = stream_size > base_ ? stream_size - base_ : 0;
  // Takes the larger of the kept list and the header's count, so an offset inside the area a
  // truncated list claims still counts as inside the list.
  uint64_t listed = std::max<uint64_t>(rec_hdr_.size(), header_.record_count);
  uint64_t data_start = kHeaderSize + listed * kRecordEntrySize;
  const uint32_t start = RecordOffset(i);
  const std::vector<Extent>& extents = Extents();
  auto here = std::lower_bound(extents.begin(), extents.end(), start,
                               [](const Extent& e, uint32_t offset) { return e.offset < offset; });
  // An entry that is not the owner of its offset gives 0 bytes.
  if (here == extents.end() || here->owner != static_cast<size_t>(i - 1)) return 0;
  auto next = here + 1;
  // The record ends at the next higher distinct offset, capped at the stream's end. Example:
  // offsets 102 and 130 in a 200-byte stream at base 0 give sizes of 28 and 70.
  uint64_t end = next == extents.end() ? data_end : std::min<uint64_t>(next->offset, data_end);
  // An offset inside the header or the record list, or at or past the end of the data, gives 0
  // bytes.
  if (start < data_start || end <= start) return 0;
  return static_cast<uint32_t>(end - start);
}

std::string TPalmPilotDB::ReadRecordData(int i, bool* deleted) {
  bool is_deleted = (rec_hdr_[static_cast<size_t>(i - 1)].attributes & kRecordDeleted) != 0;
  if (deleted != nullptr) *deleted = is_deleted;
  if (is_deleted) return std::string();
  std::string data(RecordSize(i), '\0');
  stream_->Seek(base_ + RecordOffset(i));
  // Cut to what Read returned, so a short read gives fewer bytes instead of trailing zeros.
  data.resize(stream_->Read(data.data(), data.size()));
  return data;
}

void TPalmPilotDB::Rewrite(const std::function<void(ByteSink&)>& write) {
  const uint64_t saved_base = base_;
  // Base() reads 0 while write runs, since the new image starts at its own first byte.
  base_ = 0;
  try {
    if (!file_name_.empty()) {
      FileReplacement file(file_name_);
      write(file);
      // A failure in write throws before Commit runs, so the file is replaced whole or not at all.
      file.Commit();
      // The object now describes the new file, which is read back only if its raw bytes are asked for.
      stream_ = std::make_unique<FileOnDemandStream>(file_name_);
      RecordListChanged();
      return;
    }
    // A caller's stream: the image is built apart, so a failure while building it leaves the stream untouched.
    MemoryStream image;
    // Reserves the old image's size past the base plus one eighth. For example, 8000 old bytes
    // reserve 9000.
    if (stream_) image.Reserve(static_cast<size_t>(stream_->Size() - std::min(stream_->Size(), saved_base)) / 8 * 9);
    write(image);
    // base_ is restored before the copy so that the image lands where the database began. Truncate
    // then cuts off the tail of a longer old image.
    base_ = saved_base;
    RecordListChanged();
    stream_->Seek(base_);
    stream_->Write(image.bytes().data(), image.bytes().size());
    stream_->Truncate();
  } catch (...) {
    // On any failure base_ is restored and the extents are dropped before the exception goes on.
    // If write itself threw, the caller's stream has not been touched.
    base_ = saved_base;
    RecordListChanged();
    throw;
  }
}

}  // namespace jf
