// The Windows half of the file services: names in any letter case and with either separator, the same file under
// two names, and a file replaced whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "platform/same_file.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using testing::FsPath;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(Win32Files, NamesTakeTheLetterCaseOfTheDisk) {
  TempDir dir;
  std::filesystem::create_directories(FsPath(dir.File("Sub/Deeper")));
  WriteFileBytes(dir.File("Sub/Deeper/ToDo.pdb"), "todo");
  WriteFileBytes(dir.File("Sub/Ünïcode.pdb"), "u");
  const std::string root = dir.path() + "\\";
  struct Case {
    std::string typed, on_disk;
  } cases[] = {
      {"sub\\deeper\\todo.pdb", "Sub\\Deeper\\ToDo.pdb"},
      {"SUB/Deeper/TODO.PDB", "Sub/Deeper/ToDo.pdb"},  // each separator stays as typed
      {"sub\\deeper\\", "Sub\\Deeper\\"},
      {"sub\\.\\DEEPER\\..\\ünïcode.PDB", "Sub\\.\\Deeper\\..\\Ünïcode.pdb"},
      {"sub\\new\\x.pdb", "Sub\\new\\x.pdb"},  // missing parts stay as typed
      {"sub\\*.pdb", "Sub\\*.pdb"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveExistingCase(root + c.typed), root + c.on_disk) << c.typed;
  EXPECT_EQ(ResolveExistingCase(""), "");
  EXPECT_EQ(ResolveExistingCase("c:"), "c:");
  EXPECT_EQ(ResolveExistingCase("\\\\no-such-server\\share\\x.pdb"), "\\\\no-such-server\\share\\x.pdb");

  EXPECT_TRUE(SameExistingFile(dir.File("Sub/Deeper/ToDo.pdb"), root + "SUB/deeper/todo.PDB"));
  EXPECT_FALSE(SameExistingFile(dir.File("Sub/Deeper/ToDo.pdb"), dir.File("Sub/Ünïcode.pdb")));
  EXPECT_FALSE(SameExistingFile(dir.File("Sub/Deeper/ToDo.pdb"), dir.File("missing.pdb")));
}

TEST(Win32Files, ReplacementLeavesTheWholeNewFileAndNothingElse) {
  TempDir dir;
  const std::string name = dir.File("Ünïcode list.csv");
  WriteFileBytes(name, "old");
  WriteFileAtomically(name, "new\r\nbytes\r\n");
  EXPECT_EQ(ReadFileBytes(name), "new\r\nbytes\r\n");
  EXPECT_EQ(testing::FilesBelow(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace jf
