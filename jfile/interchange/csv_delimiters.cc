/*
 * Fills the two bit masks CsvDelimiterScan searches: for one 64-byte block of the line, bit b
 * marks a comma at byte b, or a double quote at byte b with a comma right after it. Classify finds
 * both kinds with SSE2 compares 16 bytes at a time where the compiler offers SSE2, otherwise byte
 * by byte, with the same result.
 */
#include "jfile/interchange/csv_delimiters.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define JF_CSV_SSE2 1
#endif

namespace jf {
namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';

// Bit b set where bytes[b] is a quote, respectively a comma, for the 64 bytes at bytes.
void Classify(const char* bytes, uint64_t* quotes, uint64_t* commas) {
#ifdef JF_CSV_SSE2
  const __m128i quote = _mm_set1_epi8(kQuote);
  const __m128i comma = _mm_set1_epi8(kComma);
  uint64_t q = 0;
  uint64_t c = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    q |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << (16 * part);
    c |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))) << (16 * part);
  }
  *quotes = q;
  *commas = c;
#else
  uint64_t q = 0;
  uint64_t c = 0;
  for (int b = 0; b < 64; ++b) {
    q |= static_cast<uint64_t>(bytes[b] == kQuote) << b;
    c |= static_cast<uint64_t>(bytes[b] == kComma) << b;
  }
  *quotes = q;
  *commas = c;
#endif
}

}  // namespace

void CsvDelimiterScan::Load(size_t start) {
  const size_t size = line_.size();
  const size_t bytes = size - start < kBlock ? size - start : kBlock;
  uint64_t quotes = 0;
  uint64_t commas = 0;
  if (bytes == kBlock) {
    Classify(line_.data() + start, &quotes, &commas);
  } else {
    // The line's last bytes, padded with bytes that are neither quote nor comma.
    char tail[kBlock] = {};
    std::memcpy(tail, line_.data() + start, bytes);
    Classify(tail, &quotes, &commas);
  }
  const bool comma_after = start + kBlock < size && line_[start + kBlock] == kComma;
  block_start_ = start;
  comma_ = commas;
  // A quote's comma sits one bit higher, so shifting the commas down by one lines them up; the
  // block's last quote looks at the next block's first byte instead, as for a quote at 63 with a
  // comma at 64.
  quote_comma_ = quotes & ((commas >> 1) | (static_cast<uint64_t>(comma_after) << (kBlock - 1)));
}

}  // namespace jf
