#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "base/errors.h"
#include "platform/background_flush.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"
#include "platform/memory.h"
#include "platform/posix_fault_injection.h"
#include "platform/posix_files.h"
#include "platform/replacement_buffer.h"

namespace jf {
namespace {

using posix::FolderOf;
using posix::LeafOf;
using posix::MarkedReadOnly;
using posix::InjectedFileFault;
using posix::OpenRegularFile;

FileOpenMode g_open_mode = FileOpenMode::kReadWrite;

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// True when the name exists as typed; a symbolic link counts even when it leads nowhere.
bool ExistsAsTyped(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

// The first entry of folder, in byte order, whose name differs from leaf only in letter case; empty when none.
std::string EntryInOtherCase(const std::string& folder, const std::string& leaf) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::string();
  std::string best;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    if (SameIgnoringCase(candidate, leaf) && (best.empty() || candidate < best)) best = candidate;
  }
  ::closedir(dir);
  return best;
}

// The temporary files of the writes in progress, for the signal handler; a free slot is null. Writes may run on
// two threads at once, each with its own slot. g_slots_mutex guards the taking and freeing of slots and the
// handlers; the handler itself only reads the slots.
constexpr size_t kMostTemporaryFiles = 4;
const char* volatile g_temporary_files[kMostTemporaryFiles] = {};
std::mutex g_slots_mutex;
size_t g_slots_taken = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous_actions[std::size(kEndingSignals)];

// Async-signal-safe: removes the temporary files, puts the previous handler back (the terminal's restore, or
// the default) and raises the signal again, which that handler receives once this one returns.
extern "C" void RemoveTemporaryFileAndRaise(int signal_number) {
  int saved_errno = errno;
  for (const char* const volatile& slot : g_temporary_files) {
    if (const char* temp = slot) ::unlink(temp);
  }
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == signal_number) ::sigaction(signal_number, &g_previous_actions[i], nullptr);
  }
  ::raise(signal_number);
  errno = saved_errno;
}

// Blocks the ending signals on this thread for its lifetime, so that a temporary file's name and the handlers
// change together.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~EndingSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// The temporary file of one atomic write. While it exists, SIGINT, SIGTERM and SIGHUP remove it before they end
// the run, so an interrupted write leaves only the untouched target; it is removed too when the write fails.
// A slot names the file from just before it is made until just after it is renamed or removed: a signal
// delivered to another thread meanwhile removes at worst a name that is not there.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard() = default;
  ~TemporaryFileGuard() { Remove(); }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

  // mkstemp on the pattern, which must outlive the guard; the descriptor, or -1.
  int Create(char* pattern) {
    EndingSignalsBlocked blocked;
    {
      std::lock_guard<std::mutex> lock(g_slots_mutex);
      // The handler knows a few temporary files: more replacements at once are a program error.
      while (slot_ < kMostTemporaryFiles && g_temporary_files[slot_] != nullptr) ++slot_;
      if (slot_ == kMostTemporaryFiles) throw std::logic_error("too many file replacements at once");
      if (g_slots_taken++ == 0) InstallHandlers();
      g_temporary_files[slot_] = pattern;
    }
    int fd = ::mkstemp(pattern);
    if (fd < 0) {
      Release();
      return -1;
    }
    name_ = pattern;
    return fd;
  }

  // Renames the temporary file over target; false (errno set) when that fails.
  bool RenameTo(const std::string& target) {
    EndingSignalsBlocked blocked;
    if (::rename(name_, target.c_str()) != 0) return false;
    name_ = nullptr;
    Release();
    return true;
  }

  void Remove() {
    if (name_ == nullptr) return;
    EndingSignalsBlocked blocked;
    ::unlink(name_);
    name_ = nullptr;
    Release();
  }

 private:
  static void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFileAndRaise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &action, &g_previous_actions[i]);
      // A signal the run ignores (SIGHUP under nohup) stays ignored.
      if (g_previous_actions[i].sa_handler == SIG_IGN) {
        ::sigaction(kEndingSignals[i], &g_previous_actions[i], nullptr);
      }
    }
  }

  // Frees the slot, and gives the signals back to their previous handlers once no slot is taken.
  void Release() {
    std::lock_guard<std::mutex> lock(g_slots_mutex);
    g_temporary_files[slot_] = nullptr;
    if (--g_slots_taken > 0) return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &g_previous_actions[i], nullptr);
    }
  }

  const char* name_ = nullptr;
  size_t slot_ = 0;
};

// Flushes the folder, so that the rename itself survives a power cut. A failure here changes nothing: the file
// is already replaced.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileOpenMode DefaultFileOpenMode() { return g_open_mode; }
void SetDefaultFileOpenMode(FileOpenMode mode) { g_open_mode = mode; }

bool PathExists(const std::string& name) {
  struct stat st;
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

std::string ResolveExistingCase(const std::string& name) {
  if (name.empty() || PathExists(name)) return name;
  std::string resolved;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(start, slash - start);
    if (!part.empty() && part != "." && part != ".." && !ExistsAsTyped(resolved + part)) {
      std::string on_disk = EntryInOtherCase(resolved.empty() ? "." : resolved, part);
      // Nothing below a missing component can exist: the rest stays as typed.
      if (on_disk.empty()) return resolved + name.substr(start);
      part = on_disk;
    }
    resolved += part;
    if (slash == name.size()) return resolved;
    resolved += '/';
    start = slash + 1;
  }
}

bool IsReadOnlyFile(const std::string& name) {
  struct stat st;
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && MarkedReadOnly(name, st);
}

std::string ReadWholeFile(const std::string& name, FileOpenMode mode) {
  struct stat st;
  int fd = OpenRegularFile(ResolveExistingCase(name), mode == FileOpenMode::kReadWrite, &st);
  if (fd < 0) throw EFOpenError("Cannot open file " + name);
  // Read straight into the result, sized from the file's size and grown should the file grow meanwhile.
  constexpr size_t kGrowth = 65536;
  std::string bytes;
  size_t done = 0;
  size_t size = static_cast<size_t>(st.st_size) + 1;  // one byte more shows the end without another read
  bytes.reserve(size);
  AdviseLargePages(bytes.data(), bytes.capacity());
  bytes.resize(size);
  for (;;) {
    if (done == bytes.size()) bytes.resize(bytes.size() + kGrowth);
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved_errno = errno;
      ::close(fd);
      throw EInOutError("Cannot read file " + name + ": " + std::strerror(saved_errno));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

std::string ReadFileHead(const std::string& name, size_t n, uint64_t* size) {
  struct stat st;
  if (size != nullptr) *size = 0;
  int fd = OpenRegularFile(ResolveExistingCase(name), false, &st);
  if (fd < 0) return std::string();
  if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
  std::string bytes(n, '\0');
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::read(fd, bytes.data() + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

std::string WriteTargetOf(const std::string& name) {
  struct stat st;
  if (name.empty() || ::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  char* real = ::realpath(name.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string target(real);
  std::free(real);
  return target;
}

// Flushes the file's data (not its times, which the final flush takes along).
int FlushData(int fd) {
#if defined(__linux__)
  return ::fdatasync(fd) == 0 ? 0 : errno;
#else
  return ::fsync(fd) == 0 ? 0 : errno;
#endif
}

struct FileReplacement::State {
  std::string name;      // as the caller gave it, for messages
  std::string target;    // the file replaced
  std::vector<char> temp;  // the temporary file's name, kept for the guard
  TemporaryFileGuard guard;
  int fd = -1;
  std::string buffer;
  off_t written = 0;     // bytes handed to the temporary file so far
  off_t flushed_to = 0;  // where the bytes start that no flush was asked for yet
  bool failed = false;
  // Flushes on a thread of its own each time kBackgroundFlushStep more bytes were written, so that the flush
  // before the rename waits only for the last of them and the writing thread never waits on the disk (asking the
  // disk to start on each block from the writing thread, with sync_file_range, made the writes slower: that call
  // hands the blocks to the disk on the thread that makes it). It must end before the file is closed.
  BackgroundFlush flush{[this] { return FlushData(fd); }};

  // Closes and removes the temporary file, then raises the write error for the errno value.
  [[noreturn]] void Fail(int error) { FailWith(std::strerror(error ? error : EIO)); }
  [[noreturn]] void FailWith(const std::string& reason) {
    failed = true;
    flush.Finish();
    if (fd >= 0) ::close(fd);
    fd = -1;
    guard.Remove();
    throw EInOutError("Cannot write file " + name + ": " + reason);
  }

  void WriteOut(const char* data, size_t n) {
    // An injected fault comes after half the bytes, as on a disk that fills up part way.
    const size_t half = n / 2;
    if (!posix::WriteAll(fd, data, half) || InjectedFileFault() || !posix::WriteAll(fd, data + half, n - half)) {
      Fail(errno);
    }
    written += static_cast<off_t>(n);
    if (static_cast<uint64_t>(written - flushed_to) >= kBackgroundFlushStep) {
      flush.Request();
      flushed_to = written;
    }
  }
};

FileReplacement::FileReplacement(const std::string& name) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.name = name;
  s.target = WriteTargetOf(ResolveExistingCase(name));
  if (s.target.empty() || s.target.back() == '/') throw EFCreateError("Cannot create file " + name);
  struct stat st;
  mode_t permissions = 0666;
  bool exists = ::stat(s.target.c_str(), &st) == 0;
  if (exists) {
    // Only a regular file that is not marked read-only is replaced: never a directory, a pipe or a device.
    if (!S_ISREG(st.st_mode) || MarkedReadOnly(s.target, st)) throw EFCreateError("Cannot create file " + name);
    permissions = st.st_mode & 07777;
  }
  std::string pattern = FolderOf(s.target) + "/." + LeafOf(s.target) + ".XXXXXX";
  s.temp.assign(pattern.begin(), pattern.end());
  s.temp.push_back('\0');
  s.fd = InjectedFileFault() ? -1 : s.guard.Create(s.temp.data());
  if (s.fd < 0) throw EFCreateError("Cannot create file " + name);
  if (exists) {
    // The replaced file keeps its owner where the rights allow it (an administrator writing a user's file);
    // elsewhere the call fails harmlessly and the writer owns the new file, as the rename makes it anyway.
    [[maybe_unused]] int owner_kept = ::fchown(s.fd, st.st_uid, st.st_gid);
    ::fchmod(s.fd, permissions);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(s.fd, permissions & ~mask);
  }
}

FileReplacement::~FileReplacement() {
  state_->flush.Finish();
  if (state_->fd >= 0) ::close(state_->fd);
  // The guard removes the temporary file unless the rename took it.
}

void FileReplacement::Write(const void* buffer, size_t n) {
  State& s = *state_;
  if (s.failed || s.fd < 0) throw EInOutError("Cannot write file " + s.name + ": " + std::strerror(EIO));
  PutThroughReplacementBuffer(s.buffer, static_cast<const char*>(buffer), n,
                              [&s](const char* bytes, size_t size) { s.WriteOut(bytes, size); });
}

void FileReplacement::Commit() {
  State& s = *state_;
  if (s.failed || s.fd < 0) throw EInOutError("Cannot write file " + s.name + ": " + std::strerror(EIO));
  FinishReplacementBuffer(
      s.buffer, [&s](const char* bytes, size_t size) { s.WriteOut(bytes, size); },
      [&s](const std::string& reason) { s.FailWith(reason); });
  // A failed early flush counts: the final one may no longer report it.
  if (const int error = s.flush.Finish(); error != 0) s.Fail(error);
  if (InjectedFileFault() || ::fsync(s.fd) != 0) s.Fail(errno);
  const int fd = s.fd;
  s.fd = -1;
  if (::close(fd) != 0 || InjectedFileFault()) s.Fail(errno);
  if (InjectedFileFault() || !s.guard.RenameTo(s.target)) s.Fail(errno);
  SyncFolder(FolderOf(s.target));
}

void WriteFileAtomically(const std::string& name, const std::string& bytes) {
  FileReplacement file(name);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

bool CanCreateFile(const std::string& name) {
  if (name.empty() || name.back() == '/') return false;
  std::string target = WriteTargetOf(ResolveExistingCase(name));
  if (target.empty()) return false;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || MarkedReadOnly(target, st))) return false;
  std::string folder = FolderOf(target);
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace jf
