/*
 * Checks OutputRefusal on each pairing of an output kind with a missing file, a file of its own
 * kind and a file of the other kind, and checks SameFileName on names that differ only in letter
 * case.
 */
#include "jfile/container/output_guard.h"

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace jf {
namespace {

using testing::Hex;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(OutputGuardTest, RefusesOnlyFilesOfTheOtherKind) {
  TempDir dir;
  // An empty database: a header with no records passes the database test.
  std::string empty_db = Hex("\"Empty\"") + std::string(27, '\0') + std::string(28, '\0') +
                         Hex("\"DATAtest\"") + std::string(10, '\0');
  // The parts must add up to exactly the 78-byte header. Its last two bytes, the record count, are
  // 0, so there is no record list to check and the head test accepts the file.
  ASSERT_EQ(empty_db.size(), 78u);
  WriteFileBytes(dir.File("a.pdb"), empty_db);
  WriteFileBytes(dir.File("a.csv"), "\"Name\"\r\n");

  EXPECT_EQ(OutputRefusal(dir.File("new.csv"), OutputKind::kText), "");
  EXPECT_EQ(OutputRefusal(dir.File("new.pdb"), OutputKind::kDatabase), "");
  // A file of the same kind as the output is no reason to refuse: only a mismatch of kinds gives a
  // message.
  EXPECT_EQ(OutputRefusal(dir.File("a.csv"), OutputKind::kText), "");
  EXPECT_EQ(OutputRefusal(dir.File("a.pdb"), OutputKind::kDatabase), "");
  EXPECT_EQ(OutputRefusal(dir.File("a.pdb"), OutputKind::kText),
            dir.File("a.pdb") + " is a Palm database, not overwritten");
  EXPECT_EQ(OutputRefusal(dir.File("a.csv"), OutputKind::kDatabase),
            dir.File("a.csv") + " is not a Palm database, not overwritten");
}

TEST(OutputGuardTest, SameFileNameIgnoresLetterCase) {
  TempDir dir;
  WriteFileBytes(dir.File("Data.pdb"), "x");
  EXPECT_TRUE(SameFileName(dir.File("Data.pdb"), dir.File("DATA.PDB")));
  // Case is ignored even when neither name leads to an existing file.
  EXPECT_TRUE(SameFileName(dir.File("new.htm"), dir.File("NEW.HTM")));
  EXPECT_FALSE(SameFileName(dir.File("Data.pdb"), dir.File("Data.htm")));
}

}  // namespace
}  // namespace jf
