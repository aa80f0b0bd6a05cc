// Hash lookup of texts without an allocation per text, for tables of one entry per record: TextTable numbers
// texts it is given as views (their bytes stay the caller's), and TextArena keeps copies of texts in a few large
// blocks for texts whose bytes would not last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace jf {

// Distinct texts numbered from 0 in the order they were added. The bytes of each text must stay in place and
// unchanged for as long as the table holds it.
class TextTable {
 public:
  static constexpr int kNone = -1;

  static size_t Hash(std::string_view text);
  // Room for count texts without growing.
  void Reserve(size_t count);
  // Forgets every text, keeping the room.
  void Clear();
  // The number of the text equal to text (hash is Hash(text)); kNone when none is.
  int Find(std::string_view text, size_t hash) const;
  int Find(std::string_view text) const { return Find(text, Hash(text)); }
  // Adds a text that the table does not hold yet and returns its number.
  int Add(std::string_view text, size_t hash);
  // The number of the text equal to text, added when none was; *added tells which.
  int Insert(std::string_view text, bool* added);
  std::string_view Text(int number) const { return texts_[static_cast<size_t>(number)]; }
  int Count() const { return static_cast<int>(texts_.size()); }

 private:
  // The slot holding the text, or the empty slot where it would go.
  size_t SlotOf(std::string_view text, size_t hash) const;
  void Rehash(size_t slot_count);

  std::vector<uint32_t> slots_;  // a power of two of them, at most half in use; 0 is empty, else number + 1
  std::vector<std::string_view> texts_;
  std::vector<uint32_t> hashes_;  // the low bits of each text's hash, which pass over most unequal texts
};

// Copies of texts that stay in place for as long as the arena lives.
class TextArena {
 public:
  std::string_view Copy(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  size_t left_ = 0;
};

}  // namespace jf
