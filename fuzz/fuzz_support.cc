/*
 * Makes one scratch folder per process with mkdtemp, under TMPDIR or /tmp, and has it and
 * everything in it removed at exit. Fuzzers write each input there as a named file and can remove
 * it by name. If the folder cannot be made or a file cannot be written, the process aborts rather
 * than going on without the file.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace jf::fuzz {
namespace {

std::string g_folder;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

}  // namespace

const std::string& ScratchFolder() {
  if (g_folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the pattern never starts with a bare "/".
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/jf-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer
    // rather than the string's own data.
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    g_folder = name.data();
    // Registered only once, together with the first creation, so the folder is removed once at
    // exit.
    std::atexit(RemoveFolder);
  }
  return g_folder;
}

std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
  std::string path = ScratchFolder() + "/" + name;
  // O_TRUNC makes each write replace the previous input of the same name completely; 0600 keeps
  // the file private to the user.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write that returns 0 would never finish the loop, so it is treated as a failure like -1.
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return path;
}

void RemoveScratchFile(const std::string& name) { std::remove((ScratchFolder() + "/" + name).c_str()); }

}  // namespace jf::fuzz
