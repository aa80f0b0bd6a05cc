// Reading CSV text of the UTF-8 dialect (TextDialect::kUtf8), as spreadsheets and scripts write it: values
// separated by commas, a value in double quotes may hold commas, line feeds and quotes written twice, a value
// without quotes runs to the next comma. The text is converted to Windows-1252 as it is read, into room of the
// caller's.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jf {

// One value of a record: bytes [offset, offset + length) of the converted text in the caller's room.
struct CsvValueSpan {
  size_t offset = 0;
  size_t length = 0;
};

class Utf8CsvReader {
 public:
  // Reads text, which it only reads, converting it into out, which must be at least as long (the converted text
  // is never longer). A byte-order mark at the start is skipped; a Ctrl-Z outside double quotes ends the text.
  // where begins every message (a file name and ", ", or "ImportCSV: ").
  Utf8CsvReader(std::string_view text, std::span<char> out, std::string where);

  bool AtEnd() const { return read_ >= end_; }
  // The line of the text (from 1) on which the next record starts.
  int Line() const { return line_; }

  // Reads the next record's values. A record ends at a line feed outside double quotes; carriage returns outside
  // double quotes are dropped, inside them kept. An unquoted value of field rest_field (from 1; 0: none) runs to
  // the end of its line, commas included. Raises EFormatError "<where>line <n>, field <k>: <problem>" for a
  // character Windows-1252 cannot hold, bytes that are not UTF-8, a double quote not closed before the end of the
  // text, or text after a closing quote (a quote inside a quoted value not written twice).
  void ReadRecord(std::vector<CsvValueSpan>& values, int rest_field = 0);

 private:
  [[noreturn]] void Fail(int line, int field, const std::string& problem) const;
  // Converts the character at read_ to its Windows-1252 byte at write_.
  void CopyCharacter(int field);
  // Ends the text at a Ctrl-Z that stands where a record would start.
  void StopAtEndOfFileByte();

  std::string_view text_;
  std::span<char> out_;
  std::string where_;
  size_t read_ = 0;
  size_t write_ = 0;
  size_t end_ = 0;
  int line_ = 1;
};

}  // namespace jf
