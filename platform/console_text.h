// Database text on the console in the console's own character set: UTF-8 when the user's system speaks it, code
// page 850 otherwise. The conversions themselves are in base/code_pages.h; these ask the system which one applies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/code_pages.h"

namespace jf {

// The console's character set, from the user's locale (read once).
ConsoleCharset CurrentConsoleCharset();

// The conversions of base/code_pages.h for the current console character set.
std::string DatabaseTextToConsole(const std::string& text, bool substitute_line_feeds = false);
void AppendDatabaseTextToConsole(std::string& out, std::string_view text, bool substitute_line_feeds);
std::string DatabaseTextToUtf8Console(const std::string& text, bool substitute_line_feeds = false);
std::string DumpCharToConsole(uint8_t byte);

}  // namespace jf
