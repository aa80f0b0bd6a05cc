/*
 * Prints a refused file's error and the run's closing line; ExitCode reports any refusal.
 */
#include "common/file_run.h"

#include "platform/std_output.h"

namespace jf {

void FileRun::Refuse(const std::string& why) {
  OutLine(" <- Error: " + why);
  OutLine();
  failed_ = true;
}

int FileRun::Done() const {
  OutLine("Done.");
  return ExitCode();
}

}  // namespace jf
