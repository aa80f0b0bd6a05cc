#include <windows.h>

#include "platform/file_io.h"
#include "platform/same_file.h"
#include "platform/win32_files.h"

namespace jf {
namespace {

// The volume serial number and file index of an existing file or folder; false when it cannot be opened.
bool FileIdentity(const std::string& name, BY_HANDLE_FILE_INFORMATION* info) {
  if (name.empty()) return false;
  HANDLE file = ::CreateFileW(win32::Wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = ::GetFileInformationByHandle(file, info) != 0;
  ::CloseHandle(file);
  return ok;
}

}  // namespace

bool SameExistingFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  if (!FileIdentity(a, &first) || !FileIdentity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace jf
