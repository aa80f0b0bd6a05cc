// Looking at text eight bytes at a time: a word of eight bytes read from anywhere, and tests on all its bytes at
// once, for scans that skip the long runs of bytes they have nothing to do with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace jf {

inline constexpr uint64_t kByteOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kByteHighBits = 0x8080808080808080ULL;

// The eight bytes at p, in memory order whatever the machine's byte order.
inline uint64_t LoadWord(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The top bit of each byte of word that equals byte set, every other bit clear.
inline uint64_t ByteMarks(uint64_t word, uint8_t byte) {
  constexpr uint64_t kLow7 = ~kByteHighBits;
  const uint64_t x = word ^ (kByteOnes * byte);
  // A byte of x is zero exactly when neither its low seven bits carry into its top bit nor its top bit is set.
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Copies the n bytes at from to to, as memcpy does, without a call for the short texts that most values are:
// overlapping pieces of fixed size, each read and written whole.
inline char* CopyShortBytes(char* to, const char* from, size_t n) {
  if (n >= 8 && n <= 32) {
    if (n >= 16) {
      char head[16], tail[16];
      std::memcpy(head, from, 16);
      std::memcpy(tail, from + n - 16, 16);
      std::memcpy(to, head, 16);
      std::memcpy(to + n - 16, tail, 16);
    } else {
      const uint64_t head = LoadWord(from), tail = LoadWord(from + n - 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    }
  } else if (n < 8) {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
  return to + n;
}

// True when some byte of word equals byte.
inline bool WordHoldsByte(uint64_t word, uint8_t byte) {
  const uint64_t x = word ^ (kByteOnes * byte);
  return ((x - kByteOnes) & ~x & kByteHighBits) != 0;
}

// True when some byte of word is 0x80 or above.
inline bool WordHoldsHighByte(uint64_t word) { return (word & kByteHighBits) != 0; }

// How many bytes of word are zero.
inline int ZeroBytesInWord(uint64_t word) {
  constexpr uint64_t kLow7 = ~kByteHighBits;
  // The top bit of each byte of marks is set exactly where word holds a zero byte.
  const uint64_t marks = ~(((word & kLow7) + kLow7) | word | kLow7);
  return static_cast<int>(((marks >> 7) * kByteOnes) >> 56);
}

}  // namespace jf
