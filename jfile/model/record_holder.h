// The record holder (TDATA): the texts of one record or one popup list, held as views into a loaded file's bytes
// or as copies, with the memory scheme that lets a database of many thousand records take few allocations (slot
// lists lent from shared blocks, holders made in blocks, a record read straight from its stored bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jfile/model/field_types.h"
#include "platform/memory.h"

namespace jf {

// A record's length table (outside STD): one big-endian 16-bit entry per text, counting the text and its NUL.
constexpr size_t kLengthEntrySize = 2;

// A record's bytes as a file holds them, in the pieces they are written from one after the other: its length
// table, then its texts, each in up to two parts (one record taken with a field left out has a gap in both).
struct RecordPieces {
  std::string_view table[2];
  std::string_view texts[2];
  size_t size() const { return table[0].size() + table[1].size() + texts[0].size() + texts[1].size(); }
};

// A value as the records store it: up to its first NUL character (a NUL inside would end the text early).
inline size_t StoredLength(std::string_view value) { return std::min(value.find('\0'), value.size()); }

// A holder of texts indexed from 1: a record's field values or a field's popup list. Reading outside 1..capacity
// gives an empty text; writing outside it is ignored. Texts are either views into bytes that outlive the holder
// (a loaded file's image, given by ViewInto and SetView) or copies in the holder's one buffer, so a loaded record
// costs no copy of its values and a changed one a single allocation. A view from Get is valid until the next Set
// or Reserve.
class TDATA {
 public:
  // A text's place: in the holder's buffer when offset has kOwnBit, else offset bytes after the view base.
  struct Slot {
    uint32_t offset = kOwnBit;
    uint32_t length = 0;
  };
  static constexpr uint32_t kOwnBit = 0x80000000u;

  explicit TDATA(int capacity = kMaxFields)
      : capacity_(static_cast<uint16_t>(std::clamp(capacity, 0, int{UINT16_MAX}))) {}
  std::string_view Get(int i) const;
  // Texts 1..n into values[0..n), each as Get gives it, in one pass over a record read by ViewRecord.
  void GetAll(std::string_view* values, int n) const;
  // Stores a copy of value.
  void Set(int i, std::string_view value);
  // The bytes that SetView's texts lie in, from base on; they must outlive the holder and never change.
  void ViewInto(const char* base) {
    Unpack();
    base_ = base;
  }
  const char* Base() const { return base_; }
  // Makes text i the value itself, without a copy; value lies in the bytes given to ViewInto and holds no NUL.
  void SetView(int i, std::string_view value);
  int Capacity() const { return capacity_; }
  // False when no text holds a NUL character (views never do; Set notes copies that do).
  bool MayHoldNul() const { return nul_inside_; }
  // True when text i is a view given by SetView, not a copy.
  bool IsView(int i) const {
    if (packed()) return i >= 1 && i <= PackedTextCount();
    return i >= 1 && static_cast<size_t>(i) <= slots_.size() && (slots_[static_cast<size_t>(i - 1)].offset & kOwnBit) == 0;
  }
  // Room for texts of bytes bytes in all, so that filling a holder takes one allocation.
  void Reserve(size_t bytes) {
    Unpack();
    OwnCopies().bytes.reserve(bytes);
  }
  // Slots for texts 1..n in room, which the caller keeps for as long as the holder lives, so that holders filled
  // together share one allocation. Only for a holder that has no texts yet.
  void LendSlots(Slot* room, int n) { slots_.Lend(room, static_cast<size_t>(n < 0 ? 0 : n)); }
  // Makes texts 1..n the views that slots, already filled, describe from base on (as SetView would describe
  // them): the slots are lent, and neither they nor the bytes may change or go while the holder lives. Only for a
  // holder that has no texts yet and room for n; false, changing nothing, otherwise.
  bool ViewTexts(const char* base, Slot* slots, int n);
  // Reads texts 1..count straight from a record's bytes as a file holds them, with no slot per text: a table of
  // count big-endian 16-bit lengths, each at least 1, then the texts, each length counting its text and its NUL.
  // A text ends at its first NUL. The caller has checked that the lengths lie within the bytes, which must
  // outlive the holder and never change; longest is the largest length. With left_out (1..count) the holder's
  // texts are the record's texts but that one, the later ones moving down a place. Only for a holder that has no
  // texts yet and room for its texts; false, changing nothing, otherwise. The first change gives every text a
  // slot.
  bool ViewRecord(std::string_view record, int count, size_t longest, int left_out = 0);
  // Makes the texts those of source's record image (see RecordImage) but text left_out (0: none), viewing the same
  // bytes. Only for a holder that has no texts yet; false, changing nothing, when source has no record image of
  // its own or the holder has no room.
  bool ViewRecordOf(const TDATA& source, int left_out);
  // The record's bytes as ViewRecord gave them, while no text has been changed and every text ends at the NUL
  // its length counts, so that they are the bytes a writer would make of its texts; nothing otherwise.
  std::optional<RecordPieces> RecordImage() const;
  // The record image's texts, and the longest of them (or of the record's, with one left out).
  int RecordImageCount() const { return packed() ? PackedTextCount() : 0; }
  size_t RecordImageLongest() const { return packed() && packed_longest_ > 0 ? packed_longest_ - 1u : 0; }

 private:
  // The slots in use: borrowed room (LendSlots) until they outgrow it, then the holder's own.
  class SlotList {
   public:
    size_t size() const { return size_; }
    Slot& operator[](size_t k) { return data_[k]; }
    const Slot& operator[](size_t k) const { return data_[k]; }
    Slot* begin() { return data_; }
    Slot* end() { return data_ + size_; }
    void Lend(Slot* room, size_t n);
    // Lends room whose n slots are already in use.
    void LendFilled(Slot* room, size_t n);
    // Grows to n slots, the new ones empty.
    void Grow(size_t n);

   private:
    Slot* data_ = nullptr;
    std::unique_ptr<Slot[]> own_;
    uint32_t size_ = 0;
    uint32_t room_ = 0;
  };

  // The copied texts, in any order; a text replaced by a longer one leaves its bytes unused. Made on the first
  // copy, so that a record read from a file and never changed has none.
  struct Copies {
    std::string bytes;
    size_t unused = 0;
  };
  Copies& OwnCopies() {
    if (!copies_) copies_ = std::make_unique<Copies>();
    return *copies_;
  }

  // Counts a copied text's bytes as unused, before its slot takes another text.
  void Discard(const Slot& slot);
  // Rewrites the buffer with only the texts in use, when replaced texts left more unused bytes than used ones.
  void Compact();
  // Gives every text of a record read by ViewRecord its slot, before a change.
  void Unpack() {
    if (packed()) UnpackRecord();
  }
  void UnpackRecord();
  bool packed() const { return packed_count_ != 0; }
  std::string_view PackedText(int i) const;
  int PackedTextCount() const { return packed_count_ - (packed_left_out_ != 0 ? 1 : 0); }
  // Whether every text of the record ends at the NUL its length counts, found out on first need.
  bool PackedAsStored() const;
  // Grows the slots to hold index i; false when i is outside 1..capacity or beyond them with an empty value.
  bool Reach(int i, bool empty);

  // Kept to 64 bytes in all, as a database holds one per record.
  const char* base_ = nullptr;
  SlotList slots_;  // grows up to the highest index set, so an empty holder takes no room
  std::unique_ptr<Copies> copies_;
  // A record read by ViewRecord (while packed_count_ is not 0): its size and text count, its largest length, and
  // where the last text read starts, so that reading the texts in order costs one step each.
  uint32_t packed_size_ = 0;
  uint32_t packed_gap_at_ = 0;  // where the left-out text starts, counted from the first text
  mutable uint32_t cursor_at_ = 0;
  uint16_t capacity_;
  uint16_t packed_count_ = 0;     // the texts of the record's bytes
  uint16_t packed_left_out_ = 0;  // the one of them the holder leaves out, 0 for none
  uint16_t packed_longest_ = 0;
  mutable uint16_t cursor_text_ = 0;
  bool nul_inside_ = false;
  mutable int8_t as_stored_ = -1;  // PackedAsStored once known, else -1
};

// Owns a record holder: deletes one made alone, only ends the life of one made in a block of holders.
struct HolderDeleter {
  bool in_block = false;
  void operator()(TDATA* holder) const {
    if (in_block) {
      holder->~TDATA();
    } else {
      delete holder;
    }
  }
};
using HolderPtr = std::unique_ptr<TDATA, HolderDeleter>;

// The room of record holders made together and of the slot blocks lent to them. Every holder made in it or
// lent slots from it must be gone before the room is cleared or destroyed.
class HolderBlocks {
 public:
  // Room for n record holders made together (null for none); MakeHolder puts one in place k of it.
  TDATA* NewHolderBlock(size_t n);
  // A holder in place k of block, or, for a null block, a holder of its own.
  static HolderPtr MakeHolder(TDATA* block, size_t k);
  // A new block of n empty slots, kept for as long as the room.
  TDATA::Slot* NewSlotBlock(size_t n);
  void Clear();

 private:
  std::vector<std::unique_ptr<TDATA::Slot[], SparseDeleter>> slot_blocks_;
  std::vector<std::unique_ptr<void, FreeDeleter>> holder_blocks_;
};

}  // namespace jf
