/*
 * Drives RunTool with made-up command lines and two sample tools, one with a banner and one
 * without, checking exit codes, both output streams and whether the body ran. The last tests call
 * the command-line and file helpers directly. RunCaptured is the common path: it builds an argv,
 * captures standard output and standard error around RunTool and records whether the body was
 * reached.
 */
#include "common/tool_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "base/errors.h"
#include "common/file_system.h"
#include "platform/path_rules.h"
#include "platform/std_output.h"
#include "testing/test_util.h"

namespace jf {
namespace {

// kAmbrel has a banner and kDbDump has none, which changes what --version prints and what
// PrintBanner writes.
const ToolInfo kAmbrel = {"ambrel", "Ambrel/32 1.35", {"Calling syntax:", "  Ambrel <InpName>"}};
const ToolInfo kDbDump = {"dbdump", "", {"Usage: dbdump <file> [/I-]"}};

struct Outcome {
  int code;
  std::string out;
  std::string err;
  bool body_ran;
};

// args is taken by value so the char pointers into its strings stay valid through RunTool; the
// words after argv[0] are the arguments.
Outcome RunCaptured(const ToolInfo& info, std::vector<std::string> args, const std::function<int()>& body) {
  std::vector<char*> argv = {const_cast<char*>("/usr/bin/tool")};
  for (std::string& a : args) argv.push_back(a.data());
  bool ran = false;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The wrapper sets ran before the body starts, so a body that throws still counts as having run.
  int code = RunTool(info, static_cast<int>(argv.size()), argv.data(), [&] {
    ran = true;
    return body();
  });
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {code, out, err, ran};
}

int Zero() { return 0; }

TEST(ToolMain, HelpAndVersion) {
  Outcome help = RunCaptured(kAmbrel, {"--help"}, Zero);
  EXPECT_EQ(help.code, 0);
  EXPECT_FALSE(help.body_ran);
  EXPECT_EQ(help.out, "Calling syntax:\n  Ambrel <InpName>\n");

  Outcome version = RunCaptured(kAmbrel, {"--version"}, Zero);
  EXPECT_EQ(version.out, "Ambrel/32 1.35\n");
  EXPECT_EQ(version.code, 0);

  // With no banner, --version falls back to the usage text, so both options print the same line.
  for (const char* option : {"--help", "--version"}) {
    Outcome dump = RunCaptured(kDbDump, {option}, Zero);
    EXPECT_EQ(dump.out, "Usage: dbdump <file> [/I-]\n");
    EXPECT_EQ(dump.code, 0);
  }
  // Options the usage text does not name follow it under --help only.
  const ToolInfo with_options = {"ostrin", "Ostrin/32 1.34", {"Calling syntax:"}, {"More:", "  /UTF8  x"}};
  // The empty line between the usage text and the more_options lines comes only with --help;
  // --version prints just the banner.
  EXPECT_EQ(RunCaptured(with_options, {"--help"}, Zero).out, "Calling syntax:\n\nMore:\n  /UTF8  x\n");
  EXPECT_EQ(RunCaptured(with_options, {"--version"}, Zero).out, "Ostrin/32 1.34\n");

  // Only as the sole argument.
  Outcome more = RunCaptured(kAmbrel, {"--help", "x"}, [] { return 7; });
  EXPECT_TRUE(more.body_ran);
  EXPECT_EQ(more.code, 7);
}

TEST(ToolMain, BodyGetsTheCommandLine) {
  Outcome run = RunCaptured(kAmbrel, {"in.csv", "My File"}, [] {
    PrintBanner(kAmbrel);
    // The blank inside "My File" stays within the second argument.
    return ArgCount() == 2 && Arg(2) == "My File" ? 0 : 5;
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "\nAmbrel/32 1.35\n\n");
  // An empty banner makes PrintBanner write nothing, not even its empty lines.
  EXPECT_EQ(RunCaptured(kDbDump, {}, [] { PrintBanner(kDbDump); return 0; }).out, "");
}

TEST(ToolMain, UncaughtErrorsEndTheRun) {
  struct Case {
    std::function<int()> body;
    std::string err;
  } cases[] = {
      {[]() -> int { throw EInOutError("Not a JFile/JFile Pro database!"); },
       "ambrel: Not a JFile/JFile Pro database!\n"},
      {[]() -> int { throw EConvertError("'x' is not a valid integer value"); },
       "ambrel: 'x' is not a valid integer value\n"},
      {[]() -> int { throw std::bad_alloc(); }, "ambrel: Out of memory\n"},
      {[]() -> int { throw std::runtime_error("boom"); }, "ambrel: boom\n"},
  };
  // Each of these error types ends the run with exit code 1; only std::bad_alloc has its message
  // replaced.
  for (const Case& c : cases) {
    Outcome run = RunCaptured(kAmbrel, {"x"}, [&] {
      OutLine("before");
      return c.body();
    });
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "before\n");  // output written before the error is kept
  }
}

// A command line the program cannot run with is told apart from a failure: exit code 2.
TEST(ToolMain, CommandLineErrorsEndTheRunWithTwo) {
  // The banner printed before the refusal stays on standard output; the unknown option /Q goes to
  // standard error with exit code 2.
  Outcome run = RunCaptured(kAmbrel, {"x", "/Q"}, []() -> int {
    PrintBanner(kAmbrel);
    RefuseUnknownOptions();
    return 0;
  });
  EXPECT_EQ(run.code, kExitBadParameter);
  EXPECT_EQ(run.out, "\nAmbrel/32 1.35\n\n");
  EXPECT_EQ(run.err, "ambrel: unknown option /Q\n");
}

// A line left open on standard output is ended before the error, so the two never share a terminal line; a
// line the tool ended itself gets no second line end.
TEST(ToolMain, AnOpenLineEndsBeforeTheError) {
  Outcome open = RunCaptured(kAmbrel, {"x"}, []() -> int {
    Out("Writing /x/A.CSV");
    throw EFCreateError("Cannot create file /x/A.CSV");
  });
  EXPECT_EQ(open.code, 1);
  // The text written with Out had no line end; the run adds one before the error.
  EXPECT_EQ(open.out, "Writing /x/A.CSV\n");
  EXPECT_EQ(open.err, "ambrel: Cannot create file /x/A.CSV\n");

  Outcome ended = RunCaptured(kAmbrel, {"x"}, []() -> int {
    Out("Reading A.PDB");
    OutLine();
    throw EFOpenError("Cannot open file A.PDB");
  });
  EXPECT_EQ(ended.out, "Reading A.PDB\n");
  Outcome ended_in_text = RunCaptured(kAmbrel, {"x"}, []() -> int {
    Out("one\ntwo\n");
    throw EFOpenError("Cannot open file A.PDB");
  });
  // Text that already ends with a line end, even inside one Out call, gets no extra one.
  EXPECT_EQ(ended_in_text.out, "one\ntwo\n");
}

// ParamText has no escape for a double quote inside a word: such a command line is refused before the tool runs.
TEST(ToolMain, DoubleQuoteInsideAParameterIsRefused) {
  for (const std::string& word : {std::string("My \"Best\" List"), std::string("\""), std::string("a\"")}) {
    Outcome run = RunCaptured(kAmbrel, {"in.csv", "out.pdb", word}, Zero);
    EXPECT_EQ(run.code, kExitBadParameter);
    EXPECT_FALSE(run.body_ran);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ambrel: A parameter may not contain a double quote: " + word + "\n");
  }
  // The refusal comes before --help is looked at, so not even the usage text is printed.
  Outcome help = RunCaptured(kDbDump, {"--help", "\"x\""}, Zero);
  EXPECT_EQ(help.code, kExitBadParameter);
  EXPECT_EQ(help.out, "");
  // Blanks and single quotes are carried as they are.
  Outcome plain = RunCaptured(kAmbrel, {"My 'Best' List"}, [] { return Arg(1) == "My 'Best' List" ? 0 : 5; });
  EXPECT_EQ(plain.code, 0);
}

TEST(ToolMain, TooManyArguments) {
  // Sets the command line directly, without RunTool, to three positional arguments.
  SetParamText("a.pdb b.pdb c.pdb");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(TooManyArguments(3));
  EXPECT_TRUE(TooManyArguments(2));
  std::string out = ::testing::internal::GetCapturedStdout();
  // Only one line, since the call that returns false prints nothing.
  EXPECT_EQ(out, TooManyArgumentsLine() + "\n");
  EXPECT_NE(out.find("'*.PDB'"), std::string::npos);
}

TEST(ToolMain, NoSuchFileLine) {
  EXPECT_EQ(NoSuchFileLine("/tmp/x.pdb"), "File /tmp/x.pdb doesn't exist!");
  EXPECT_EQ(NoSuchFileLine("/tmp/my x.pdb"), "File \"/tmp/my x.pdb\" doesn't exist!");
  EXPECT_EQ(NoSuchFileLine(""), "File \"\" doesn't exist!");
}

// The file-by-file skeleton: output names from OutName, and a loop over the matches in name order that counts
// the files that failed.
TEST(ToolMain, FileByFileSkeleton) {
  jf::testing::TempDir dir;
  std::filesystem::create_directory(dir.File("out"));
  // b.pdb is written before a.pdb, so the name order checked below does not come from the order of
  // writing; c.csv must not match.
  for (const char* name : {"b.pdb", "a.pdb", "c.csv"}) jf::testing::WriteFileBytes(dir.File(name), "x");
  const std::string input = dir.File("a.pdb");
  EXPECT_EQ(OutputNameFromArg(input, "", "CSV"), dir.File("a.CSV"));
  // "*" counts as an omitted OutName, as the empty text does.
  EXPECT_EQ(OutputNameFromArg(input, "*", "CSV"), dir.File("a.CSV"));
  const std::string out = dir.File("out") + kPathSeparator;
  EXPECT_EQ(OutputNameFromArg(input, dir.File("out/"), "CSV"), out + "a.CSV");
  EXPECT_EQ(OutputNameFromArg(input, dir.File("out/list"), "CSV"), out + "list.CSV");
  // A name that has an extension of its own keeps it.
  EXPECT_EQ(OutputNameFromArg(input, dir.File("list.txt"), "CSV"), dir.File("list.txt"));

  std::vector<std::string> seen;
  // The upper-case pattern *.PDB matches the lower-case files here. The callback fails only the
  // first file it sees, so failed is 1 and the loop still reaches the second.
  const int failed = ForEachMatch(dir.File("*.PDB"), kAnyFile, [&seen](const std::string& name) {
    seen.push_back(name);
    return name != seen.front();
  });
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{dir.File("a.pdb"), dir.File("b.pdb")}));
}

}  // namespace
}  // namespace jf
