// Finding the delimiters of a CSV line's values quickly: the line is looked at 64 bytes at a time, each block's
// quotes and commas found together, so that the values of a line cost one pass over its bytes however many there
// are.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jf {

// Answers "where is the next ..." about one line, for positions that never go back between calls.
class CsvDelimiterScan {
 public:
  static constexpr size_t npos = std::string_view::npos;

  explicit CsvDelimiterScan(std::string_view line) : line_(line) {}

  // The first position at or after pos that holds a double quote followed by a comma; npos when none does.
  size_t NextQuoteComma(size_t pos) { return Next(pos, true); }
  // The first position at or after pos that holds a comma; npos when none does.
  size_t NextComma(size_t pos) { return Next(pos, false); }

 private:
  static constexpr size_t kBlock = 64;
  // Finds the quotes followed by a comma and the commas of the block that starts at byte start.
  void Load(size_t start);
  size_t Next(size_t pos, bool quote_comma) {
    for (size_t start = pos - pos % kBlock; start < line_.size(); start += kBlock) {
      if (start != block_start_) Load(start);
      const uint64_t mask = quote_comma ? quote_comma_ : comma_;
      const uint64_t bits = start < pos ? mask & (~uint64_t{0} << (pos - start)) : mask;
      if (bits != 0) return start + static_cast<size_t>(std::countr_zero(bits));
    }
    return npos;
  }

  std::string_view line_;
  size_t block_start_ = npos;  // the block the masks describe
  uint64_t quote_comma_ = 0;   // bit b: byte block_start_ + b is a quote and the next byte a comma
  uint64_t comma_ = 0;         // bit b: byte block_start_ + b is a comma
};

}  // namespace jf
