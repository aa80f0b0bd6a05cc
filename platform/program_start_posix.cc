/*
 * Prepares the heap for large work, then returns argv as strings, with a null word becoming empty
 * text.
 */
#include "platform/program_start.h"

#include "platform/memory.h"

namespace jf {

std::vector<std::string> StartProgram(int argc, char** argv) {
  PrepareHeapForLargeWork();
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.push_back(argv[i] != nullptr ? argv[i] : "");
  return words;
}

}  // namespace jf
