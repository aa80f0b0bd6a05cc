/*
 * Counts file operations on every call and, when JF_TEST_FAIL_FILE_OP holds "N" or "N:ERR", makes
 * the N-th fail by setting errno and returning true. ERR may be ENOSPC, EIO, EACCES or a positive
 * number; anything else, or no ERR, gives EIO.
 */
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix_fault_injection.h"

namespace jf::posix {
namespace {

std::atomic<long> g_steps{0};  // files may be written on two threads at once

int ErrorNumber(const char* text) {
  if (std::strcmp(text, "ENOSPC") == 0) return ENOSPC;
  if (std::strcmp(text, "EIO") == 0) return EIO;
  if (std::strcmp(text, "EACCES") == 0) return EACCES;
  int number = std::atoi(text);
  return number > 0 ? number : EIO;
}

}  // namespace

bool InjectedFileFault() {
  // The count advances even when the variable is unset.
  const long step = ++g_steps;
  const char* setting = std::getenv("JF_TEST_FAIL_FILE_OP");
  if (setting == nullptr) return false;
  char* rest = nullptr;
  long wanted = std::strtol(setting, &rest, 10);
  if (wanted != step) return false;
  errno = ErrorNumber(*rest == ':' ? rest + 1 : "EIO");
  return true;
}

}  // namespace jf::posix
