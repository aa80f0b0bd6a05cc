// The character sets the system meets: Windows-1252, in which database text is stored, code page 850, the console
// character set of the handheld's desktop, and UTF-8, the console character set of most current systems. The
// tables give the Unicode code point of each byte from 0x80 up (bytes below 0x80 are ASCII in both); the
// conversions below are pure and take the console character set as a parameter.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/byte_words.h"

namespace jf {

// Code points of the Windows-1252 bytes 0x80..0xFF; 0 where the code page has no character.
inline constexpr std::array<uint16_t, 128> kWindows1252High = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// Code points of the code page 850 bytes 0x80..0xFF (every byte has a character).
inline constexpr std::array<uint16_t, 128> kCodePage850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The code point of a Windows-1252 byte; 0 for the five bytes without a character.
constexpr uint16_t Windows1252CodePoint(uint8_t b) { return b < 0x80 ? b : kWindows1252High[b - 0x80]; }

// The code point of a Windows-1252 byte as Windows' own conversion gives it: the five bytes without a character
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, so every byte has one.
constexpr uint32_t Windows1252ToUnicode(uint8_t b) {
  const uint16_t cp = Windows1252CodePoint(b);
  return cp == 0 && b != 0 ? b : cp;
}

// The Windows-1252 byte of a code point, the reverse of Windows1252ToUnicode; -1 when the code page has no place
// for it.
constexpr int Windows1252ByteOfUnicode(uint32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return static_cast<int>(code_point);
  for (int b = 0x80; b < 0xA0; ++b) {
    if (Windows1252ToUnicode(static_cast<uint8_t>(b)) == code_point) return b;
  }
  return -1;
}

// Appends the UTF-8 form of a code point (up to U+10FFFF).
inline void AppendUtf8CodePoint(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point of a code page 850 byte.
constexpr uint16_t CodePage850CodePoint(uint8_t b) { return b < 0x80 ? b : kCodePage850High[b - 0x80]; }

// The code page 850 byte of a code point; -1 when that code page has no such character.
constexpr int CodePage850ByteOf(uint32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  for (int b = 0x80; b < 256; ++b) {
    if (kCodePage850High[b - 0x80] == code_point) return b;
  }
  return -1;
}

// The console character set: what the console shows a byte as, and what typed text arrives in.
enum class ConsoleCharset { kCodePage850, kUtf8 };

// The code point as UTF-8 (code points up to 0xFFFF).
std::string Utf8Of(uint16_t code_point);

// The code points of UTF-8 text; a malformed byte stands for itself as a Windows-1252 character.
std::u32string DecodeUtf8(const std::string& text);

// Windows-1252 text as the console shows it. Code page 850: each byte becomes its code page 850 byte, or the
// nearest plain character where that code page has none ("?" when there is none either). UTF-8: each byte becomes
// its character ("?" for the five bytes without one). Control bytes pass unchanged, except that with
// substitute_line_feeds a line feed shows as the line-feed substitute: the byte 0xCF of code page 850, which is
// "¤" on a UTF-8 console. One character per byte either way, so columns stay aligned.
std::string DatabaseTextToConsole(const std::string& text, bool substitute_line_feeds, ConsoleCharset charset);
// DatabaseTextToConsole's conversion written straight into memory, for one console character set and one choice
// of line-feed substitute: made once, then used for many texts.
class ConsoleTextWriter {
 public:
  ConsoleTextWriter(bool substitute_line_feeds, ConsoleCharset charset);
  // The room Write needs for a text of n bytes: three bytes for each, and one to spare.
  static constexpr size_t Room(size_t n) { return 3 * n + 1; }
  // Writes what DatabaseTextToConsole makes of text at out, which has Room(text.size()) bytes; returns the end of
  // what it wrote. The bytes of the room past that end are left undefined.
  char* Write(char* out, std::string_view text) const;

  // How a byte shows: up to three bytes, then their count, so that one four-byte store writes it.
  struct Shown {
    char bytes[3];
    uint8_t length;
  };
  static_assert(sizeof(Shown) == sizeof(uint32_t));

 private:
  // Stores the four bytes of the byte's entry at out and steps over the shown ones; the entry is read once, as a
  // number (its last byte, the count, is its top byte on a little-endian machine).
  static char* Put(char* out, const Shown* table, uint8_t byte) {
    uint32_t entry;
    std::memcpy(&entry, &table[byte], sizeof entry);
    std::memcpy(out, &entry, sizeof entry);
    return out + (std::endian::native == std::endian::little ? entry >> 24 : entry & 0xFF);
  }

  const Shown* table_;
  bool substitute_line_feeds_;
};

// DatabaseTextToConsole's result appended to out, without a text of its own on the way.
void AppendDatabaseTextToConsole(std::string& out, std::string_view text, bool substitute_line_feeds,
                                 ConsoleCharset charset);

// Database text a tool prints without the code page 850 conversion (database names, field names, popup values,
// date-book text): converted from Windows-1252 on a UTF-8 console, so the terminal can show every byte; the bytes
// themselves on a code page 850 console. One character per byte either way. With substitute_line_feeds a line feed
// shows as the line-feed substitute in either character set, so the text stays on one line.
std::string DatabaseTextToUtf8Console(const std::string& text, ConsoleCharset charset,
                                      bool substitute_line_feeds = false);

// One byte of a hex dump's character column: "." below 0x20. Code page 850: the byte itself. UTF-8: the
// Windows-1252 character of a byte from 0x80 up ("." where there is none), the byte itself below.
std::string DumpCharToConsole(uint8_t byte, ConsoleCharset charset);

// Text typed at and shown on the console is held in code page 850, one byte per character. On a UTF-8 console
// each byte is shown as its character and each typed character taken as its byte; these are the conversions.

// Code page 850 text as the console shows it: unchanged on a code page 850 console, UTF-8 on a UTF-8 console.
// The control bytes 0x10 and 0x11 (the line editor's scroll markers) show as "►" and "◄" there, and 0x18 (the
// first of the two characters written for Esc) as "↑".
std::string Cp850ToConsole(const std::string& text, ConsoleCharset charset);
// Console text to code page 850: UTF-8 characters without a code page 850 byte are dropped; text from a code
// page 850 console is unchanged.
std::string ConsoleToCp850(const std::string& text, ConsoleCharset charset);
// Console text to the Windows-1252 text of a database; characters Windows-1252 lacks become "_".
std::string ConsoleToWindows1252(const std::string& text, ConsoleCharset charset);

// A text of eight bytes or more in which every byte shows as itself (below 0x80, and no line feed when they are
// substituted) is copied eight bytes at a time, its last bytes as the end of its last word; any other text goes
// byte by byte through the table. The choice is made once per text rather than per word: random text takes a
// branch per word the processor cannot foresee, which costs more than the table saves.
inline char* ConsoleTextWriter::Write(char* out, std::string_view text) const {
  const char* const p = text.data();
  const size_t n = text.size();
  constexpr size_t kWord = sizeof(uint64_t);
  if (n >= kWord) {
    const auto marked = [this](uint64_t word) {
      return (word & kByteHighBits) | (substitute_line_feeds_ ? ByteMarks(word, '\n') : 0);
    };
    uint64_t marks = marked(LoadWord(p + n - kWord));
    for (size_t k = 0; k + kWord <= n; k += kWord) marks |= marked(LoadWord(p + k));
    if (marks == 0) {
      for (size_t k = 0; k + kWord <= n; k += kWord) std::memcpy(out + k, p + k, kWord);
      std::memcpy(out + n - kWord, p + n - kWord, kWord);
      return out + n;
    }
  }
  // Each byte's bytes are stored four at a time; the output never runs more than three bytes per input byte ahead,
  // so the stores stay within the room.
  const Shown* const table = table_;
  for (size_t k = 0; k < n; ++k) out = Put(out, table, static_cast<uint8_t>(p[k]));
  return out;
}

}  // namespace jf
