// Helpers shared by the tests: byte fixtures written as hex, temporary folders, files, running the built
// programs, and the independent Palm::PDB reader.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace jf::testing {

// Bytes from hex text: pairs of hex digits; blanks, line ends and anything from "#" to the line end are ignored.
// A run in double quotes stands for its characters, so "JfD5" can be written as text.
std::string Hex(const std::string& text);

// The bytes as spaced hex, for readable failure messages.
std::string ToHex(const std::string& bytes);

// A fresh folder under the system's temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name, each "/" written as the system's separator (a backslash on Windows)
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Paths in the tests are UTF-8 texts, as in the programs; these convert them to and from the library's paths,
// whose characters are wide on Windows.
std::filesystem::path FsPath(const std::string& utf8);
std::string PathText(const std::filesystem::path& path);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Every file and folder below folder (names with "/" between folders; a folder's name ends in "/"), with the
// bytes of each regular file.
std::map<std::string, std::string> FilesBelow(const std::string& folder);

// The name as a program started by the test finds it whatever its current folder: on Windows the full path with
// the drive of the test's own folder (CTest passes POSIX paths to tests under Wine); elsewhere name itself.
std::string InTestFolder(const std::string& name);

// A file of the source tree, from the folder CTest passes in JF_SOURCE_DIR.
std::string SourcePath(const std::string& relative);

// True when a program started by the tests takes its console character set from LC_ALL, as on POSIX. On Windows
// it takes it from its console's code page, and the programs the tests start have no console: they always use
// code page 850, so the tests of a UTF-8 console skip there.
#ifdef _WIN32
constexpr bool kConsoleCharsetFollowsLocale = false;
#else
constexpr bool kConsoleCharsetFollowsLocale = true;
#endif
constexpr char kNoUtf8ConsoleReason[] = "the programs started by the Windows tests have no console to set to UTF-8";


// What a program's file name ends in on this system.
#ifdef _WIN32
constexpr char kProgramSuffix[] = ".exe";
#else
constexpr char kProgramSuffix[] = "";
#endif
// A built program, from the folder CTest passes in JF_BIN_DIR.
std::string ToolPath(const std::string& name);

struct RunResult {
  int exit_code = -1;  // -1 when the program did not exit normally (a signal)
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string cwd;                          // empty: the current folder
  std::string input;                        // given on standard input, which then ends
  std::map<std::string, std::string> env;   // added to (or replacing in) the environment
  int timeout_seconds = 60;                 // the program is killed after this
  long file_size_limit = -1;                // bytes any file may grow to (a full disk); -1: no limit
  // Called once, while the program runs, when on_output_after bytes of output have arrived. A program with more
  // to write than a pipe holds then waits for the call to end before it can write the rest.
  std::function<void()> on_output;
  size_t on_output_after = 1;
};

// Runs program with args and collects its exit code and output. LC_ALL is C unless options.env sets it;
// XDG_CONFIG_HOME and HOME (on Windows APPDATA, as HOME/.config) point into cwd unless set. Windows has no file
// size limit: a test that sets file_size_limit skips there.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// The output split into lines; a trailing CR is kept off each line when strip_cr is true.
std::vector<std::string> Lines(const std::string& text, bool strip_cr = true);

// The output lines after the banner block a tool starts with (an empty line, the banner, an empty line); the
// test fails when the block is not there.
std::vector<std::string> LinesAfterBanner(const RunResult& r, const std::string& banner);

// What the independent Palm::PDB reader (Debian's libpalm-pdb-perl) sees in a database file.
struct PalmPdbView {
  bool ok = false;          // false when the reader failed; error then says why
  std::string error;
  std::string name;
  std::string type;
  std::string creator;
  std::string appinfo;                   // the application-info bytes, up to the first record
  std::vector<std::string> records;      // each record's bytes
  std::vector<int> record_attributes;
};

// True when the Linux program at path (python3, soffice) can be run by the tests: never on Windows, where Wine
// would show the Linux file but cannot run it.
bool LinuxProgramAvailable(const std::string& path);
// True when perl with Palm::PDB is installed (CI installs it; tests skip with a note otherwise).
bool PalmPdbAvailable();
PalmPdbView ReadWithPalmPdb(const std::string& path);

// A locale folder holding en_GB.UTF-8 (day/month/year dates, built once with localedef), for LOCPATH; empty
// when it cannot be built.
std::string DayMonthYearLocaleDir();

}  // namespace jf::testing
