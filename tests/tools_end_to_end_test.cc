// What every tool does with its files, its command line and its output, seen by running the built programs:
// read-only files, symbolic links, named pipes, the letter case of folders, an error after an open progress line,
// a failed standard output, a double quote inside a parameter, unknown options and the exit codes of a run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace jf {
namespace {

using jf::testing::FileExists;
using jf::testing::FilesBelow;
using jf::testing::ReadFileBytes;
using jf::testing::RunOptions;
using jf::testing::RunProgram;
using jf::testing::RunResult;
using jf::testing::TempDir;
using jf::testing::ToolPath;
using jf::testing::WriteFileBytes;

constexpr char kCsv[] = "\"Name\",\"Phone\"\r\n\"Ann\",\"123\"\r\n\"Bob\",\"456\"\r\n";

class ToolsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"ambrel", "dbdump", "dornik", "karvel", "ostrin", "tovaly", "velmar"}) {
      if (!FileExists(ToolPath(tool))) GTEST_SKIP() << tool << " is not built";
    }
  }

  // Runs the tool in the temporary folder; with shell_redirect, through the shell with that redirection of its
  // output (for example "2>&1", so that out shows the terminal's view of both).
  RunResult Run(const std::string& tool, const std::vector<std::string>& args,
                const std::string& shell_redirect = "") {
    RunOptions options;
    options.cwd = dir_.path();
    options.timeout_seconds = 20;
    if (shell_redirect.empty()) return RunProgram(ToolPath(tool), args, options);
    std::vector<std::string> shell_args = {"-c", "exec \"$0\" \"$@\" " + shell_redirect, ToolPath(tool)};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", shell_args, options);
  }

  // A JFile database made by the CSV-to-database tool, at the name given (relative to the folder).
  void MakeDatabase(const std::string& name) {
    WriteFileBytes(dir_.File("made.csv"), kCsv);
    RunResult r = Run("ambrel", {"made.csv", name});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    ASSERT_TRUE(FileExists(dir_.File(name)));
  }

  TempDir dir_;
};

// A file without write permission is read-only for every user (the administrator too): it is never converted in
// place, and the error ends the progress line once.
TEST_F(ToolsEndToEnd, ReadOnlyDatabaseIsNotConvertedInPlace) {
  MakeDatabase("A.PDB");
  const std::string before = ReadFileBytes(dir_.File("A.PDB"));
  ASSERT_EQ(::chmod(dir_.File("A.PDB").c_str(), 0444), 0);
  RunResult r = Run("dornik", {"A", "/V3"}, "2>&1");
  EXPECT_EQ(r.exit_code, 1);
  const std::string tail = "Reading A.PDB\ndornik: Cannot open file " + dir_.File("A.PDB") + "\n";
  ASSERT_GE(r.out.size(), tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  EXPECT_EQ(ReadFileBytes(dir_.File("A.PDB")), before);
}

// The export's "Writing" line is open when the CSV file turns out read-only: the error goes on a line of its own.
TEST_F(ToolsEndToEnd, ErrorAfterAnOpenProgressLineStartsItsOwnLine) {
  MakeDatabase("A.PDB");
  WriteFileBytes(dir_.File("A.CSV"), "last week's\r\n");
  ASSERT_EQ(::chmod(dir_.File("A.CSV").c_str(), 0444), 0);
  RunResult r = Run("ostrin", {"A"}, "2>&1");
  EXPECT_EQ(r.exit_code, 1);
  const std::string csv = dir_.File("A.CSV");
  EXPECT_NE(r.out.find("\nWriting " + csv + "\nostrin: Cannot create file " + csv + "\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFileBytes(csv), "last week's\r\n");
}

// A conversion in place through a symbolic link replaces the file the link leads to; the link stays a link.
TEST_F(ToolsEndToEnd, ConversionThroughALinkKeepsTheLink) {
  ASSERT_EQ(::mkdir(dir_.File("real").c_str(), 0777), 0);
  MakeDatabase("real/A.PDB");
  const std::string before = ReadFileBytes(dir_.File("real/A.PDB"));
  ASSERT_EQ(::symlink("real/A.PDB", dir_.File("A.PDB").c_str()), 0);
  RunResult r = Run("dornik", {"A", "/V3"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  struct stat st;
  ASSERT_EQ(::lstat(dir_.File("A.PDB").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(ReadFileBytes(dir_.File("real/A.PDB")), before);  // now in the 3.x layout
}

// A named pipe is never opened to wait for a writer, and a search for files passes it over.
TEST_F(ToolsEndToEnd, NamedPipeIsNotWaitedOn) {
  MakeDatabase("A.PDB");
  ASSERT_EQ(::mkfifo(dir_.File("f.pdb").c_str(), 0666), 0);
  RunResult dump = Run("dbdump", {"f.pdb"});
  EXPECT_EQ(dump.exit_code, 1);
  EXPECT_EQ(dump.err, "dbdump: Cannot open file f.pdb\n");
  RunResult all = Run("ostrin", {"*"});
  EXPECT_EQ(all.exit_code, 0) << all.out << all.err;
  EXPECT_EQ(all.out.find("f.pdb"), std::string::npos) << all.out;
  EXPECT_TRUE(FileExists(dir_.File("A.CSV")));
  // The HTML export takes every match, JFile database or not, and still never meets the pipe.
  RunResult html = Run("velmar", {"*"});
  EXPECT_EQ(html.exit_code, 0) << html.out << html.err;
  EXPECT_EQ(html.out.find("f.pdb"), std::string::npos) << html.out;
  EXPECT_TRUE(FileExists(dir_.File("A.HTM")));
}

// Every folder of a name takes its letter case from the disk when it does not exist as typed.
TEST_F(ToolsEndToEnd, FolderLetterCaseIsTakenFromTheDisk) {
  ASSERT_EQ(::mkdir(dir_.File("Sub").c_str(), 0777), 0);
  MakeDatabase("Sub/ToDo.pdb");
  RunResult r = Run("dbdump", {"sub/todo"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("JFile Pro DataBase"), std::string::npos) << r.out;
}

// A report that standard output could not take is a failure, not a success.
TEST_F(ToolsEndToEnd, FullStandardOutputFails) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  MakeDatabase("A.PDB");
  RunResult r = Run("dbdump", {"A.PDB"}, ">/dev/full");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "dbdump: Cannot write to standard output: No space left on device\n");
}

// A double quote inside a parameter cannot be carried: the run stops before any file is touched.
TEST_F(ToolsEndToEnd, DoubleQuoteInsideAParameterIsRefused) {
  WriteFileBytes(dir_.File("in.csv"), kCsv);
  RunResult r = Run("ambrel", {"in.csv", "out.pdb", "My \"Best\" List"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ambrel: A parameter may not contain a double quote: My \"Best\" List\n");
  EXPECT_FALSE(FileExists(dir_.File("out.pdb")));
  EXPECT_FALSE(FileExists(dir_.File("out.PDB")));
  RunResult fine = Run("ambrel", {"in.csv", "out.pdb", "My 'Best' List"});
  EXPECT_EQ(fine.exit_code, 0) << fine.out << fine.err;
  EXPECT_NE(ReadFileBytes(dir_.File("out.pdb")).find("My 'Best' List"), std::string::npos);
}

// A word in option form that a program does not take ends the run before any file is touched, alone or beside
// the program's real options; as a file name it would have named a file in the root folder.
TEST_F(ToolsEndToEnd, UnknownOptionIsRefusedAndNothingIsWritten) {
  MakeDatabase("A.PDB");
  const std::vector<std::vector<std::string>> runs = {
      {"ostrin", "A", "/Q"},           {"ostrin", "/Q", "A"},
      {"velmar", "A", "/Q", "/+Name"}, {"velmar", "/Q", "A", "/-Phone"},
      {"ambrel", "made", "/Q"},        {"ambrel", "made", "/Q", "/V5"},
      {"dornik", "A", "/Q"},           {"dornik", "A", "/Q", "/V3"},
      {"karvel", "A", "/Q"},           {"karvel", "A", "/Q", "/AUTO"},
      {"tovaly", "A", "/Q"},           {"tovaly", "A", "/Q", "/X"},
      {"dbdump", "A", "/Q"},           {"dbdump", "/Q", "/I-"},
  };
  const std::map<std::string, std::string> before = FilesBelow(dir_.path());
  for (const std::vector<std::string>& run : runs) {
    const std::string& tool = run[0];
    RunResult r = Run(tool, std::vector<std::string>(run.begin() + 1, run.end()));
    EXPECT_EQ(r.exit_code, 2) << tool << r.out;
    EXPECT_EQ(r.err, tool + ": unknown option /Q\n") << tool;
    EXPECT_EQ(r.out.find("Done."), std::string::npos) << tool << r.out;
    EXPECT_EQ(FilesBelow(dir_.path()), before) << tool;
  }
  for (const char* name : {"/Q", "/Q.CSV", "/Q.DEF", "/Q.HTM", "/Q.PDB", "/A.PDB", "/A.HTM"}) {
    EXPECT_FALSE(FileExists(name)) << name;
  }
}

// The exit code tells a script how the run went: 0 when every file was done (and for the usage text), 1 when any
// file was refused or failed while the run went on with the others, 2 for a command line it cannot run with.
TEST_F(ToolsEndToEnd, ExitCodesTellHowTheRunWent) {
  MakeDatabase("A.PDB");
  MakeDatabase("B.PDB");
  // A JFile database cut short after its header and record list: it fails to load.
  WriteFileBytes(dir_.File("Cut.PDB"), ReadFileBytes(dir_.File("A.PDB")).substr(0, 90));
  WriteFileBytes(dir_.File("good.csv"), kCsv);
  WriteFileBytes(dir_.File("plain.csv"), "Name,Phone\r\nAnn,123\r\n");  // no quoted field names: refused
  WriteFileBytes(dir_.File("notes.txt"), "keep me\n");
  ASSERT_EQ(::mkdir(dir_.File("out").c_str(), 0777), 0);
  WriteFileBytes(dir_.File("out/B.PDB"), "not a database\n");  // never replaced by a database

  struct Case {
    std::string tool;
    std::vector<std::string> args;
    int exit_code;
  };
  const Case cases[] = {
      // every file done; usage text
      {"ostrin", {"A"}, 0},
      {"velmar", {"A", "/+Name"}, 0},
      {"ambrel", {"good"}, 0},
      {"dornik", {"A", "/V4"}, 0},
      {"ostrin", {}, 0},
      {"velmar", {}, 0},
      {"ambrel", {}, 0},
      {"dornik", {}, 0},
      // a failed file among good ones
      {"ostrin", {"*.PDB"}, 1},
      {"velmar", {"*.PDB"}, 1},
      {"ambrel", {"*.csv"}, 1},
      {"dornik", {"?.PDB", "out/"}, 1},
      // only failed files
      {"ostrin", {"Cut"}, 1},
      {"velmar", {"Cut"}, 1},
      {"velmar", {"A", "/+Nothing"}, 1},
      {"ambrel", {"plain"}, 1},
      {"dornik", {"A", "notes.txt"}, 1},
      // command-line errors and no matching file
      {"ostrin", {"None"}, 2},
      {"velmar", {"None"}, 2},
      {"ambrel", {"none"}, 2},
      {"dornik", {"None"}, 2},
      {"ostrin", {"A.PDB", "B.PDB", "Cut.PDB"}, 2},
      {"velmar", {"A", "/Name"}, 2},
      {"ambrel", {"good", "/Vx"}, 2},
      {"dornik", {"A", "/Vx"}, 2},
  };
  for (const Case& c : cases) {
    std::string what = c.tool;
    for (const std::string& arg : c.args) what += " " + arg;
    RunResult r = Run(c.tool, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << what << "\n" << r.out << r.err;
    // A run that went through its files ends with "Done." whatever became of them.
    const bool went_through = c.exit_code == 1 || (c.exit_code == 0 && !c.args.empty());
    EXPECT_EQ(r.out.find("Done.") != std::string::npos, went_through) << what << "\n" << r.out;
    EXPECT_EQ(ReadFileBytes(dir_.File("notes.txt")), "keep me\n") << what;
    EXPECT_EQ(ReadFileBytes(dir_.File("out/B.PDB")), "not a database\n") << what;
  }
  // The good files of the runs with a failed file were done all the same.
  EXPECT_TRUE(FileExists(dir_.File("out/A.PDB")));
  EXPECT_TRUE(FileExists(dir_.File("good.PDB")));
  EXPECT_TRUE(FileExists(dir_.File("B.HTM")));
  EXPECT_FALSE(FileExists(dir_.File("plain.PDB")));
  EXPECT_FALSE(FileExists(dir_.File("Cut.HTM")));
}

}  // namespace
}  // namespace jf
