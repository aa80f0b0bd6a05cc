#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "platform/program_start.h"
#include "platform/win32_files.h"

namespace jf {

std::vector<std::string> StartProgram(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<std::string> words;
  int count = 0;
  // Only the process's own argv is read again from the wide command line (a test may pass words of its own). The
  // C runtime hands main a copy of its argv, so the words are compared, not the pointers.
  bool own = argv != nullptr && argc == __argc;
  for (int i = 0; own && i < argc; ++i) {
    own = argv[i] != nullptr && __argv[i] != nullptr && std::strcmp(argv[i], __argv[i]) == 0;
  }
  if (!own) {
    for (int i = 0; i < argc; ++i) words.push_back(argv[i] != nullptr ? argv[i] : "");
    return words;
  }
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) words.push_back(win32::Narrow(wide[i]));
    ::LocalFree(wide);
    return words;
  }
  for (int i = 0; i < argc; ++i) words.push_back(argv[i] != nullptr ? argv[i] : "");
  return words;
}

}  // namespace jf
