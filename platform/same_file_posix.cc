/*
 * Two names reach one file when stat, which follows links, reports the same device and inode for
 * both; either failing gives false.
 */
#include <sys/stat.h>

#include "platform/file_io.h"
#include "platform/same_file.h"

namespace jf {

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  if (::stat(ResolveExistingCase(a).c_str(), &first) != 0) return false;
  if (::stat(ResolveExistingCase(b).c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace jf
