/*
 * Checks SameExistingFile against one file reached by its own name, another letter case, a
 * symbolic link, a hard link and a path through ".", and against a different file of equal
 * contents and a missing name.
 */
#include "platform/same_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/test_util.h"

namespace jf {
namespace {

using jf::testing::TempDir;
using jf::testing::WriteFileBytes;

TEST(SameExistingFileTest, NamesOfOneFileAndOfTwo) {
  TempDir dir;
  WriteFileBytes(dir.File("Master.pdb"), "one");
  WriteFileBytes(dir.File("other.pdb"), "one");
  ASSERT_EQ(::symlink(dir.File("Master.pdb").c_str(), dir.File("link.pdb").c_str()), 0);
  ASSERT_EQ(::link(dir.File("Master.pdb").c_str(), dir.File("hard.pdb").c_str()), 0);
  EXPECT_TRUE(SameExistingFile(dir.File("Master.pdb"), dir.File("Master.pdb")));
  // Expects true even though MASTER.PDB was never created, because each name's letter case is
  // taken from the disk.
  EXPECT_TRUE(SameExistingFile(dir.File("Master.pdb"), dir.File("MASTER.PDB")));
  EXPECT_TRUE(SameExistingFile(dir.File("Master.pdb"), dir.File("link.pdb")));
  EXPECT_TRUE(SameExistingFile(dir.File("Master.pdb"), dir.File("hard.pdb")));
  EXPECT_TRUE(SameExistingFile(dir.File("Master.pdb"), dir.path() + "/./Master.pdb"));
  EXPECT_FALSE(SameExistingFile(dir.File("Master.pdb"), dir.File("other.pdb")));
  EXPECT_FALSE(SameExistingFile(dir.File("Master.pdb"), dir.File("missing.pdb")));
}

}  // namespace
}  // namespace jf
