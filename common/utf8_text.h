// Windows-1252, in which a database holds its text, and UTF-8, which today's programs read: conversions between
// the two, one character per byte. The five bytes Windows-1252 leaves undefined stand for U+0081, U+008D, U+008F,
// U+0090 and U+009D, as in Windows' own conversion, so every byte survives the way there and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/stream.h"

namespace jf {

// The byte-order mark some programs put before UTF-8 text (Excel needs it to take a CSV file as UTF-8).
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Appends the UTF-8 form of Windows-1252 text to out.
void AppendWindows1252AsUtf8(std::string& out, std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);

// One character read from UTF-8 text.
struct Utf8Char {
  uint32_t code_point = 0;
  size_t length = 1;   // bytes it takes; for a malformed one, the bytes that show it so (at least 1)
  bool valid = false;  // false for a byte that starts no character, a sequence cut short, an overlong form, a
                       // surrogate or a code point past U+10FFFF
};
// The character at text[at] (at < text.size()).
Utf8Char DecodeUtf8Char(std::string_view text, size_t at);

// The Windows-1252 byte of the character c read at text[at]; -1 when c is malformed or Windows-1252 has no place
// for it. Then Utf8CharProblem says why, for a message: "the character "ł" (U+0142) has no place in
// Windows-1252" or "the bytes 0xC3 0x28 are not UTF-8".
int Windows1252ByteOfChar(const Utf8Char& c);
std::string Utf8CharProblem(std::string_view text, size_t at, const Utf8Char& c);

// UTF-8 text (a byte-order mark at its start dropped) as Windows-1252. Raises EFormatError
// "<where>line <n>: <problem>" for the first character that is malformed or that Windows-1252 cannot hold, n
// counting the text's lines from 1.
std::string Utf8ToWindows1252(std::string_view text, const std::string& where);

// Takes Windows-1252 bytes and hands their UTF-8 form on to another sink.
class Utf8ConvertingSink : public ByteSink {
 public:
  explicit Utf8ConvertingSink(ByteSink& target) : target_(target) {}
  void Write(const void* buffer, size_t n) override;

 private:
  ByteSink& target_;
  std::string converted_;
};

}  // namespace jf
