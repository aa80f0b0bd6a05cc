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
  std::atomic<bool> writable{false};  // the zero pages put in after a cut must take writes as the mapping did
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
    // A writable mapping gets one page at a time, so that a page already put in and written to after the cut
    // is never put in again over what was written.
    const bool writable = range.writable.load();
    const uintptr_t to = writable ? std::min(end, from + page) : end;
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    if (::mmap(reinterpret_cast<void*>(from), to - from, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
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

// A live mapping: its bytes, the open file (to see later whether it changed) and its slot.
struct Mapping {
  std::string name;
  int fd = -1;
  void* data = nullptr;
  size_t size = 0;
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
    range->writable.store(false);
  }
  if (data != nullptr) ::munmap(data, size);
  if (fd >= 0) ::close(fd);
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file read into memory of the process's own, where it is not mapped.
SharedBytes ReadShared(const std::string& name, FileOpenMode mode) {
  return SharedBytes(std::make_shared<const std::string>(ReadWholeFile(name, mode)));
}

// The file mapped privately and populated, read-only or writable page by page; null where it is not mapped (an
// empty file, no free slot, a mapping refused), so that the caller reads it instead.
std::shared_ptr<Mapping> MapPrivately(const std::string& name, FileOpenMode mode, bool writable) {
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
  // Mapped read-only first even when it is to be written: populating a writable private mapping would copy
  // every page at once.
  void* data = ::mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, mapping->fd, 0);
  if (data == MAP_FAILED) return nullptr;
  mapping->data = data;
  if (writable && ::mprotect(data, mapping->size, PROT_READ | PROT_WRITE) != 0) return nullptr;
  mapping->range->writable.store(writable);
  mapping->range->end.store(reinterpret_cast<uintptr_t>(data) + mapping->size);
  mapping->range->start.store(reinterpret_cast<uintptr_t>(data));
  return mapping;
}

}  // namespace

SharedBytes MapWholeFile(const std::string& name, FileOpenMode mode) {
  std::shared_ptr<Mapping> mapping = MapPrivately(name, mode, false);
  if (mapping == nullptr) return ReadShared(name, mode);
  const std::string_view bytes(static_cast<const char*>(mapping->data), mapping->size);
  return SharedBytes(std::shared_ptr<const void>(std::move(mapping)), bytes);
}

PrivateBytes MapWholeFilePrivately(const std::string& name, FileOpenMode mode) {
  std::shared_ptr<Mapping> mapping = MapPrivately(name, mode, true);
  if (mapping == nullptr) return PrivateBytes(ReadWholeFile(name, mode));
  const std::span<char> bytes(static_cast<char*>(mapping->data), mapping->size);
  return PrivateBytes(std::shared_ptr<void>(std::move(mapping)), bytes);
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
