// Operations on file names as text: splitting into folder, name and extension, and rebuilding. They never touch
// the disk and never fail. The separators are the system's (platform/path_rules.h): "/" on POSIX, where ":" and
// "\" are ordinary characters; "\" and "/" on Windows, where a name may also start with a drive ("C:").
//
// A name is split into the folder part (up to and including the last separator, or the drive), the extension
// (from the last "." after the folder part to the end) and the name part between them. Below, "/" stands for
// any separator.
#pragma once

#include <string>

namespace jf {

// The folder part: everything up to and including the last "/"; empty when there is none.
std::string FilePathPart(const std::string& name);
// Everything after the last "/"; the whole name when it has none.
std::string FileNamePart(const std::string& name);
// name with "." + ext added when it has no extension (a name ending in "." counts as having one).
std::string DefaultExtension(const std::string& name, const std::string& ext);
// name with its extension, if any, replaced by "." + ext.
std::string ForceExtension(const std::string& name, const std::string& ext);
// name followed by the system's separator when it is not empty and does not end with one (or is a bare drive).
std::string AddBackslash(const std::string& name);
void AddBackslashInPlace(std::string* name);
// name without its final "/", except for a root ("/", "C:\") itself, which stays.
std::string RemoveBackslash(const std::string& name);
// True when name contains "*" or "?".
bool HasWildcards(const std::string& name);
// Console text to file-name text: names are bytes on this system, so the text comes back unchanged.
std::string OemToAnsiText(const std::string& text);

}  // namespace jf
