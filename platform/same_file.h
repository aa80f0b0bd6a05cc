// Whether two names lead to one file on disk.
#pragma once

#include <string>

namespace jf {

// True when a and b name the same existing file: the same file on the same device once links are followed and
// each name's letter case is taken from the disk (so a relative path, a link or another letter case all count).
// False when either does not exist.
bool SameExistingFile(const std::string& a, const std::string& b);

}  // namespace jf
