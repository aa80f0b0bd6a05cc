// Helpers shared by the fuzz targets: the input as text, and a scratch file for readers that take a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jf::fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder of the process's own under the temporary folder, made on first use; the fuzz targets' readers that
// take a file name read their input from there.
const std::string& ScratchFolder();

// Writes bytes to the file name in the scratch folder and returns its full path.
std::string WriteScratchFile(const std::string& name, const std::string& bytes);

// Removes the file name from the scratch folder, if there.
void RemoveScratchFile(const std::string& name);

}  // namespace jf::fuzz
