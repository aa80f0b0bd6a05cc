// Bytes written straight into memory that is used again from chunk to chunk (see PutChunksMadeInto): room is
// asked for before a piece is written and the end of what was written is said after it, so that a value is
// copied once, with no check per byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace jf {

class ChunkBuffer {
 public:
  // expected: the bytes the chunk will most likely take, made room for at once (memory touched for the first time
  // is slow, and growing step by step would touch it again and again). bytes keeps its size and its contents past
  // Size() are not output.
  explicit ChunkBuffer(std::string& bytes, size_t expected = 0) : bytes_(bytes) {
    if (bytes_.size() < expected) Grow(expected);
  }
  // Room for n more bytes after those in use; Used then says where the bytes written into it end.
  char* Room(size_t n) {
    if (bytes_.size() - used_ < n) Grow(std::max(used_ + n, bytes_.size() + bytes_.size() / 2));
    return bytes_.data() + used_;
  }
  void Used(const char* end) { used_ = static_cast<size_t>(end - bytes_.data()); }
  void Put(std::string_view text) { Used(std::copy(text.begin(), text.end(), Room(text.size()))); }
  void Put(char c) { Put(std::string_view(&c, 1)); }
  size_t Size() const { return used_; }

 private:
  // Makes bytes size bytes long, its new memory made present at once where it is large.
  void Grow(size_t size);

  std::string& bytes_;
  size_t used_ = 0;
};

// Copies text to to with every byte from written as by; returns the end of the copy (to + text.size()).
char* CopyReplacing(char* to, std::string_view text, char from, char by);
// Copies text to to with every byte c written twice; returns the end of the copy (at most to + 2 * text.size()).
char* CopyDoubling(char* to, std::string_view text, char c);

}  // namespace jf
