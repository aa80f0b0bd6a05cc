// The outcome of a tool's run over the files a name matches, and the exit code it gives: 0 when every file was
// done, kExitFileFailed when any was refused or failed; the run goes on with the other files either way.
#pragma once

#include <string>

namespace jf {

constexpr int kExitFileFailed = 1;
// No file matches the name given.
constexpr int kExitNoMatch = 2;

class FileRun {
 public:
  // Ends the file's open progress line with " <- Error: " and why, prints an empty line, and counts the file
  // as failed.
  void Refuse(const std::string& why);
  // 0 while every file so far was done, kExitFileFailed once one was refused.
  int ExitCode() const { return failed_ ? kExitFileFailed : 0; }
  // Prints "Done." and returns ExitCode().
  int Done() const;

 private:
  bool failed_ = false;
};

}  // namespace jf
