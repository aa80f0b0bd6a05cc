// Database text on the console. Database text is Windows-1252; the console speaks UTF-8 when the user's locale
// does, and code page 850 otherwise. Every conversion gives one character per byte, so columns stay aligned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jf {

enum class ConsoleCharset { kCodePage850, kUtf8 };

// The console's character set, from the user's locale (read once).
ConsoleCharset CurrentConsoleCharset();

// Windows-1252 text as the console shows it. Code page 850: each byte becomes its code page 850 byte, or the
// nearest plain character where that code page has none ("?" when there is none either). UTF-8: each byte becomes
// its character ("?" for the five bytes without one). Control bytes pass unchanged, except that with
// substitute_line_feeds a line feed shows as the line-feed substitute: the byte 0xCF of code page 850, which is
// "¤" on a UTF-8 console.
std::string DatabaseTextToConsole(const std::string& text, bool substitute_line_feeds = false);
std::string DatabaseTextToConsole(const std::string& text, bool substitute_line_feeds, ConsoleCharset charset);
// DatabaseTextToConsole's result appended to out, without a text of its own on the way.
void AppendDatabaseTextToConsole(std::string& out, std::string_view text, bool substitute_line_feeds);

// Database text the design prints as it stands (database names, field names, popup values, date-book text):
// converted from Windows-1252 on a UTF-8 console, so the terminal can show every byte; the bytes themselves on a
// code page 850 console. One character per byte either way. With substitute_line_feeds a line feed shows as the
// line-feed substitute in either character set, so the text stays on one line.
std::string DatabaseTextToUtf8Console(const std::string& text, bool substitute_line_feeds = false);
std::string DatabaseTextToUtf8Console(const std::string& text, ConsoleCharset charset,
                                      bool substitute_line_feeds = false);

// One byte of a hex dump's character column: "." below 0x20. Code page 850: the byte itself. UTF-8: the
// Windows-1252 character of a byte from 0x80 up ("." where there is none), the byte itself below.
std::string DumpCharToConsole(uint8_t byte);
std::string DumpCharToConsole(uint8_t byte, ConsoleCharset charset);

// The code point as UTF-8 (code points up to 0xFFFF).
std::string Utf8Of(uint16_t code_point);

}  // namespace jf
