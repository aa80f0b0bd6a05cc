/*
 * Takes every tool's run from the raw command line to an exit code. RunTool turns the system's
 * words into argv form, refuses double quotes, hands the line to the command-line reader and
 * answers --help and --version itself. Otherwise it runs the body and turns anything thrown into a
 * line on standard error. The other functions are the pieces a file tool calls inside that body:
 * StartFileTool, then ForEachMatch, then FinishFileRun, with ReportFileError and OutputNameFromArg
 * per file.
 */
#include "common/tool_main.h"

#include <exception>
#include <new>
#include <optional>

#include "common/command_line.h"
#include "base/errors.h"
#include "common/file_names.h"
#include "common/file_system.h"
#include "common/strings.h"
#include "platform/program_start.h"
#include "platform/std_output.h"

namespace jf {
namespace {

void ReportFatal(const ToolInfo& info, const std::string& message) {
  ErrLine(info.program + ": " + message);
}

}  // namespace

int RunTool(const ToolInfo& info, int argc_in, char** argv_in, const std::function<int()>& body) {
  // The words as the system gives them (UTF-8 on Windows too), in argv form for the readers below.
  const std::vector<std::string> words = StartProgram(argc_in, argv_in);
  // The pointers point into words, which lives until RunTool returns, so they stay valid for every
  // reader below; the closing null entry keeps the usual argv form.
  std::vector<const char*> word_pointers;
  for (const std::string& word : words) word_pointers.push_back(word.c_str());
  word_pointers.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  const char* const* argv = word_pointers.data();
  int code;
  try {
    // Checked before StartCommandLine and before --help, so even "--help" next to a quoted word is
    // refused with exit code 2 and nothing on standard output.
    if (std::optional<std::string> word = WordWithDoubleQuote(argc, argv)) {
      ReportFatal(info, "A parameter may not contain a double quote: " + *word);
      return kExitBadParameter;
    }
    StartCommandLine(argc, argv);
    // Only a sole argument is one of RunTool's own options: with "--help x" argc is 3, only stays
    // empty and the body runs.
    std::string only = argc == 2 && argv[1] != nullptr ? argv[1] : "";
    // A tool without a banner has nothing else to show for --version, so it gets the usage text
    // instead.
    if (only == "--help" || (only == "--version" && info.banner.empty())) {
      PrintUsage(info);
      if (only == "--help" && !info.more_options.empty()) {
        OutLine();
        for (const std::string& line : info.more_options) OutLine(line);
      }
      code = 0;
    } else if (only == "--version") {
      OutLine(info.banner);
      code = 0;
    } else {
      code = body();
    }
  } catch (const ECommandLineError& error) {
    ReportFatal(info, error.what());
    code = kExitBadParameter;
  } catch (const std::bad_alloc&) {
    ReportFatal(info, "Out of memory");
    code = 1;
  } catch (const std::exception& error) {
    ReportFatal(info, error.what());
    code = 1;
  } catch (...) {
    ReportFatal(info, "Unexpected error");
    code = 1;
  }
  // A report lost on a full disk or a closed file must not pass for a success.
  if (std::string failure = StdOutFailure(); !failure.empty()) {
    ReportFatal(info, "Cannot write to standard output: " + failure);
    if (code == 0) code = 1;
  }
  return code;
}

void PrintBanner(const ToolInfo& info) {
  if (info.banner.empty()) return;
  OutLine();
  OutLine(info.banner);
  OutLine();
}

void PrintUsage(const ToolInfo& info) {
  for (const std::string& line : info.usage) OutLine(line);
}

std::string TooManyArgumentsLine() {
  return "Too many parameters. Quote wildcards (for example '*.PDB') so that the program expands them itself.";
}

bool TooManyArguments(int max_positional) {
  if (ArgCount() <= max_positional) return false;
  OutLine(TooManyArgumentsLine());
  return true;
}

std::string NoSuchFileLine(const std::string& name) { return "File " + QuoteIfBlank(name) + " doesn't exist!"; }

std::optional<std::string> FindInputName(const std::string& name, const std::string& default_extension) {
  std::string expanded = ExpandInputName(name, default_extension);
  if (!FileIsPresent(expanded)) {
    OutLine(NoSuchFileLine(expanded));
    return std::nullopt;
  }
  return expanded;
}

std::optional<std::string> StartFileTool(const ToolInfo& info, int max_positional,
                                         const std::string& default_extension, int* exit_code,
                                         const OptionTaken& taken) {
  PrintBanner(info);
  *exit_code = 0;
  if (TooManyArguments(max_positional)) {
    *exit_code = kExitTooManyArguments;
    return std::nullopt;
  }
  const std::string name = Arg(1);
  if (name.empty()) {
    PrintUsage(info);
    return std::nullopt;
  }
  // Only after the usage check, so a run without arguments shows the usage whatever options it
  // carries.
  RefuseUnknownOptions(taken);
  std::optional<std::string> found = FindInputName(name, default_extension);
  if (!found) *exit_code = kExitNoSuchFile;
  return found;
}

int ForEachMatch(const std::string& name, unsigned kinds, const std::function<bool(const std::string&)>& convert) {
  int failed = 0;
  for (const FoundFile& match : FindFiles(name, kinds)) {
    // The matches are bare file names, so the folder part of the pattern goes before each; a
    // failed file does not stop the loop.
    if (!convert(FilePathPart(name) + match.name)) ++failed;
  }
  return failed;
}

int FileRunExitCode(int failed_files) { return failed_files > 0 ? kExitFileFailed : 0; }

int FinishFileRun(int failed_files) {
  OutLine("Done.");
  return FileRunExitCode(failed_files);
}

void ReportFileError(const std::string& problem) {
  OutLine(" <- Error: " + problem);
  OutLine();
}

std::string OutputNameFromArg(const std::string& input, std::string out, const std::string& extension) {
  if (out == kOmittedArg) out.clear();
  if (out.empty()) out = FilePathPart(input);
  // Input /d/a.pdb with an empty out gives /d/, which has no name part, so the input's name
  // follows with its extension forced: /d/a.CSV for CSV; out /d/out/list keeps its name and only
  // gets the default extension.
  if (FileNamePart(out).empty()) out = ForceExtension(out + FileNamePart(input), extension);
  return FullFileName(DefaultExtension(out, extension));
}

}  // namespace jf
