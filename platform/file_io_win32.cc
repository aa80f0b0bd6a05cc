#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/errors.h"
#include "platform/background_flush.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"
#include "platform/path_rules.h"
#include "platform/replacement_buffer.h"
#include "platform/posix_fault_injection.h"
#include "platform/win32_files.h"

namespace jf {
namespace {

using win32::AttributesOf;
using win32::ErrorText;
using win32::Wide;

FileOpenMode g_open_mode = FileOpenMode::kReadWrite;

bool IsReadOnly(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The text of the error an injected fault stands for, or of the last Win32 error.
std::string LastErrorText(bool injected) {
  return injected ? std::string(std::strerror(errno)) : ErrorText(::GetLastError());
}

// A read-only file, or one that holds no regular file (a directory, a device name such as CON or NUL).
bool CannotBeReplaced(const std::string& target) {
  const DWORD attributes = AttributesOf(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

}  // namespace

FileOpenMode DefaultFileOpenMode() { return g_open_mode; }
void SetDefaultFileOpenMode(FileOpenMode mode) { g_open_mode = mode; }

bool PathExists(const std::string& name) { return AttributesOf(name) != INVALID_FILE_ATTRIBUTES; }

// Windows finds names in any letter case itself; the name is still given the disk's letter case, so that two
// spellings of one file compare equal and messages show the file as it is named.
std::string ResolveExistingCase(const std::string& name) {
  // The root stays as typed: a drive ("C:", "C:\"), a leading separator, or a UNC share ("\\server\share\").
  size_t start = DriveLength(name);
  if (start == 0 && name.size() >= 2 && IsPathSeparator(name[0]) && IsPathSeparator(name[1])) {
    start = 2;  // past the server, then the share
    for (int part = 0; part < 2; ++part) {
      while (start < name.size() && !IsPathSeparator(name[start])) ++start;
      if (part == 0 && start < name.size()) ++start;
    }
  }
  while (start < name.size() && IsPathSeparator(name[start])) ++start;
  std::string resolved = name.substr(0, start);
  while (start < name.size()) {
    size_t end = start;
    while (end < name.size() && !IsPathSeparator(name[end])) ++end;
    std::string part = name.substr(start, end - start);
    if (part != "." && part != ".." && part.find_first_of("*?") == std::string::npos) {
      WIN32_FIND_DATAW found;
      HANDLE search = ::FindFirstFileExW(Wide(resolved + part).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
      // Nothing below a missing component can exist: the rest stays as typed.
      if (search == INVALID_HANDLE_VALUE) return resolved + name.substr(start);
      ::FindClose(search);
      const std::wstring typed = Wide(part);
      // A short name ("PROGRA~1") is kept as typed; only the letter case is taken from the disk.
      if (::CompareStringOrdinal(found.cFileName, -1, typed.c_str(), static_cast<int>(typed.size()), TRUE) ==
          CSTR_EQUAL) {
        part = win32::Narrow(found.cFileName);
      }
    }
    resolved += part;
    if (end < name.size()) resolved += name[end];
    start = end + 1;
  }
  return resolved;
}

bool IsReadOnlyFile(const std::string& name) {
  const DWORD attributes = AttributesOf(name);
  return IsReadOnly(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ReadWholeFile(const std::string& name, FileOpenMode mode) {
  HANDLE file = win32::OpenRegularFile(name, mode == FileOpenMode::kReadWrite);
  if (file == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file " + name);
  LARGE_INTEGER size{};
  ::GetFileSizeEx(file, &size);
  constexpr size_t kGrowth = 65536;
  std::string bytes(static_cast<size_t>(size.QuadPart) + 1, '\0');
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(bytes.size() + kGrowth);
    DWORD got = 0;
    const size_t want = bytes.size() - done;
    const DWORD n = static_cast<DWORD>(want < (size_t{1} << 30) ? want : (size_t{1} << 30));
    if (!::ReadFile(file, bytes.data() + done, n, &got, nullptr)) {
      const std::string reason = ErrorText(::GetLastError());
      ::CloseHandle(file);
      throw EInOutError("Cannot read file " + name + ": " + reason);
    }
    if (got == 0) break;
    done += got;
  }
  ::CloseHandle(file);
  bytes.resize(done);
  return bytes;
}

std::string ReadFileHead(const std::string& name, size_t n, uint64_t* size) {
  if (size != nullptr) *size = 0;
  HANDLE file = win32::OpenRegularFile(name, false);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  LARGE_INTEGER whole{};
  if (size != nullptr && ::GetFileSizeEx(file, &whole)) *size = static_cast<uint64_t>(whole.QuadPart);
  std::string bytes(n, '\0');
  size_t done = 0;
  while (done < n) {
    DWORD got = 0;
    const size_t want = n - done;
    if (!::ReadFile(file, bytes.data() + done, static_cast<DWORD>(want < (size_t{1} << 30) ? want : (size_t{1} << 30)),
                    &got, nullptr) ||
        got == 0) {
      break;
    }
    done += got;
  }
  ::CloseHandle(file);
  bytes.resize(done);
  return bytes;
}

// Links are not followed on Windows: a write replaces the name itself.
std::string WriteTargetOf(const std::string& name) { return name; }


struct FileReplacement::State {
  std::string name;    // as the caller gave it, for messages
  std::string target;  // the file replaced
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::unique_ptr<win32::ConsoleCloseRemoves> close_guard;
  std::string buffer;
  uint64_t written = 0;     // bytes handed to the temporary file so far
  uint64_t flushed_to = 0;  // where the bytes start that no flush was asked for yet
  bool failed = false;
  // Flushes what was written while the run goes on; it must end before the file is closed.
  BackgroundFlush flush{[this] { return ::FlushFileBuffers(file) ? 0 : static_cast<int>(::GetLastError()); }};

  ~State() { Abandon(); }

  // Closes and removes the temporary file.
  void Abandon() {
    flush.Finish();
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!temp.empty()) ::DeleteFileW(Wide(temp).c_str());
    temp.clear();
    close_guard.reset();
  }

  [[noreturn]] void FailWith(const std::string& reason) {
    failed = true;
    Abandon();
    throw EInOutError("Cannot write file " + name + ": " + reason);
  }

  void WriteOut(const char* data, size_t n) {
    // An injected fault comes after half the bytes, as on a disk that fills up part way.
    const size_t half = n / 2;
    if (!win32::WriteAll(file, data, half)) FailWith(LastErrorText(false));
    if (posix::InjectedFileFault()) FailWith(LastErrorText(true));
    if (!win32::WriteAll(file, data + half, n - half)) FailWith(LastErrorText(false));
    written += n;
    if (written - flushed_to >= kBackgroundFlushStep) {
      flush.Request();
      flushed_to = written;
    }
  }
};

FileReplacement::FileReplacement(const std::string& name) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.name = name;
  s.target = name;
  if (s.target.empty() || EndsInSeparator(s.target) || CannotBeReplaced(s.target)) {
    throw EFCreateError("Cannot create file " + name);
  }
  if (posix::InjectedFileFault()) throw EFCreateError("Cannot create file " + name);
  std::string temp;
  s.file = win32::CreateTemporaryBeside(s.target, &temp);
  if (s.file == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot create file " + name);
  s.temp = temp;
  s.close_guard = std::make_unique<win32::ConsoleCloseRemoves>(s.temp);
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::Write(const void* buffer, size_t n) {
  State& s = *state_;
  if (s.failed || s.file == INVALID_HANDLE_VALUE) {
    throw EInOutError("Cannot write file " + s.name + ": " + std::strerror(EIO));
  }
  PutThroughReplacementBuffer(s.buffer, static_cast<const char*>(buffer), n,
                              [&s](const char* bytes, size_t size) { s.WriteOut(bytes, size); });
}

void FileReplacement::Commit() {
  State& s = *state_;
  if (s.failed || s.file == INVALID_HANDLE_VALUE) {
    throw EInOutError("Cannot write file " + s.name + ": " + std::strerror(EIO));
  }
  FinishReplacementBuffer(
      s.buffer, [&s](const char* bytes, size_t size) { s.WriteOut(bytes, size); },
      [&s](const std::string& reason) { s.FailWith(reason); });
  if (posix::InjectedFileFault()) s.FailWith(LastErrorText(true));
  // A failed early flush counts: the final one may not report it again.
  if (const int error = s.flush.Finish(); error != 0) s.FailWith(ErrorText(static_cast<DWORD>(error)));
  if (!::FlushFileBuffers(s.file)) s.FailWith(LastErrorText(false));
  HANDLE file = s.file;
  s.file = INVALID_HANDLE_VALUE;
  if (!::CloseHandle(file)) s.FailWith(LastErrorText(false));
  if (posix::InjectedFileFault()) s.FailWith(LastErrorText(true));
  // One rename over the target: it is either the old file or the new one, never a mixture.
  if (posix::InjectedFileFault()) s.FailWith(LastErrorText(true));
  if (!::MoveFileExW(Wide(s.temp).c_str(), Wide(s.target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    s.FailWith(LastErrorText(false));
  }
  win32::NoteReplacedFile(s.target);
  s.temp.clear();
  s.close_guard.reset();
}

void WriteFileAtomically(const std::string& name, const std::string& bytes) {
  FileReplacement file(name);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

bool CanCreateFile(const std::string& name) {
  if (name.empty() || EndsInSeparator(name) || CannotBeReplaced(name)) return false;
  const DWORD folder = AttributesOf(win32::FolderOf(name));
  return folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace jf
