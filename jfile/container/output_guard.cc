/*
 * Tests the file already at an output name before a tool writes there, and compares names after
 * ResolveExistingCase and UpperText so that letter case never tells two names apart.
 */
#include "jfile/container/output_guard.h"

#include "common/strings.h"
#include "jfile/container/pdb_file.h"
#include "platform/file_io.h"

namespace jf {

std::string OutputRefusal(const std::string& name, OutputKind kind) {
  std::string actual = ResolveExistingCase(name);
  // With no file at the resolved name there is nothing to protect, so the output may be written.
  if (!PathExists(actual)) return std::string();
  bool is_database = IsPalmDatabaseFile(actual);
  if (kind == OutputKind::kText && is_database) return actual + " is a Palm database, not overwritten";
  if (kind == OutputKind::kDatabase && !is_database) return actual + " is not a Palm database, not overwritten";
  return std::string();
}

bool SameFileName(const std::string& a, const std::string& b) {
  return UpperText(ResolveExistingCase(a)) == UpperText(ResolveExistingCase(b));
}

}  // namespace jf
