#include "common/chunk_buffer.h"

#include <cstring>

#include "platform/memory.h"

namespace jf {

void ChunkBuffer::Grow(size_t size) {
  // The string's new block is taken from the heap just made present: the chunks' memory is written at once, and
  // faulting it in page by page would cost more than writing it.
  MakeHeapPresent(size + 1);
  bytes_.resize(size);
}

char* CopyReplacing(char* to, std::string_view text, char from, char by) {
  if (text.empty()) return to;
  std::memcpy(to, text.data(), text.size());
  // Most texts hold no such byte at all, which memchr finds out fastest.
  char* const end = to + text.size();
  for (char* p = to; p < end; ++p) {
    p = static_cast<char*>(std::memchr(p, static_cast<unsigned char>(from), static_cast<size_t>(end - p)));
    if (p == nullptr) break;
    *p = by;
  }
  return end;
}

char* CopyDoubling(char* to, std::string_view text, char c) {
  for (size_t at = text.find(c); at != std::string_view::npos; at = text.find(c)) {
    std::memcpy(to, text.data(), at + 1);
    to += at + 1;
    *to++ = c;
    text.remove_prefix(at + 1);
  }
  if (!text.empty()) std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

}  // namespace jf
