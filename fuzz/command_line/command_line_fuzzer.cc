// The command line and the option readers: the input's NUL-separated words are the program's arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "common/command_line.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = jf::fuzz::Text(data, size);
  std::vector<std::string> words = {"tool"};
  // Using <= gives an empty input one empty word, and a trailing NUL adds a trailing empty word;
  // start then passes the size and ends the loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  // The pointers point into words, which is not changed afterwards, so they stay valid.
  for (const std::string& word : words) argv.push_back(word.c_str());
  // A null pointer ends argv, as it ends main's.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  if (jf::WordWithDoubleQuote(argc, argv.data())) return 0;
  jf::StartCommandLine(argc, argv.data());
  for (const char* name : {"V", "X", "RAW", "AUTO", "I", "+", "-"}) {
    jf::SwitchFlag(name);
    jf::SwitchValue(name);
    try {
      jf::SwitchNumber(name, 5);
    } catch (const jf::EError&) {
    }
  }
  jf::SwitchLetter('V');
  // Going up to ArgCount() + 1 also asks for a position past the last argument.
  for (int i = 0; i <= jf::ArgCount() + 1; ++i) jf::IsOptionWord(jf::Arg(i));
  try {
    // The callback returns true only for the position equal to ArgCount().
    jf::RefuseUnknownOptions([](int position, const std::string&) { return position == jf::ArgCount(); });
  } catch (const jf::ECommandLineError&) {
  }
  return 0;
}
