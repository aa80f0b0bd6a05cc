#include "jfile/model/record_holder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "base/byte_words.h"
#include "base/errors.h"
#include "common/coding.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define JF_RECORD_SSE2 1
#endif

namespace jf {

namespace {

// The number of NUL bytes in bytes, sixteen or eight at a time.
size_t CountZeroBytes(std::string_view bytes) {
  size_t zeros = 0;
  size_t k = 0;
#ifdef JF_RECORD_SSE2
  // Sixteen bytes at a time: each zero byte takes one from its lane of a count, which is summed before a lane can
  // overflow.
  constexpr size_t kBlock = 16;
  constexpr size_t kBlocksPerSum = 255;
  const __m128i zero = _mm_setzero_si128();
  while (k + kBlock <= bytes.size()) {
    __m128i counts = _mm_setzero_si128();
    for (size_t blocks = 0; blocks < kBlocksPerSum && k + kBlock <= bytes.size(); ++blocks, k += kBlock) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + k));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(block, zero));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    zeros += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; k + sizeof(uint64_t) <= bytes.size(); k += sizeof(uint64_t)) {
    zeros += static_cast<size_t>(ZeroBytesInWord(LoadWord(bytes.data() + k)));
  }
  for (; k < bytes.size(); ++k) zeros += bytes[k] == '\0' ? 1 : 0;
  return zeros;
}

}  // namespace

// A database holds one holder per record: kept small, that is megabytes less for the largest databases.
static_assert(sizeof(void*) != 8 || sizeof(TDATA) <= 64, "a record holder outgrew 64 bytes");

bool TDATA::ViewRecord(std::string_view record, int count, size_t longest, int left_out) {
  if (packed() || slots_.size() != 0 || count <= 0 || count > UINT16_MAX || left_out < 0 || left_out > count ||
      count - (left_out != 0 ? 1 : 0) > capacity_) {
    return false;
  }
  base_ = record.data();
  packed_count_ = static_cast<uint16_t>(count);
  packed_left_out_ = static_cast<uint16_t>(left_out);
  packed_longest_ = static_cast<uint16_t>(longest);
  packed_size_ = static_cast<uint32_t>(record.size());
  packed_gap_at_ = 0;
  const uint8_t* table = reinterpret_cast<const uint8_t*>(base_);
  for (int k = 1; k < left_out; ++k) packed_gap_at_ += GetBig16(table + static_cast<size_t>(k - 1) * kLengthEntrySize);
  cursor_text_ = 0;
  as_stored_ = -1;
  return true;
}

bool TDATA::ViewRecordOf(const TDATA& source, int left_out) {
  if (!source.packed() || source.packed_left_out_ != 0 || !source.PackedAsStored()) return false;
  if (!ViewRecord(std::string_view(source.base_, source.packed_size_), source.packed_count_, source.packed_longest_,
                  left_out)) {
    return false;
  }
  as_stored_ = 1;
  return true;
}

bool TDATA::PackedAsStored() const {
  if (as_stored_ < 0) {
    // The bytes are looked at only now, when the record is first read, while they are about to be used anyway.
    const uint8_t* table = reinterpret_cast<const uint8_t*>(base_);
    const size_t start = static_cast<size_t>(packed_count_) * kLengthEntrySize;
    size_t at = start;
    bool ends = true;
    for (int k = 0; k < packed_count_; ++k) {
      const size_t length = GetBig16(table + static_cast<size_t>(k) * kLengthEntrySize);
      at += length;
      if (length == 0 || base_[at - 1] != '\0') ends = false;
    }
    // With a NUL at the end of every text, as many NULs as texts means none inside one.
    as_stored_ = ends && CountZeroBytes(std::string_view(base_ + start, at - start)) ==
                             static_cast<size_t>(packed_count_)
                     ? 1
                     : 0;
  }
  return as_stored_ == 1;
}

std::optional<RecordPieces> TDATA::RecordImage() const {
  if (!packed() || !PackedAsStored()) return std::nullopt;
  const size_t table_size = static_cast<size_t>(packed_count_) * kLengthEntrySize;
  const std::string_view table(base_, table_size);
  const std::string_view texts(base_ + table_size, packed_size_ - table_size);
  if (packed_left_out_ == 0) return RecordPieces{{table, {}}, {texts, {}}};
  // The left-out text's length entry and bytes are stepped over.
  const size_t entry = static_cast<size_t>(packed_left_out_ - 1) * kLengthEntrySize;
  const size_t length = GetBig16(reinterpret_cast<const uint8_t*>(base_) + entry);
  return RecordPieces{{table.substr(0, entry), table.substr(entry + kLengthEntrySize)},
                      {texts.substr(0, packed_gap_at_), texts.substr(packed_gap_at_ + length)}};
}

std::string_view TDATA::PackedText(int i) const {
  if (i < 1 || i > PackedTextCount()) return std::string_view();
  // The record's own number of the text.
  if (packed_left_out_ != 0 && i >= packed_left_out_) ++i;
  const uint8_t* table = reinterpret_cast<const uint8_t*>(base_);
  // From the text read last when i lies at or after it, else from the first.
  int k = 1;
  size_t at = static_cast<size_t>(packed_count_) * kLengthEntrySize;
  if (cursor_text_ != 0 && cursor_text_ <= i) {
    k = cursor_text_;
    at = cursor_at_;
  }
  for (; k < i; ++k) at += GetBig16(table + static_cast<size_t>(k - 1) * kLengthEntrySize);
  cursor_text_ = static_cast<uint16_t>(i);
  cursor_at_ = static_cast<uint32_t>(at);
  const std::string_view text(base_ + at, GetBig16(table + static_cast<size_t>(i - 1) * kLengthEntrySize));
  return text.substr(0, PackedAsStored() ? text.size() - 1 : StoredLength(text));
}

void TDATA::GetAll(std::string_view* values, int n) const {
  int i = 0;
  if (packed()) {
    const bool as_stored = PackedAsStored();
    const uint8_t* table = reinterpret_cast<const uint8_t*>(base_);
    size_t at = static_cast<size_t>(packed_count_) * kLengthEntrySize;
    for (int k = 0; k < packed_count_ && i < n; ++k) {
      const std::string_view text(base_ + at, GetBig16(table + static_cast<size_t>(k) * kLengthEntrySize));
      at += text.size();
      if (k + 1 == packed_left_out_) continue;
      values[i++] = text.substr(0, as_stored ? text.size() - 1 : StoredLength(text));
    }
  } else {
    // Each text from its slot, as Get reads it.
    const int slots = static_cast<int>(std::min(static_cast<size_t>(std::max(n, 0)), slots_.size()));
    const char* const own = copies_ ? copies_->bytes.data() : nullptr;
    for (; i < slots; ++i) {
      const Slot& slot = slots_[static_cast<size_t>(i)];
      if ((slot.offset & kOwnBit) == 0) {
        values[i] = std::string_view(base_ + slot.offset, slot.length);
      } else if (slot.length != 0) {
        values[i] = std::string_view(own + (slot.offset & ~kOwnBit), slot.length);
      } else {
        values[i] = std::string_view();
      }
    }
  }
  for (; i < n; ++i) values[i] = std::string_view();
}

void TDATA::UnpackRecord() {
  const int n = packed_count_;
  const int left_out = packed_left_out_;
  const bool as_stored = PackedAsStored();
  slots_.Grow(static_cast<size_t>(PackedTextCount()));
  packed_count_ = 0;
  packed_left_out_ = 0;
  const uint8_t* table = reinterpret_cast<const uint8_t*>(base_);
  size_t at = static_cast<size_t>(n) * kLengthEntrySize;
  size_t slot = 0;
  for (int k = 0; k < n; ++k) {
    const std::string_view text(base_ + at, GetBig16(table + static_cast<size_t>(k) * kLengthEntrySize));
    at += text.size();
    if (k + 1 == left_out) continue;
    const size_t length = as_stored ? text.size() - 1 : StoredLength(text);
    slots_[slot++] = Slot{static_cast<uint32_t>(text.data() - base_), static_cast<uint32_t>(length)};
  }
}

std::string_view TDATA::Get(int i) const {
  if (packed()) return PackedText(i);
  if (i < 1 || static_cast<size_t>(i) > slots_.size()) return std::string_view();
  const Slot& slot = slots_[static_cast<size_t>(i - 1)];
  if ((slot.offset & kOwnBit) == 0) return std::string_view(base_ + slot.offset, slot.length);
  if (slot.length == 0) return std::string_view();
  return std::string_view(copies_->bytes).substr(slot.offset & ~kOwnBit, slot.length);
}

void TDATA::SlotList::Lend(Slot* room, size_t n) {
  if (size_ != 0 || own_) return;
  data_ = room;
  room_ = static_cast<uint32_t>(n);
}

void TDATA::SlotList::LendFilled(Slot* room, size_t n) {
  Lend(room, n);
  if (data_ == room) size_ = static_cast<uint32_t>(n);
}

bool TDATA::ViewTexts(const char* base, Slot* slots, int n) {
  if (packed() || slots_.size() != 0 || base_ != nullptr || n < 0 || n > capacity_) return false;
  base_ = base;
  slots_.LendFilled(slots, static_cast<size_t>(n));
  return true;
}

void TDATA::SlotList::Grow(size_t n) {
  if (n <= size_) return;
  if (n > room_) {
    const size_t room = std::max({n, size_t{room_} * 2, size_t{4}});
    auto own = std::make_unique<Slot[]>(room);
    std::copy(data_, data_ + size_, own.get());
    own_ = std::move(own);
    data_ = own_.get();
    room_ = static_cast<uint32_t>(room);
  }
  std::fill(data_ + size_, data_ + n, Slot());
  size_ = static_cast<uint32_t>(n);
}

bool TDATA::Reach(int i, bool empty) {
  if (i < 1 || i > capacity_) return false;
  if (static_cast<size_t>(i) > slots_.size()) {
    if (empty) return false;
    slots_.Grow(static_cast<size_t>(std::min(i, Capacity())));
  }
  return true;
}

void TDATA::SetView(int i, std::string_view value) {
  Unpack();
  const uint64_t offset = value.empty() ? 0 : static_cast<uint64_t>(value.data() - base_);
  // A view that cannot be described (no base, or too far from it) becomes a copy.
  if (base_ == nullptr || offset >= kOwnBit) {
    Set(i, value);
    return;
  }
  if (!Reach(i, value.empty())) return;
  Slot& slot = slots_[static_cast<size_t>(i - 1)];
  Discard(slot);
  slot.offset = static_cast<uint32_t>(offset);
  slot.length = static_cast<uint32_t>(value.size());
}

void TDATA::Discard(const Slot& slot) {
  if ((slot.offset & kOwnBit) != 0 && slot.length != 0) copies_->unused += slot.length;
}

void TDATA::Set(int i, std::string_view value) {
  Unpack();
  if (!Reach(i, value.empty())) return;
  if (!nul_inside_ && value.find('\0') != std::string_view::npos) nul_inside_ = true;
  Slot& slot = slots_[static_cast<size_t>(i - 1)];
  // An empty text takes no bytes.
  if (value.empty()) {
    Discard(slot);
    slot = Slot{kOwnBit, 0};
    return;
  }
  Copies& copies = OwnCopies();
  std::string& bytes = copies.bytes;
  const bool own = (slot.offset & kOwnBit) != 0;
  if (own && value.size() <= slot.length) {
    // Fits where the old text stood (memmove: the value may be a view into this very buffer).
    std::memmove(bytes.data() + (slot.offset & ~kOwnBit), value.data(), value.size());
    copies.unused += slot.length - value.size();
    slot.length = static_cast<uint32_t>(value.size());
    return;
  }
  // A view into this buffer is copied first: appending may move the buffer.
  const std::less_equal<const char*> at_or_before;
  const bool inside = !bytes.empty() && at_or_before(bytes.data(), value.data()) &&
                      at_or_before(value.data(), bytes.data() + bytes.size());
  const std::string copy = inside ? std::string(value) : std::string();
  if (inside) value = copy;
  Discard(slot);
  if (bytes.size() + value.size() >= kOwnBit) throw ERangeError("Record too large to hold in memory");
  slot.offset = static_cast<uint32_t>(bytes.size()) | kOwnBit;
  slot.length = static_cast<uint32_t>(value.size());
  bytes.append(value);
  if (copies.unused > bytes.size() - copies.unused) Compact();
}

void TDATA::Compact() {
  std::string packed;
  packed.reserve(copies_->bytes.size() - copies_->unused);
  for (Slot& slot : slots_) {
    if ((slot.offset & kOwnBit) == 0) continue;
    const uint32_t offset = static_cast<uint32_t>(packed.size());
    packed.append(copies_->bytes, slot.offset & ~kOwnBit, slot.length);
    slot.offset = offset | kOwnBit;
  }
  copies_->bytes = std::move(packed);
  copies_->unused = 0;
}

TDATA* HolderBlocks::NewHolderBlock(size_t n) {
  if (n == 0) return nullptr;
  // Like the slots, many holders take one allocation, with large pages where the system gives them.
  std::unique_ptr<void, FreeDeleter> block(AllocateLargeWritten(n * sizeof(TDATA)));
  TDATA* holders = static_cast<TDATA*>(block.get());
  holder_blocks_.push_back(std::move(block));
  return holders;
}

HolderPtr HolderBlocks::MakeHolder(TDATA* block, size_t k) {
  if (block == nullptr) return HolderPtr(new TDATA());
  return HolderPtr(new (block + k) TDATA(), HolderDeleter{true});
}

TDATA::Slot* HolderBlocks::NewSlotBlock(size_t n) {
  // The slots are left unwritten: a holder fills those it uses as it grows into them, so the room of holders that
  // never need slots (records taken as views of another database's) costs no memory.
  const size_t size = n * sizeof(TDATA::Slot);
  std::unique_ptr<TDATA::Slot[], SparseDeleter> block(static_cast<TDATA::Slot*>(AllocateSparse(size)),
                                                      SparseDeleter{size});
  TDATA::Slot* slots = block.get();
  slot_blocks_.push_back(std::move(block));
  return slots;
}

void HolderBlocks::Clear() {
  slot_blocks_.clear();
  holder_blocks_.clear();
}

}  // namespace jf
