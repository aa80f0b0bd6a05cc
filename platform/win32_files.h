// Helpers shared by the Windows implementations of the platform services; nothing outside platform/ includes this.
// Names are UTF-8 text in the rest of the system and UTF-16 in the Win32 calls, converted here.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace jf::win32 {

// UTF-8 to UTF-16 and back; malformed UTF-8 bytes are taken as Windows-1252 characters.
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

// The folder part of a name ("." for a bare name; the root "X:\" or "\" kept whole) and the part after it.
std::string FolderOf(const std::string& name);
std::string LeafOf(const std::string& name);

// The system's message for a Win32 error code, without the trailing line end.
std::string ErrorText(DWORD error);

// The attributes of an existing name; INVALID_FILE_ATTRIBUTES when there is none.
DWORD AttributesOf(const std::string& name);

// Opens an existing regular file (not a directory or device); INVALID_HANDLE_VALUE on refusal or failure, and
// for a file marked read-only when for_writing. The file stays open to other readers and writers, and may be
// renamed or deleted while open.
HANDLE OpenRegularFile(const std::string& name, bool for_writing);

// The run itself has replaced name: the bytes it read from the file before are compared from now on with what it
// wrote there, so that its own write is not taken for another program's change.
void NoteReplacedFile(const std::string& name);

// Writes all size bytes to file; false on any failure (GetLastError tells why).
bool WriteAll(HANDLE file, const char* data, size_t size);

// A fresh file beside target, named ".<leaf>.<random>", open for writing; its name in temp.
HANDLE CreateTemporaryBeside(const std::string& target, std::string* temp);

// Removes the file when the user presses Ctrl+C or Ctrl+Break, or closes the console, while the guard lives; a
// few guards may live at once, on any threads.
class ConsoleCloseRemoves {
 public:
  explicit ConsoleCloseRemoves(const std::string& name);
  ~ConsoleCloseRemoves();
  ConsoleCloseRemoves(const ConsoleCloseRemoves&) = delete;
  ConsoleCloseRemoves& operator=(const ConsoleCloseRemoves&) = delete;

 private:
  std::wstring name_;
  size_t slot_ = 0;
};

}  // namespace jf::win32

namespace jf::win32 {

// The console's modes and cursor while a program reads single keys: input without line editing or echo (Ctrl+C
// still ends the run), output that understands the VT sequences of the screen. Everything is given back as it
// was when the object goes, and also when Ctrl+C, Ctrl+Break or closing the console end the run, after
// restore_text (at most 63 bytes) has been written to a console on standard output. No effect without a console.
class RawConsole {
 public:
  explicit RawConsole(const std::string& restore_text = std::string());
  ~RawConsole();
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;
};

// The bytes a terminal would send for a key event of the console: characters in the console's character set,
// the xterm and VT220 sequences for cursor, editing and function keys with their modifiers. Empty for a key
// release, a lone modifier key and keys without a sequence.
std::string BytesOfKeyEvent(const KEY_EVENT_RECORD& key);

}  // namespace jf::win32
