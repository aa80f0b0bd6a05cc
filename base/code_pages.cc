/*
 * Converts between Windows-1252 database text, code page 850 and UTF-8 console text. Two static
 * tables, each built once on first use, drive the database-to-console path: a Windows-1252-to-850
 * byte map, and four tables of per-byte shown forms indexed by character set and line-feed choice.
 * ConsoleTextWriter keeps a pointer into one of the four tables. The other conversions go through
 * code points, with DecodeUtf8 feeding typed UTF-8 text into ConsoleToCp850 and
 * ConsoleToWindows1252.
 */
#include "base/code_pages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/byte_words.h"

namespace jf {

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kFirstHigh = 0x80;
// The line-feed substitute: a byte of code page 850 ("¤").
constexpr uint8_t kLineFeedSubstitute = 0xCF;
constexpr char kNoCharacter = '?';
constexpr char kDumpPlaceholder = '.';

// Plain characters for the Windows-1252 characters that code page 850 lacks.
char NearestPlainCharacter(uint16_t code_point) {
  // Called only for bytes from 0x80 up; unlisted code points, such as the euro or 0 for the five
  // characterless bytes, give "?".
  switch (code_point) {
    case 0x201A: return ',';   // single low quote
    case 0x201E:               // double low quote
    case 0x201C:               // double quotes
    case 0x201D: return '"';
    case 0x2018:               // single quotes
    case 0x2019: return '\'';
    case 0x2026: return '.';   // ellipsis
    case 0x2020:               // daggers
    case 0x2021: return '+';
    case 0x02C6: return '^';
    case 0x2030: return '%';
    case 0x0160: return 'S';
    case 0x0161: return 's';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x0152: return 'O';
    case 0x0153: return 'o';
    case 0x017D: return 'Z';
    case 0x017E: return 'z';
    case 0x0178: return 'Y';
    case 0x2022: return '*';   // bullet
    case 0x2013:               // dashes
    case 0x2014: return '-';
    case 0x02DC: return '~';
    case 0x2122: return 'T';   // trade mark
    default: return kNoCharacter;
  }
}

// Windows-1252 byte -> code page 850 byte, built once from the two code tables.
const std::array<uint8_t, 256>& Windows1252To850() {
  // Each high byte starts from its plain fallback, then takes the code page 850 byte of the same
  // code point if one exists; the cp != 0 guard keeps the five characterless bytes at "?". For
  // example, 0xE9 (U+00E9) finds 0x82, while 0x93 (U+201C) finds none and stays '"'.
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      uint16_t cp = Windows1252CodePoint(static_cast<uint8_t>(b));
      if (b < kFirstHigh) {
        t[b] = static_cast<uint8_t>(b);
        continue;
      }
      t[b] = static_cast<uint8_t>(NearestPlainCharacter(cp));
      for (int o = kFirstHigh; o < 256 && cp != 0; ++o) {
        if (CodePage850CodePoint(static_cast<uint8_t>(o)) == cp) {
          t[b] = static_cast<uint8_t>(o);
          break;
        }
      }
    }
    return t;
  }();
  return table;
}

constexpr uint8_t kRightMarker = 0x10;
constexpr uint8_t kLeftMarker = 0x11;
constexpr uint16_t kRightPointer = 0x25BA;  // ►
constexpr uint16_t kLeftPointer = 0x25C4;   // ◄
constexpr uint8_t kCtrlX = 0x18;
constexpr uint16_t kUpArrow = 0x2191;       // ↑
constexpr char kNoWindowsCharacter = '_';

std::optional<uint8_t> Windows1252ByteOf(uint32_t code_point) {
  // ASCII maps to itself and the rest is looked up in the high table, so U+0080..U+009F and
  // anything outside the code page give no byte; callers turn that into "_".
  if (code_point < kFirstHigh) return static_cast<uint8_t>(code_point);
  for (int b = kFirstHigh; b < 256; ++b) {
    if (kWindows1252High[b - kFirstHigh] == code_point && code_point != 0) return static_cast<uint8_t>(b);
  }
  return std::nullopt;
}

// The length of the UTF-8 sequence that starts with lead (0 for a byte that starts none).
int Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

using ShownByte = ConsoleTextWriter::Shown;
using ShownTable = std::array<ShownByte, 256>;

// The UTF-8 bytes of a code point below 0x10000 (no code point of either code page is larger).
ShownByte Utf8Shown(uint16_t cp) {
  // These code points give at most three UTF-8 bytes, so copy fills the entry with a length of 1,
  // 2 or 3.
  std::string bytes;
  AppendUtf8CodePoint(bytes, cp);
  ShownByte shown{};
  shown.length = static_cast<uint8_t>(bytes.copy(shown.bytes, sizeof shown.bytes));
  return shown;
}

// The four tables, made once: for each console character set, without and with the line-feed substitute.
const ShownTable& ShownTableFor(bool substitute_line_feeds, ConsoleCharset charset) {
  // Bit 1 of k selects UTF-8 and bit 0 selects the substitute, matching the index on return. A
  // substituted line feed shows as 0xCF on code page 850 and as U+00A4 in UTF-8. A zero code point
  // marks a characterless byte, except byte 0, which is shown as one zero byte.
  static const std::array<ShownTable, 4> tables = [] {
    std::array<ShownTable, 4> made{};
    for (int k = 0; k < 4; ++k) {
      const bool utf8 = k >= 2;
      const bool substitute = (k & 1) != 0;
      for (int b = 0; b < 256; ++b) {
        ShownByte& shown = made[static_cast<size_t>(k)][static_cast<size_t>(b)];
        if (substitute && b == kLineFeed) {
          shown = utf8 ? Utf8Shown(CodePage850CodePoint(kLineFeedSubstitute))
                       : ShownByte{{static_cast<char>(kLineFeedSubstitute)}, 1};
        } else if (!utf8) {
          shown = ShownByte{{static_cast<char>(Windows1252To850()[static_cast<size_t>(b)])}, 1};
        } else {
          const uint16_t cp = Windows1252CodePoint(static_cast<uint8_t>(b));
          shown = cp != 0 || b == 0 ? Utf8Shown(cp) : ShownByte{{kNoCharacter}, 1};
        }
      }
    }
    return made;
  }();
  return tables[(charset == ConsoleCharset::kUtf8 ? 2 : 0) + (substitute_line_feeds ? 1 : 0)];
}

// The string first grows to the writer's full room, because Write stores four bytes per byte, and
// then shrinks to what was written. For example, a 2-byte text gets 7 bytes of room.
void AppendConsoleText(std::string& out, std::string_view text, bool substitute_line_feeds, ConsoleCharset charset) {
  const size_t used = out.size();
  out.resize(used + ConsoleTextWriter::Room(text.size()));
  char* const start = out.data() + used;
  char* const end = ConsoleTextWriter(substitute_line_feeds, charset).Write(start, text);
  out.resize(used + static_cast<size_t>(end - start));
}

}  // namespace

// The table pointer refers to a function-local static, so it stays valid for the program's life;
// the flag is kept for Write's eight-byte test.
ConsoleTextWriter::ConsoleTextWriter(bool substitute_line_feeds, ConsoleCharset charset)
    : table_(ShownTableFor(substitute_line_feeds, charset).data()), substitute_line_feeds_(substitute_line_feeds) {}

std::string Utf8Of(uint16_t cp) {
  std::string out;
  AppendUtf8CodePoint(out, cp);
  return out;
}

std::string DatabaseTextToConsole(const std::string& text, bool substitute_line_feeds, ConsoleCharset charset) {
  std::string out;
  out.reserve(text.size());
  AppendConsoleText(out, text, substitute_line_feeds, charset);
  return out;
}

// On code page 850 the Windows-1252 bytes pass through untouched, with only line feeds becoming
// 0xCF when asked.
std::string DatabaseTextToUtf8Console(const std::string& text, ConsoleCharset charset, bool substitute_line_feeds) {
  if (charset == ConsoleCharset::kUtf8) return DatabaseTextToConsole(text, substitute_line_feeds, charset);
  if (!substitute_line_feeds) return text;
  std::string out = text;
  for (char& c : out) {
    if (static_cast<uint8_t>(c) == kLineFeed) c = static_cast<char>(kLineFeedSubstitute);
  }
  return out;
}

// Control bytes, line feed included, become "." in both character sets.
std::string DumpCharToConsole(uint8_t byte, ConsoleCharset charset) {
  if (byte < kFirstPrintable) return std::string(1, kDumpPlaceholder);
  if (charset == ConsoleCharset::kCodePage850 || byte < kFirstHigh) return std::string(1, static_cast<char>(byte));
  uint16_t cp = Windows1252CodePoint(byte);
  return cp == 0 ? std::string(1, kDumpPlaceholder) : Utf8Of(cp);
}

void AppendDatabaseTextToConsole(std::string& out, std::string_view text, bool substitute_line_feeds,
                                 ConsoleCharset charset) {
  AppendConsoleText(out, text, substitute_line_feeds, charset);
}

// A sequence is taken when its lead byte gives a length, all its bytes lie inside the text and
// each continuation byte is 10xxxxxx. Otherwise only the lead byte is consumed, read as
// Windows-1252. For example, a lone trailing 0xE9 claims three bytes, fails, and yields U+00E9.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    int n = Utf8Length(lead);
    bool ok = n > 0 && i + n <= text.size();
    uint32_t cp = n == 1 ? lead : (n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07);
    for (int k = 1; ok && k < n; ++k) {
      uint8_t c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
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

// Each byte becomes one character; bytes below 0x80 other than the three markers stay one byte.
std::string Cp850ToConsole(const std::string& text, ConsoleCharset charset) {
  if (charset == ConsoleCharset::kCodePage850) return text;
  std::string out;
  for (char c : text) {
    uint8_t b = static_cast<uint8_t>(c);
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

// A decoded code point that code page 850 lacks contributes nothing, so the result can hold fewer
// characters than were typed.
std::string ConsoleToCp850(const std::string& text, ConsoleCharset charset) {
  if (charset == ConsoleCharset::kCodePage850) return text;
  std::string out;
  for (char32_t cp : DecodeUtf8(text)) {
    int b = CodePage850ByteOf(cp);
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

std::string ConsoleToWindows1252(const std::string& text, ConsoleCharset charset) {
  std::string out;
  // Each byte goes through its code page 850 code point: 0x81 (U+00FC) becomes 0xFC, while
  // box-drawing bytes have no Windows-1252 place and become "_".
  if (charset == ConsoleCharset::kCodePage850) {
    for (char c : text) {
      std::optional<uint8_t> b = Windows1252ByteOf(CodePage850CodePoint(static_cast<uint8_t>(c)));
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
