/*
 * Converts names between UTF-8 and UTF-16, splits them into folder and leaf, and wraps the Win32
 * file calls the platform code uses: opening disk files only, writing in chunks, creating a
 * uniquely named temporary file beside a target, and removing guarded files when the console is
 * interrupted. Guards share a fixed table of atomic slots with a console control handler that runs
 * on a thread of its own. Each slot points into its guard's own name string, so the destructor
 * must clear the slot before that string goes, and the handler must empty a slot before deleting
 * its file.
 */
#include "platform/win32_files.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/code_pages.h"
#include "platform/path_rules.h"

namespace jf::win32 {

std::wstring Wide(const std::string& text) {
  std::wstring out;
  for (char32_t cp : DecodeUtf8(text)) {
    // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
  }
  return out;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  // The first call only measures the UTF-8 length; a zero or negative result gives an empty string
  // without a second call.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

std::string FolderOf(const std::string& name) {
  const size_t start = NamePartStart(name);
  // A name with no folder part, such as "a.pdb", is in the current folder.
  if (start == 0) return ".";
  const size_t drive = DriveLength(name);
  // The root keeps its separator ("\", "C:\"); a bare drive ("C:x") means that drive's current folder.
  if (start == drive || start == drive + 1) return name.substr(0, start);
  // Otherwise the separator before the leaf is dropped: for "C:\data\a.pdb", with the leaf
  // starting at 8, the folder is "C:\data".
  return name.substr(0, start - 1);
}

std::string LeafOf(const std::string& name) { return name.substr(NamePartStart(name)); }

std::string ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the buffer, which is why it is
  // released with LocalFree; a zero count for an unknown code leaves the text empty.
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  // Trailing line ends, periods and spaces are trimmed, so "Access is denied.\r\n" becomes "Access
  // is denied"; an empty text falls back to the number, as in "error 1234".
  while (!text.empty() && std::wstring_view(L"\n\r. ").find(text.back()) != std::wstring_view::npos) {
    text.pop_back();
  }
  return text.empty() ? "error " + std::to_string(error) : Narrow(text);
}

DWORD AttributesOf(const std::string& name) {
  // An empty name counts as absent without asking the system.
  if (name.empty()) return INVALID_FILE_ATTRIBUTES;
  return ::GetFileAttributesW(Wide(name).c_str());
}

HANDLE OpenRegularFile(const std::string& name, bool for_writing) {
  const DWORD attributes = AttributesOf(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return INVALID_HANDLE_VALUE;
  }
  // A read-only file is refused for writing before any open is tried.
  if (for_writing && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return INVALID_HANDLE_VALUE;
  // All three share modes are granted, so other programs can go on reading, writing, renaming or
  // deleting the file while this handle is open.
  HANDLE file = ::CreateFileW(Wide(name).c_str(), GENERIC_READ | (for_writing ? GENERIC_WRITE : 0),
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  // Devices (CON, NUL, COM1) and pipes are no files.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
  // WriteFile takes a DWORD length, so each call gets at most 1 GiB and a 3 GiB buffer needs at
  // least three calls; the loop advances by what each call reports, and a call that writes nothing
  // counts as failure so the loop cannot spin.
  constexpr size_t kChunk = size_t{1} << 30;
  while (size > 0) {
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(size < kChunk ? size : kChunk);
    if (!::WriteFile(file, data, n, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

HANDLE CreateTemporaryBeside(const std::string& target, std::string* temp) {
  // The counter is shared by all calls in the process, so two calls in the same clock tick still
  // seed differently.
  static std::atomic<uint32_t> counter{0};
  const std::string folder = FolderOf(target);
  // With no folder part the prefix is bare and the file lands in the current folder;
  // "C:\data\a.pdb" gives the prefix "C:\data\.a.pdb.".
  const std::string in_folder =
      folder == "." ? std::string() : EndsInSeparator(folder) ? folder : folder + kPathSeparator;
  const std::string prefix = in_folder + "." + LeafOf(target) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const uint64_t seed = (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64() ^
                          (static_cast<uint64_t>(counter++) * 0x9E3779B97F4A7C15ull);
    char suffix[7];
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t v = seed;
    // Six letters or digits are drawn from the seed in base 36, each step also adding in high bits
    // of the seed; the seventh slot is then overwritten with the terminator.
    for (char& c : suffix) {
      c = kLetters[v % 36];
      v = v / 36 + (seed >> 17);
    }
    suffix[6] = '\0';
    *temp = prefix + suffix;
    // CREATE_NEW fails instead of opening a file that is already there, so a returned handle is
    // always to a file this call created; without FILE_SHARE_WRITE, no one else can write to it
    // while it is open.
    HANDLE file = ::CreateFileW(Wide(*temp).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a clash with an existing name leads to another of the 100 attempts; any other failure
    // is returned at once, with GetLastError still telling why.
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

namespace {

// The files to remove on Ctrl+C or console close, for the handler (which runs on a thread of its own); a free
// slot is null. Files may be written on two threads at once, each guard with its own slot.
constexpr size_t kMostGuardedFiles = 4;
// Slots hold pointers into the guards' own strings rather than copies; the handler touches nothing
// but these atomics.
std::atomic<const wchar_t*> g_remove_on_close[kMostGuardedFiles] = {};

// Each slot is swapped to null before its file is deleted, so a guard's destructor racing with the
// handler finds its slot already cleared, and a file is deleted at most once.
BOOL WINAPI RemoveOnConsoleEvent(DWORD /*event*/) {
  for (std::atomic<const wchar_t*>& slot : g_remove_on_close) {
    if (const wchar_t* name = slot.exchange(nullptr)) ::DeleteFileW(name);
  }
  return FALSE;  // the next handler (in the end the system's) ends the run
}

}  // namespace

// The first free slot is claimed with a compare-exchange, so guards on different threads never
// share a slot; with all four slots taken, the constructor throws before any handler is
// registered.
ConsoleCloseRemoves::ConsoleCloseRemoves(const std::string& name) : name_(Wide(name)) {
  for (slot_ = 0; slot_ < kMostGuardedFiles; ++slot_) {
    const wchar_t* expected = nullptr;
    if (g_remove_on_close[slot_].compare_exchange_strong(expected, name_.c_str())) break;
  }
  if (slot_ == kMostGuardedFiles) throw std::logic_error("too many file replacements at once");
  ::SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE);
}

ConsoleCloseRemoves::~ConsoleCloseRemoves() {
  ::SetConsoleCtrlHandler(RemoveOnConsoleEvent, FALSE);
  // The slot is cleared only if it still holds this guard's name, since the handler may already
  // have emptied it.
  const wchar_t* expected = name_.c_str();
  g_remove_on_close[slot_].compare_exchange_strong(expected, nullptr);
}

}  // namespace jf::win32
