/*
 * Converts UTF-8 CSV text to Windows-1252 record by record. The constructor fixes where the text
 * starts and ends, ReadRecord walks one record field by field, and CopyCharacter turns the
 * character at read_ into one byte at write_. Each value is left in out as an offset and a length,
 * and line_ follows every line feed read so far.
 */
#include "jfile/interchange/utf8_csv.h"

#include <string_view>
#include <utility>

#include "base/errors.h"
#include "common/utf8_text.h"

namespace jf {
namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kEndOfFile = '\x1A';
constexpr unsigned char kFirstHigh = 0x80;

}  // namespace

Utf8CsvReader::Utf8CsvReader(std::string_view text, std::span<char> out, std::string where)
    : text_(text), out_(out), where_(std::move(where)), end_(text.size()) {
  if (text_.starts_with(kUtf8ByteOrderMark)) read_ = kUtf8ByteOrderMark.size();
  // A Ctrl-Z right at the start, after any byte-order mark, leaves the text empty.
  StopAtEndOfFileByte();
}

void Utf8CsvReader::Fail(int line, int field, const std::string& problem) const {
  throw EFormatError(where_ + "line " + std::to_string(line) + ", field " + std::to_string(field) + ": " + problem);
}

void Utf8CsvReader::StopAtEndOfFileByte() {
  if (read_ < end_ && text_[read_] == kEndOfFile) end_ = read_;
}

void Utf8CsvReader::CopyCharacter(int field) {
  const char c = text_[read_];
  if (static_cast<unsigned char>(c) < kFirstHigh) {
    // A line feed inside double quotes still counts, so Line and the messages stay right.
    if (c == '\n') ++line_;
    out_[write_++] = c;
    ++read_;
    return;
  }
  // Decoding stops at end_, so no character is read past a Ctrl-Z that ended the text. Each
  // character becomes one byte, so write_ never passes read_: é, two bytes C3 A9, is written as
  // the single byte E9.
  const std::string_view text = text_.substr(0, end_);
  const Utf8Char decoded = DecodeUtf8Char(text, read_);
  const int b = Windows1252ByteOfChar(decoded);
  if (b < 0) Fail(line_, field, Utf8CharProblem(text, read_, decoded));
  out_[write_++] = static_cast<char>(b);
  read_ += decoded.length;
}

void Utf8CsvReader::ReadRecord(std::vector<CsvValueSpan>& values, int rest_field) {
  values.clear();
  for (int k = 1;; ++k) {
    const size_t start = write_;
    if (read_ < end_ && text_[read_] == kQuote) {
      // Kept so an unclosed quote is reported on the line where it opened, not at the end of the
      // text.
      const int open_line = line_;
      ++read_;
      for (;;) {
        if (read_ >= end_) Fail(open_line, k, "the double quote that opens the value is not closed before the end of the file");
        if (text_[read_] != kQuote) {
          CopyCharacter(k);
        } else if (read_ + 1 < end_ && text_[read_ + 1] == kQuote) {
          out_[write_++] = kQuote;
          read_ += 2;
        } else {
          ++read_;
          break;
        }
      }
      values.push_back({start, write_ - start});
      while (read_ < end_ && text_[read_] == '\r') ++read_;
      // Text that ends here, or a Ctrl-Z here, ends the whole text: end_ moves to read_ so AtEnd
      // turns true.
      if (read_ >= end_ || text_[read_] == kEndOfFile) {
        end_ = read_;
        return;
      }
      if (text_[read_] == kComma) {
        ++read_;
        continue;
      }
      if (text_[read_] == '\n') {
        ++read_;
        ++line_;
        StopAtEndOfFileByte();
        return;
      }
      Fail(line_, k, "text follows the closing double quote (a double quote inside a quoted value is written twice)");
    }
    // Without quotes: to the next comma, or for rest_field to the end of the line.
    while (read_ < end_) {
      const char c = text_[read_];
      // Example with rest_field 3: a,b,c,d gives a, b and "c,d"; a line feed or Ctrl-Z still ends
      // the value.
      if (c == '\n' || c == kEndOfFile || (c == kComma && k != rest_field)) break;
      if (c == '\r') {
        ++read_;
      } else {
        CopyCharacter(k);
      }
    }
    // A trailing comma yields one more empty value, and an empty line yields one empty value.
    values.push_back({start, write_ - start});
    if (read_ >= end_) return;
    if (text_[read_] == kComma) {
      ++read_;
      continue;
    }
    if (text_[read_] == kEndOfFile) {
      end_ = read_;
      return;
    }
    ++read_;  // the line feed
    ++line_;
    StopAtEndOfFileByte();
    return;
  }
}

}  // namespace jf
