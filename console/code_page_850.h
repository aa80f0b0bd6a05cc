// Text typed at and shown on the console is held in code page 850, one byte per character. On a UTF-8 console
// each byte is shown as its character and each typed character taken as its byte; these are the conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/console_text.h"

namespace jf {

// Code page 850 text as the console shows it: unchanged on a code page 850 console, UTF-8 on a UTF-8 console.
// The control bytes 0x10 and 0x11 (the line editor's scroll markers) show as "►" and "◄" there, and 0x18 (the
// first of the two characters written for Esc) as "↑".
std::string Cp850ToConsole(const std::string& text, ConsoleCharset charset);
// Console text to code page 850: UTF-8 characters without a code page 850 byte are dropped; text from a code
// page 850 console is unchanged.
std::string ConsoleToCp850(const std::string& text, ConsoleCharset charset);
// Console text to the Windows-1252 text of a database; characters Windows-1252 lacks become "_".
std::string ConsoleToWindows1252(const std::string& text, ConsoleCharset charset);

// The code points of UTF-8 text; a malformed byte stands for itself as a Windows-1252 character.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace jf
