// What every tool's main() goes through: start-up, --help and --version, the banner and usage text, and the
// report of an error that ends a run ("<program>: <message>" on standard error, exit code 1); and the start,
// loop and output names of the tools that work file by file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/command_line.h"

namespace jf {

struct ToolInfo {
  ToolInfo(std::string program_in, std::string banner_in, std::vector<std::string> usage_in,
           std::vector<std::string> more_options_in = {})
      : program(std::move(program_in)),
        banner(std::move(banner_in)),
        usage(std::move(usage_in)),
        more_options(std::move(more_options_in)) {}

  std::string program;             // the program's name in lower case, e.g. "ambrel"
  std::string banner;              // e.g. "Ambrel/32 1.35"; empty for a tool without a banner (dbdump)
  std::vector<std::string> usage;  // the usage text, one entry per line
  std::vector<std::string> more_options;  // options the usage text does not name: --help lists them after it
};

// Refuses a command line with a double quote inside a word ("<program>: A parameter may not contain a double
// quote: <word>" on standard error, exit code kExitBadParameter, before anything else). Otherwise captures the
// command line, answers --help (usage text) and --version (banner line; the usage text when there is no banner)
// given as the only argument with exit code 0 (--help adds an empty line and the more_options lines when there
// are any), and otherwise runs body and returns its exit code.
// An error that escapes body is printed as "<program>: <message>" on standard error and gives exit code 1
// (kExitBadParameter for an ECommandLineError, common/command_line.h). When standard output could not take
// everything written to it, "<program>: Cannot write to standard output: <reason>" follows on standard error
// and a run that would have ended with 0 ends with 1.
int RunTool(const ToolInfo& info, int argc, char** argv, const std::function<int()>& body);
constexpr int kExitBadParameter = 2;

// An empty line, the banner, an empty line (nothing when the tool has no banner).
void PrintBanner(const ToolInfo& info);
// The usage lines.
void PrintUsage(const ToolInfo& info);

// When ArgCount() exceeds max_positional: prints that there are too many parameters and that wildcards must be
// quoted, and returns true; the tool then exits with kExitTooManyArguments without touching any file.
bool TooManyArguments(int max_positional);
constexpr int kExitTooManyArguments = 2;
// The text of that line.
std::string TooManyArgumentsLine();

// "File <name> doesn't exist!", the name in double quotes when it is empty or holds a blank.
std::string NoSuchFileLine(const std::string& name);

// The skeleton of a tool that works file by file on the files its first argument matches.
constexpr char kDatabaseExtension[] = "PDB";  // the default extension of a database name
constexpr char kOmittedArg[] = "*";           // a positional argument given as "*" counts as omitted
constexpr int kExitNoSuchFile = 2;
// The exit code of a run that went through its files when any of them was refused or failed.
constexpr int kExitFileFailed = 1;

// The input name expanded with its default extension (ExpandInputName); when no file matches it, prints
// NoSuchFileLine and gives none, and the run ends with kExitNoSuchFile.
std::optional<std::string> FindInputName(const std::string& name, const std::string& default_extension);

// The start of such a tool: the banner, the refusal of more than max_positional parameters, the usage text when
// there is no first argument, RefuseUnknownOptions(taken), then FindInputName on it. None when the run ends
// there, with *exit_code set.
std::optional<std::string> StartFileTool(const ToolInfo& info, int max_positional,
                                         const std::string& default_extension, int* exit_code,
                                         const OptionTaken& taken = nullptr);

// Calls convert for each file that name matches (FindFiles with kinds), named by the folder part of name and
// the file's name; convert returns false for a file that failed. Gives the number of files that failed.
int ForEachMatch(const std::string& name, unsigned kinds, const std::function<bool(const std::string&)>& convert);

// The exit code of a run over files of which failed_files failed: 0 when none did, kExitFileFailed otherwise.
int FileRunExitCode(int failed_files);
// The end of a run that went through its files: prints "Done." and gives FileRunExitCode(failed_files).
int FinishFileRun(int failed_files);

// Ends the file's open progress line with " <- Error: <problem>", then an empty line.
void ReportFileError(const std::string& problem);

// The output file for input from the OutName argument out: the input's folder when out is empty or "*", the
// input's name with the extension when out names a folder; with the default extension, in full.
std::string OutputNameFromArg(const std::string& input, std::string out, const std::string& extension);

}  // namespace jf
