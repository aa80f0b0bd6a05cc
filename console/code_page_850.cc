/*
 * Converts console text between code page 850, UTF-8 and Windows-1252, using the code page tables
 * from base/code_pages.h. Cp850ToConsole turns each byte into the UTF-8 of its character, with
 * three control bytes drawn as arrows. ConsoleToCp850 and ConsoleToWindows1252 decode UTF-8 with
 * DecodeUtf8 and map each code point back to a byte. Code points without a byte are dropped for
 * code page 850 and become "_" for Windows-1252. On a code page 850 console the first two return
 * their input unchanged, while ConsoleToWindows1252 still maps each byte through its code point.
 */
#include "console/code_page_850.h"

#include "base/code_pages.h"

namespace jf {
namespace {

constexpr uint8_t kFirstHigh = 0x80;
constexpr uint8_t kRightMarker = 0x10;
constexpr uint8_t kLeftMarker = 0x11;
constexpr uint8_t kCtrlX = 0x18;
constexpr uint16_t kRightPointer = 0x25BA;  // ►
constexpr uint16_t kLeftPointer = 0x25C4;   // ◄
constexpr uint16_t kUpArrow = 0x2191;       // ↑
constexpr char kNoWindowsCharacter = '_';

// Code points below 0x80 are their own byte. Others are found by a linear search over the 128 high
// entries of kWindows1252High; nullopt means the character has no Windows-1252 byte.
std::optional<uint8_t> Windows1252ByteOf(uint32_t code_point) {
  if (code_point < kFirstHigh) return static_cast<uint8_t>(code_point);
  for (int b = kFirstHigh; b < 256; ++b) {
    if (kWindows1252High[b - kFirstHigh] == code_point && code_point != 0) return static_cast<uint8_t>(b);
  }
  return std::nullopt;
}

// The length of the UTF-8 sequence that starts with lead (0 for a byte that starts none).
int Utf8Length(uint8_t lead) {
  // The lead's top bits give the length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4. For
  // example, 0xC5 & 0xE0 == 0xC0, so it gives 2. Continuation bytes (10xxxxxx) and bytes from 0xF8
  // up give 0.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    int n = Utf8Length(lead);
    // A sequence that runs past the end of the text counts as malformed.
    bool ok = n > 0 && i + n <= text.size();
    // Keeps the payload bits of the lead byte, which the loop below extends by six bits per
    // continuation byte. For example, "\xC5\x82" gives 0x05, then (0x05 << 6) | 0x02 = 0x142.
    uint32_t cp = n == 1 ? lead : (n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07);
    for (int k = 1; ok && k < n; ++k) {
      uint8_t c = static_cast<uint8_t>(text[i + k]);
      // Any byte that is not 10xxxxxx spoils the sequence; the ok test in the loop condition then
      // stops the loop.
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Only the lead byte is consumed, as its Windows-1252 character, so the following bytes are
    // decoded afresh. "\xC3(" gives that character for 0xC3, then "(".
    if (!ok) {
      out.push_back(Windows1252CodePoint(lead));
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string Cp850ToConsole(const std::string& text, ConsoleCharset charset) {
  // Code page 850 is already the console's own encoding.
  if (charset == ConsoleCharset::kCodePage850) return text;
  std::string out;
  for (char c : text) {
    uint8_t b = static_cast<uint8_t>(c);
    // These control bytes are the line editor's scroll markers and the first byte written for Esc;
    // they are drawn as pointers and an arrow instead of their code page 850 characters.
    if (b == kRightMarker) {
      out += Utf8Of(kRightPointer);
    } else if (b == kLeftMarker) {
      out += Utf8Of(kLeftPointer);
    } else if (b == kCtrlX) {
      out += Utf8Of(kUpArrow);
    } else {
      out += Utf8Of(CodePage850CodePoint(b));
    }
  }
  return out;
}

std::string ConsoleToCp850(const std::string& text, ConsoleCharset charset) {
  if (charset == ConsoleCharset::kCodePage850) return text;
  std::string out;
  for (char32_t cp : DecodeUtf8(text)) {
    // A negative result means no code page 850 byte, and the character is dropped.
    int b = CodePage850ByteOf(cp);
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

std::string ConsoleToWindows1252(const std::string& text, ConsoleCharset charset) {
  std::string out;
  // Each code page 850 byte goes through its Unicode code point to a Windows-1252 byte.
  if (charset == ConsoleCharset::kCodePage850) {
    for (char c : text) {
      std::optional<uint8_t> b = Windows1252ByteOf(CodePage850CodePoint(static_cast<uint8_t>(c)));
      // A missing character becomes "_", so the output keeps one byte per input character.
      out += b ? static_cast<char>(*b) : kNoWindowsCharacter;
    }
    return out;
  }
  for (char32_t cp : DecodeUtf8(text)) {
    std::optional<uint8_t> b = Windows1252ByteOf(cp);
    out += b ? static_cast<char>(*b) : kNoWindowsCharacter;
  }
  return out;
}

}  // namespace jf
