#include "platform/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/errors.h"
#include "platform/posix_files.h"

namespace jf {
namespace {

// The mappings a bus error may come from. The signal handler reads them, so they are fixed slots of atomics.
struct MappedRange {
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
constexpr int kMaxMappings = 64;
MappedRange g_ranges[kMaxMappings];
struct sigaction g_previous_bus_action;
uintptr_t g_page_size = 4096;  // set before the handler is installed; sysconf is not safe inside it

// A read past the end of a mapped file that another program cut short: the rest of the mapping becomes zero pages
// and the file is marked cut, so the read goes on and the change is reported later. A bus error anywhere else
// goes to the handler that was there before.
void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  const uintptr_t page = g_page_size;
  for (MappedRange& range : g_ranges) {
    const uintptr_t start = range.start.load();
    const uintptr_t end = range.end.load();
    if (start == 0 || address < start || address >= end) continue;
    const uintptr_t from = address & ~(page - 1);
    if (::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED) {
      break;
    }
    range.cut.store(true);
    return;
  }
  if (g_previous_bus_action.sa_flags & SA_SIGINFO) {
    if (g_previous_bus_action.sa_sigaction != nullptr) {
      g_previous_bus_action.sa_sigaction(signal, info, context);
      return;
    }
  } else if (g_previous_bus_action.sa_handler != SIG_DFL && g_previous_bus_action.sa_handler != SIG_IGN &&
             g_previous_bus_action.sa_handler != nullptr) {
    g_previous_bus_action.sa_handler(signal);
    return;
  }
  // No handler before: the default action ends the run as an unhandled bus error would.
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);
}

void InstallBusErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) g_page_size = static_cast<uintptr_t>(page);
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous_bus_action);
  });
}

// A live mapping: its bytes (the file's size of them, of mapped_size in all), the open file (to see later
// whether it changed) and its slot.
struct Mapping {
  std::string name;
  int fd = -1;
  void* data = nullptr;
  size_t size = 0;
  size_t mapped_size = 0;
  struct stat when_mapped = {};
  MappedRange* range = nullptr;
  ~Mapping();
};

std::mutex g_mappings_mutex;
Mapping* g_mappings[kMaxMappings] = {};

Mapping::~Mapping() {
  {
    std::lock_guard<std::mutex> lock(g_mappings_mutex);
    for (Mapping*& slot : g_mappings) {
      if (slot == this) slot = nullptr;
    }
  }
  if (range != nullptr) {
    range->start.store(0);
    range->end.store(0);
    range->cut.store(false);
  }
  if (data != nullptr) ::munmap(data, mapped_size);
  if (fd >= 0) ::close(fd);
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file read into memory of the process's own, where it is not mapped.
SharedBytes ReadShared(const std::string& name, FileOpenMode mode) {
  return SharedBytes(std::make_shared<const std::string>(ReadWholeFile(name, mode)));
}

// The file mapped privately, read-only and populated, with writable room after it (from the page after the
// file's last one) as large as the file when with_room; null where it is not mapped (an empty file, no free slot,
// a mapping refused), so that the caller reads it instead.
std::shared_ptr<Mapping> MapPrivately(const std::string& name, FileOpenMode mode, bool with_room) {
  auto mapping = std::make_shared<Mapping>();
  mapping->name = name;
  mapping->fd =
      posix::OpenRegularFile(ResolveExistingCase(name), mode == FileOpenMode::kReadWrite, &mapping->when_mapped);
  if (mapping->fd < 0) throw EFOpenError("Cannot open file " + name);
  mapping->size = static_cast<size_t>(mapping->when_mapped.st_size);
  if (mapping->size == 0) return nullptr;
  InstallBusErrorHandler();
  {
    std::lock_guard<std::mutex> lock(g_mappings_mutex);
    for (int k = 0; k < kMaxMappings; ++k) {
      if (g_mappings[k] == nullptr) {
        g_mappings[k] = mapping.get();
        mapping->range = &g_ranges[k];
        break;
      }
    }
  }
  // More files open at once than there are slots: this one is read instead.
  if (mapping->range == nullptr) return nullptr;
  const size_t room = with_room ? mapping->size : 0;
  if (room == 0) {
    void* data = ::mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, mapping->fd, 0);
    if (data == MAP_FAILED) return nullptr;
    mapping->data = data;
    mapping->mapped_size = mapping->size;
  } else {
    const size_t file_pages = (mapping->size + g_page_size - 1) & ~(g_page_size - 1);
    if (room > SIZE_MAX - file_pages) return nullptr;
    // The whole range is taken first as memory of the run's own, reserved only as it is written; the file then
    // takes its start.
    void* data = ::mmap(nullptr, file_pages + room, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED) return nullptr;
    mapping->data = data;
    mapping->mapped_size = file_pages + room;
    if (::mmap(data, mapping->size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, mapping->fd, 0) == MAP_FAILED) {
      return nullptr;
    }
  }
  mapping->range->end.store(reinterpret_cast<uintptr_t>(mapping->data) + mapping->size);
  mapping->range->start.store(reinterpret_cast<uintptr_t>(mapping->data));
  return mapping;
}

}  // namespace

SharedBytes MapWholeFile(const std::string& name, FileOpenMode mode) {
  std::shared_ptr<Mapping> mapping = MapPrivately(name, mode, false);
  if (mapping == nullptr) return ReadShared(name, mode);
  const std::string_view bytes(static_cast<const char*>(mapping->data), mapping->size);
  return SharedBytes(std::shared_ptr<const void>(std::move(mapping)), bytes);
}

BytesWithRoom MapWholeFileWithRoom(const std::string& name, FileOpenMode mode) {
  std::shared_ptr<Mapping> mapping = MapPrivately(name, mode, true);
  if (mapping == nullptr) {
    const std::string bytes = ReadWholeFile(name, mode);
    return BytesWithRoom(bytes, bytes.size());
  }
  char* const data = static_cast<char*>(mapping->data);
  const size_t size = mapping->size;
  const size_t room = size;
  BytesWithRoom result;
  result.room = std::span<char>(data + (mapping->mapped_size - room), room);
  result.bytes = SharedBytes(std::shared_ptr<const void>(std::move(mapping)), std::string_view(data, size));
  return result;
}

void CheckMappedFiles() {
  std::lock_guard<std::mutex> lock(g_mappings_mutex);
  for (const Mapping* mapping : g_mappings) {
    if (mapping == nullptr || mapping->data == nullptr) continue;
    struct stat now;
    const bool changed = mapping->range->cut.load() || ::fstat(mapping->fd, &now) != 0 ||
                         now.st_size != mapping->when_mapped.st_size ||
                         !SameTime(now.st_mtim, mapping->when_mapped.st_mtim);
    if (changed) throw EInOutError(mapping->name + " was changed by another program while it was read");
  }
}

}  // namespace jf
