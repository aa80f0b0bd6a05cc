// Windows refuses to replace or shorten a file while any process has it mapped, so a run that maps its input
// would keep the user's other programs (and itself, for dornik in place or tovaly's master) from writing it.
// Files are read whole instead. Each file read keeps the size and time of its last write, so that a change by
// another program while the run still uses its bytes (or reads the file again) is reported as on Linux.
#include "platform/mapped_file.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "base/errors.h"
#include "platform/same_file.h"
#include "platform/win32_files.h"

namespace jf {
namespace {

struct FileStamp {
  bool found = false;
  uint64_t size = 0;
  uint64_t written = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(win32::Wide(name).c_str(), GetFileExInfoStandard, &data)) return FileStamp{};
  return FileStamp{true, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                   (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime};
}

// A file read whose bytes are still in use.
struct ReadFile {
  std::string name;
  std::weak_ptr<const void> keeper;
  FileStamp stamp;
};

std::mutex g_mutex;
std::vector<ReadFile> g_files;

[[noreturn]] void ReportChanged(const std::string& name) {
  throw EInOutError(name + " was changed by another program while it was read");
}

// Reads the file whole; the run ends when it changes while it is read.
std::string ReadCheckedFile(const std::string& name, FileOpenMode mode, FileStamp* stamp) {
  *stamp = StampOf(name);
  std::string bytes = ReadWholeFile(name, mode);
  if (StampOf(name) != *stamp || bytes.size() != stamp->size) ReportChanged(name);
  return bytes;
}

void Remember(const std::string& name, const std::shared_ptr<const void>& keeper, const FileStamp& stamp) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::erase_if(g_files, [](const ReadFile& file) { return file.keeper.expired(); });
  g_files.push_back(ReadFile{name, keeper, stamp});
}

}  // namespace

void win32::NoteReplacedFile(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (ReadFile& file : g_files) {
    if (!file.keeper.expired() && SameExistingFile(file.name, name)) file.stamp = StampOf(file.name);
  }
}

SharedBytes MapWholeFile(const std::string& name, FileOpenMode mode) {
  FileStamp stamp;
  auto text = std::make_shared<const std::string>(ReadCheckedFile(name, mode, &stamp));
  Remember(name, text, stamp);
  return SharedBytes(text);
}

BytesWithRoom MapWholeFileWithRoom(const std::string& name, FileOpenMode mode) {
  FileStamp stamp;
  BytesWithRoom bytes;
  {
    const std::string text = ReadCheckedFile(name, mode, &stamp);
    bytes = BytesWithRoom(text, text.size());
  }
  Remember(name, bytes.bytes.keeper, stamp);
  return bytes;
}

void CheckMappedFiles() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::erase_if(g_files, [](const ReadFile& file) { return file.keeper.expired(); });
  for (const ReadFile& file : g_files) {
    if (StampOf(file.name) != file.stamp) ReportChanged(file.name);
  }
}

}  // namespace jf
