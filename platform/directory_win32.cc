/*
 * Implements the directory, path and file-copy functions on Windows through the wide-character
 * API: each UTF-8 name is converted with Wide and each result with Narrow. Results are trimmed of
 * trailing separators, except where a name given as a folder should keep one. CopyFileAtomically
 * copies into a temporary file beside the target, flushes it and renames it into place. The target
 * therefore holds either its old contents or the whole copy.
 */
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "platform/directory.h"
#include "platform/file_io.h"
#include "platform/path_rules.h"
#include "platform/same_file.h"
#include "platform/win32_files.h"

namespace jf {
namespace {

using win32::AttributesOf;
using win32::Narrow;
using win32::Wide;

std::string RemoveTrailingSeparators(std::string name) {
  while (name.size() > 1 && IsPathSeparator(name.back()) && name.size() > DriveLength(name) + 1) name.pop_back();
  return name;
}

// The value of an environment variable as UTF-8; empty when it is not set.
std::string Environment(const wchar_t* variable) {
  // With no buffer, the call returns the size needed including the terminating null; 0 means
  // unset.
  const DWORD n = ::GetEnvironmentVariableW(variable, nullptr, 0);
  if (n == 0) return std::string();
  std::wstring value(n, L'\0');
  const DWORD got = ::GetEnvironmentVariableW(variable, value.data(), n);
  // On success got is the length without the null, so it is below n. A value that grew between the
  // two calls returns a larger size and is treated as empty.
  value.resize(got < n ? got : 0);
  return Narrow(value);
}

// True when the name's last component is "." or "..", so that it names a folder.
bool EndsInDots(const std::string& name) {
  const std::string leaf = name.substr(NamePartStart(name));
  return leaf == "." || leaf == "..";
}

}  // namespace

bool ListDirectory(const std::string& folder, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  // An empty folder name lists the current folder.
  std::string path = folder.empty() ? "." : folder;
  if (!EndsInSeparator(path)) path += kPathSeparator;
  WIN32_FIND_DATAW data;
  // FindExInfoBasic leaves out the short 8.3 names, which are not used here.
  HANDLE find = ::FindFirstFileExW(Wide(path + "*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   0);
  // A search that finds no entry is an empty listing; any other error returns false.
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::string name = Narrow(data.cFileName);
    if (name == "." || name == "..") continue;
    DirectoryEntry entry;
    entry.name = name;
    entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Devices count as neither file nor folder.
    entry.is_file = !entry.is_directory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    entry.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    entries->push_back(std::move(entry));
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return true;
}

PathStatus StatPath(const std::string& name) {
  PathStatus status;
  const DWORD attributes = AttributesOf(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) return status;
  status.exists = true;
  status.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Anything that exists is taken as readable; only the read-only attribute is checked.
  status.readable = true;
  // The read-only attribute on a folder means nothing for the files in it.
  status.writable = status.is_directory || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  return status;
}

std::string CurrentDirectory() {
  const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(n, L'\0');
  // With a null buffer the first call gave the size including the null; on success got is the
  // length without it.
  const DWORD got = ::GetCurrentDirectoryW(n, buffer.data());
  buffer.resize(got < n ? got : 0);
  return RemoveTrailingSeparators(Narrow(buffer));
}

std::string ExpandFullPath(const std::string& name) {
  const std::wstring wide = Wide(name.empty() ? "." : name);
  const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring buffer(n, L'\0');
  const DWORD got = n == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), n, buffer.data(), nullptr);
  buffer.resize(got < n ? got : 0);
  // When the name cannot be expanded, the current folder is used instead.
  std::string result = buffer.empty() ? CurrentDirectory() : Narrow(buffer);
  // A name given as a folder ("dir\", "dir\.", "C:") keeps saying so; the bare current folder does not.
  const bool names_folder = !name.empty() && name != "." && name != ".." &&
                            (EndsInSeparator(name) || EndsInDots(name));
  // "dir\" expands to a path ending in a separator, while "dir" and "." lose any trailing
  // separator.
  if (!names_folder) return RemoveTrailingSeparators(result);
  if (!EndsInSeparator(result)) result += kPathSeparator;
  return result;
}

bool CopyFileAtomically(const std::string& from, const std::string& to, bool overwrite) {
  // A destination that names a folder is refused.
  if (to.empty() || EndsInSeparator(to)) return false;
  const DWORD source = AttributesOf(from);
  if (source == INVALID_FILE_ATTRIBUTES || (source & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const DWORD target = AttributesOf(to);
  if (target != INVALID_FILE_ATTRIBUTES) {
    const bool replaceable = (target & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
    const bool same_file = SameExistingFile(from, to);
    // If the target exists, the copy fails without overwrite or when the target is a folder or
    // read-only. Copying a file onto itself with overwrite succeeds and changes nothing.
    if (!overwrite || !replaceable || same_file) return overwrite && replaceable && same_file;
  }
  std::string temp;
  // The temporary file reserves a name beside the target; CopyFileW then fills it.
  HANDLE file = win32::CreateTemporaryBeside(to, &temp);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  const std::wstring wide_temp = Wide(temp);
  // FALSE lets CopyFileW write over the empty placeholder.
  bool ok = ::CopyFileW(Wide(from).c_str(), wide_temp.c_str(), FALSE) != 0;
  if (ok) {
    // The copy reaches the disk before it takes the destination's name.
    HANDLE copy = ::CreateFileW(wide_temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ok = copy != INVALID_HANDLE_VALUE && ::FlushFileBuffers(copy) != 0;
    if (copy != INVALID_HANDLE_VALUE) ::CloseHandle(copy);
  }
  // Without overwrite, MoveFileExW refuses an existing name, so a file that appeared meanwhile is kept.
  ok = ok && ::MoveFileExW(wide_temp.c_str(), Wide(to).c_str(),
                           MOVEFILE_WRITE_THROUGH | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0)) != 0;
  // After any failure the temporary file is removed and the target is left as it was.
  if (!ok) ::DeleteFileW(wide_temp.c_str());
  return ok;
}

bool DeleteFilePath(const std::string& name) {
  const DWORD attributes = AttributesOf(name);
  // Missing names and folders are refused without calling DeleteFileW.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return ::DeleteFileW(Wide(name).c_str()) != 0;
}

// The user's roaming application-data folder: %APPDATA%, else the profile's AppData\Roaming.
std::string ConfigFolder() {
  std::string folder = Environment(L"APPDATA");
  if (folder.empty()) {
    const std::string profile = Environment(L"USERPROFILE");
    folder = profile.empty() ? CurrentDirectory() : profile + "\\AppData\\Roaming";
  }
  return RemoveTrailingSeparators(folder);
}

bool EnsureFolder(const std::string& folder) {
  if (folder.empty()) return false;
  PathStatus status = StatPath(folder);
  // An existing name succeeds only if it is a folder.
  if (status.exists) return status.is_directory;
  const std::string parent = RemoveTrailingSeparators(win32::FolderOf(RemoveTrailingSeparators(folder)));
  // Parents are created first by recursion, which stops when the parent equals the name itself or
  // is ".".
  if (parent != folder && parent != "." && !EnsureFolder(parent)) return false;
  // ERROR_ALREADY_EXISTS also counts, when the folder appeared meanwhile, provided the name really
  // is a folder.
  if (::CreateDirectoryW(Wide(folder).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) {
    return StatPath(folder).is_directory;
  }
  return false;
}

std::string RunningProgramPath(const char* argv0) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // The returned length equals the buffer size when the path was cut short, so the buffer
    // doubles until the path fits. A result of 0 falls back to argv0.
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) break;
    if (n < buffer.size()) return Narrow(buffer.substr(0, n));
    buffer.resize(buffer.size() * 2);
  }
  return argv0 != nullptr ? std::string(argv0) : std::string();
}

}  // namespace jf
