/*
 * TextTable numbers texts in the order they are added and keeps each text's view and 32-bit hash.
 * It finds a text through an open-addressed slot array probed linearly, where each slot holds
 * number + 1. Add doubles the slots before they would become more than half full, so every probe
 * meets an empty slot. Rehash rebuilds the slots from the stored hash bits without reading any
 * text again. TextArena hands out copies carved from 64 KiB blocks.
 */
#include "tools/tovaly/text_table.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace jf {

namespace {

constexpr size_t kFirstSlots = 16;
constexpr size_t kArenaBlock = size_t{64} << 10;

}  // namespace

size_t TextTable::Hash(std::string_view text) { return std::hash<std::string_view>()(text); }

void TextTable::Reserve(size_t count) {
  texts_.reserve(count);
  hashes_.reserve(count);
  size_t wanted = kFirstSlots;
  while (wanted < count * 2) wanted *= 2;
  // Reserve never shrinks the table; a wanted size at or below the current one leaves the slots as
  // they are.
  if (wanted > slots_.size()) Rehash(wanted);
}

void TextTable::Clear() {
  texts_.clear();
  hashes_.clear();
  // Every entry becomes 0 (empty) but the slot count stays, so a table refilled to the same size
  // does not rehash.
  std::fill(slots_.begin(), slots_.end(), 0);
}

size_t TextTable::SlotOf(std::string_view text, size_t hash) const {
  const size_t mask = slots_.size() - 1;
  // Probing wraps through the mask. It ends because Add and Reserve keep at least half the slots
  // empty.
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = slots_[slot];
    if (entry == 0) return slot;
    const size_t number = entry - 1;
    // The stored low 32 bits of the hash are compared first, so the full text comparison runs only
    // when they match.
    if (hashes_[number] == static_cast<uint32_t>(hash) && texts_[number] == text) return slot;
  }
}

int TextTable::Find(std::string_view text, size_t hash) const {
  // A table that has had no Add or Reserve has no slots, and without this check its mask would
  // wrap to the largest size_t.
  if (slots_.empty()) return kNone;
  const uint32_t entry = slots_[SlotOf(text, hash)];
  return entry == 0 ? kNone : static_cast<int>(entry - 1);
}

int TextTable::Add(std::string_view text, size_t hash) {
  // The table grows before the add. With 8 texts in 16 slots, a 9th needs 18 > 16 slots, so the
  // table moves to 32. The first add creates 16 slots.
  if ((texts_.size() + 1) * 2 > slots_.size()) Rehash(std::max(kFirstSlots, slots_.size() * 2));
  const int number = Count();
  texts_.push_back(text);
  hashes_.push_back(static_cast<uint32_t>(hash));
  // The caller guarantees the text is new, so SlotOf returns an empty slot here.
  slots_[SlotOf(text, hash)] = static_cast<uint32_t>(number + 1);
  return number;
}

int TextTable::Insert(std::string_view text, bool* added) {
  const size_t hash = Hash(text);
  const int found = Find(text, hash);
  *added = found == kNone;
  return found != kNone ? found : Add(text, hash);
}

void TextTable::Rehash(size_t slot_count) {
  slots_.assign(slot_count, 0);
  const size_t mask = slot_count - 1;
  for (size_t number = 0; number < texts_.size(); ++number) {
    size_t slot = hashes_[number] & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(number + 1);
  }
}

std::string_view TextArena::Copy(std::string_view text) {
  // An empty text takes no bytes and opens no block.
  if (text.empty()) return std::string_view();
  // When the text does not fit in what is left, a new block starts and the old block's tail is
  // never used. A text larger than 64 KiB gets a block of exactly its size, which leaves nothing
  // for the next copy.
  if (text.size() > left_) {
    const size_t size = std::max(kArenaBlock, text.size());
    // The bytes start uninitialised because each one is written by memcpy before any view can
    // reach it.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    left_ = size;
  }
  std::memcpy(free_, text.data(), text.size());
  const std::string_view copy(free_, text.size());
  free_ += text.size();
  left_ -= text.size();
  return copy;
}

}  // namespace jf
