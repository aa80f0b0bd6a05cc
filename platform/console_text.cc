/*
 * Binds the base/code_pages.h conversions to the console's character set. CurrentConsoleCharset
 * picks that set once: UTF-8 when ConsoleIsUtf8 says so, code page 850 otherwise.
 */
#include "platform/console_text.h"

#include "platform/locale.h"

namespace jf {

ConsoleCharset CurrentConsoleCharset() {
  // A function-local static, so the locale is asked on the first call only and every later call
  // gets the same answer.
  static const ConsoleCharset charset = ConsoleIsUtf8() ? ConsoleCharset::kUtf8 : ConsoleCharset::kCodePage850;
  return charset;
}

std::string DatabaseTextToConsole(const std::string& text, bool substitute_line_feeds) {
  return DatabaseTextToConsole(text, substitute_line_feeds, CurrentConsoleCharset());
}

void AppendDatabaseTextToConsole(std::string& out, std::string_view text, bool substitute_line_feeds) {
  AppendDatabaseTextToConsole(out, text, substitute_line_feeds, CurrentConsoleCharset());
}

std::string DatabaseTextToUtf8Console(const std::string& text, bool substitute_line_feeds) {
  // This overload takes the charset before the flag, unlike the other three.
  return DatabaseTextToUtf8Console(text, CurrentConsoleCharset(), substitute_line_feeds);
}

std::string DumpCharToConsole(uint8_t byte) { return DumpCharToConsole(byte, CurrentConsoleCharset()); }

}  // namespace jf
