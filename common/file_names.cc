/*
 * Splits a file name into folder, name and extension, using the system's rules for where the name
 * part starts, and rebuilds names from those parts. Each function works on the text alone.
 */
#include "common/file_names.h"

#include "platform/path_rules.h"

namespace jf {
namespace {

// The three parts of a name: folder (with its final separator), name, extension (with its ".").
struct NameParts {
  std::string folder;
  std::string name;
  std::string extension;
};

// The last "." starts the extension only when it lies at or after name_start: in "dir.v2/data" the
// last dot is in the folder, so the name is "data" and the extension is empty.
NameParts SplitName(const std::string& full) {
  NameParts parts;
  size_t name_start = NamePartStart(full);
  parts.folder = full.substr(0, name_start);
  size_t dot = full.rfind('.');
  if (dot == std::string::npos || dot < name_start) dot = full.size();
  parts.name = full.substr(name_start, dot - name_start);
  parts.extension = full.substr(dot);
  return parts;
}

}  // namespace

std::string FilePathPart(const std::string& name) { return SplitName(name).folder; }

std::string FileNamePart(const std::string& name) { return name.substr(NamePartStart(name)); }

// "data." already has the extension ".", so it comes back unchanged.
std::string DefaultExtension(const std::string& name, const std::string& ext) {
  NameParts parts = SplitName(name);
  if (parts.extension.empty()) parts.extension = "." + ext;
  return parts.folder + parts.name + parts.extension;
}

std::string ForceExtension(const std::string& name, const std::string& ext) {
  NameParts parts = SplitName(name);
  return parts.folder + parts.name + "." + ext;
}

std::string AddBackslash(const std::string& name) {
  std::string result = name;
  AddBackslashInPlace(&result);
  return result;
}

void AddBackslashInPlace(std::string* name) {
  if (!name->empty() && !EndsInSeparator(*name)) name->push_back(kPathSeparator);
}

// A name must be longer than its drive plus one separator to lose its last character, so "/" comes
// back as is while "/tmp/" becomes "/tmp".
std::string RemoveBackslash(const std::string& name) {
  // The root ("/", "C:\") keeps its separator.
  if (name.size() > DriveLength(name) + 1 && IsPathSeparator(name.back())) return name.substr(0, name.size() - 1);
  return name;
}

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string OemToAnsiText(const std::string& text) { return text; }

}  // namespace jf
