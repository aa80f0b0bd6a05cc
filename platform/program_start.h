// The start of a tool's run: its command-line words, and the standard streams made ready.
#pragma once

#include <string>
#include <vector>

namespace jf {

// The command-line words (the program's name first) as UTF-8 text. On Windows they are read from the wide
// command line, so that names in any script arrive whole, and standard input and output are switched to binary,
// so that bytes (CR LF among them) pass unchanged. Elsewhere the words are argv as it stands.
std::vector<std::string> StartProgram(int argc, char** argv);

}  // namespace jf
