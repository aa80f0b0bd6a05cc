/*
 * Converts between Windows-1252 bytes and UTF-8 text. Bytes go to UTF-8 through a table of the 128
 * high bytes' UTF-8 forms, with ASCII runs copied unchanged. The way back decodes one character at
 * a time with DecodeUtf8Char and maps it with Windows1252ByteOfChar; the first failure raises an
 * error worded by Utf8CharProblem. Utf8ConvertingSink applies the first direction to each write of
 * a byte stream.
 */
#include "common/utf8_text.h"

#include <array>
#include <cstdio>

#include "base/code_pages.h"
#include "base/errors.h"

namespace jf {
namespace {

constexpr uint8_t kFirstHigh = 0x80;
constexpr uint32_t kLastCodePoint = 0x10FFFF;
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;
// Below this a code point shows as a control character, not as itself, in a message.
constexpr uint32_t kFirstShownCodePoint = 0xA0;

// The UTF-8 form of each Windows-1252 byte from 0x80 up, built once.
const std::array<std::string, 128>& HighBytesAsUtf8() {
  // A function-local static, built on first use, once even when threads race to it, and shared by
  // later calls.
  static const std::array<std::string, 128> table = [] {
    std::array<std::string, 128> t;
    for (int b = kFirstHigh; b < 256; ++b) AppendUtf8CodePoint(t[b - kFirstHigh], Windows1252ToUnicode(static_cast<uint8_t>(b)));
    return t;
  }();
  return table;
}

std::string HexByte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

void AppendWindows1252AsUtf8(std::string& out, std::string_view text) {
  const auto& high = HighBytesAsUtf8();
  size_t plain = 0;  // start of the run of ASCII bytes not yet appended
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < kFirstHigh) continue;
    // ASCII bytes are the same in both encodings, so the run before a high byte goes in one piece:
    // for "Caf\xE9", "Caf", then the table's C3 A9.
    out.append(text.substr(plain, i - plain));
    out += high[b - kFirstHigh];
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendWindows1252AsUtf8(out, text);
  return out;
}

Utf8Char DecodeUtf8Char(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(at);
  Utf8Char c;
  if (lead < 0x80) {
    c.code_point = lead;
    c.valid = true;
    return c;
  }
  size_t follow = 0;
  uint32_t cp = 0;
  // For C3 A9: cp starts at 0x03, then (0x03 << 6) | 0x29 gives 0xE9, not below 0x80, so the
  // character is valid with length 2.
  uint32_t least = 0;  // the smallest code point that needs this many bytes
  if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    follow = 2, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    follow = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return c;  // a continuation byte, an overlong lead or no lead at all
  }
  for (size_t k = 1; k <= follow; ++k) {
    if (at + k >= text.size() || (byte(at + k) & 0xC0) != 0x80) {
      // The byte that breaks the sequence counts in the length when there is one: "C3 28" gives
      // length 2, a text ending after C3 gives 1.
      c.length = k + (at + k < text.size() ? 1 : 0);
      return c;
    }
    cp = (cp << 6) | (byte(at + k) & 0x3F);
  }
  c.length = follow + 1;
  c.code_point = cp;
  // E0 80 80 decodes below least, F4 90 80 80 to 0x110000 and ED A0 80 to the surrogate 0xD800;
  // none of them is valid.
  c.valid = cp >= least && cp <= kLastCodePoint && (cp < kFirstSurrogate || cp > kLastSurrogate);
  return c;
}

int Windows1252ByteOfChar(const Utf8Char& c) { return c.valid ? Windows1252ByteOfUnicode(c.code_point) : -1; }

std::string Utf8CharProblem(std::string_view text, size_t at, const Utf8Char& c) {
  if (!c.valid) {
    std::string bytes;
    for (size_t k = at; k < at + c.length && k < text.size(); ++k) {
      bytes += (bytes.empty() ? "" : " ") + HexByte(static_cast<uint8_t>(text[k]));
    }
    return (c.length == 1 ? "the byte " + bytes + " is" : "the bytes " + bytes + " are") + " not UTF-8";
  }
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c.code_point));
  std::string shown;
  // Control characters below U+00A0 show only as their number.
  if (c.code_point >= kFirstShownCodePoint) shown = "\"" + std::string(text.substr(at, c.length)) + "\" ";
  return "the character " + shown + "(" + number + ") has no place in Windows-1252";
}

std::string Utf8ToWindows1252(std::string_view text, const std::string& where) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  std::string out;
  out.reserve(text.size());
  int line = 1;
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8Char(text, at);
    const int b = Windows1252ByteOfChar(c);
    if (b < 0) throw EFormatError(where + "line " + std::to_string(line) + ": " + Utf8CharProblem(text, at, c));
    // Counted after the check, so an error names the line the character is on, a line end
    // belonging to the line it ends.
    if (b == '\n') ++line;
    out += static_cast<char>(b);
    at += c.length;
  }
  return out;
}

void Utf8ConvertingSink::Write(const void* buffer, size_t n) {
  // Each Windows-1252 byte converts on its own, so a character never spans two writes and the
  // buffer can be cleared every call.
  converted_.clear();
  AppendWindows1252AsUtf8(converted_, std::string_view(static_cast<const char*>(buffer), n));
  target_.Put(converted_);
}

}  // namespace jf
