// How file names are written on this system: the folder separators and whether a name may start with a drive.
// POSIX: "/" only, and ":" and "\" are ordinary characters. Windows: "\" and "/" both separate folders, a name may
// start with a drive ("C:"), and a name ending in "\", "/" or ":" names a folder.
#pragma once

#include <string>

namespace jf {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
constexpr bool kDriveLetters = true;
#else
constexpr char kPathSeparator = '/';
constexpr bool kDriveLetters = false;
#endif

// True when c separates folders in a name.
constexpr bool IsPathSeparator(char c) { return c == '/' || (kPathSeparator == '\\' && c == '\\'); }

// The length of the drive that starts name ("C:"); 0 when it has none or the system has no drives.
inline size_t DriveLength(const std::string& name) {
  if (!kDriveLetters || name.size() < 2 || name[1] != ':') return 0;
  const char c = name[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? 2 : 0;
}

// Where the name part of name starts: after the last separator, or after the drive when there is none.
inline size_t NamePartStart(const std::string& name) {
  for (size_t i = name.size(); i > 0; --i) {
    if (IsPathSeparator(name[i - 1])) return i;
  }
  return DriveLength(name);
}

// True when name ends in a separator (or is a bare drive, "C:"), and so names a folder.
inline bool EndsInSeparator(const std::string& name) {
  return !name.empty() && (IsPathSeparator(name.back()) || (DriveLength(name) == name.size()));
}

}  // namespace jf
