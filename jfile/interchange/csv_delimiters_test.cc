#include "jfile/interchange/csv_delimiters.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace jf {
namespace {

// Every answer agrees with a plain search, whatever the line's length and wherever its delimiters fall against
// the 64-byte blocks (a quote at a block's last byte with the comma at the next block's first among them).
TEST(CsvDelimiterScan, AgreesWithAPlainSearchAcrossBlocks) {
  std::mt19937 random(7);
  const std::string bytes("\",a\0\xCF", 5);
  for (size_t length : {0, 1, 2, 63, 64, 65, 127, 128, 129, 300}) {
    for (int round = 0; round < 20; ++round) {
      std::string line(length, 'x');
      for (char& c : line) c = bytes[random() % bytes.size()];
      if (length >= 65 && round == 0) line.replace(62, 3, "a\",");  // quote at 63, comma at 64
      for (size_t step : {1, 3, 17, 70}) {
        CsvDelimiterScan scan(line);
        for (size_t pos = 0; pos <= length; pos += step) {
          ASSERT_EQ(scan.NextQuoteComma(pos), line.find("\",", pos)) << line << " at " << pos;
          ASSERT_EQ(scan.NextComma(pos), line.find(',', pos)) << line << " at " << pos;
        }
      }
    }
  }
}

}  // namespace
}  // namespace jf
