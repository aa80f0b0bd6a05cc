#include "platform/mapped_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/directory.h"
#include "platform/file_io.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using jf::testing::ReadFileBytes;
using jf::testing::TempDir;
using jf::testing::WriteFileBytes;

// The text of the EInOutError that call raises; "none" when it raises nothing.
template <typename F>
std::string InOutErrorOf(F call) {
  try {
    call();
  } catch (const EInOutError& error) {
    return error.what();
  }
  return "none";
}

std::vector<std::string> EntryNames(const std::string& folder) {
  std::vector<DirectoryEntry> entries;
  ListDirectory(folder, &entries);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes over several pages, so that a cut lands inside the mapping.
std::string PagesOfBytes() {
  std::string bytes;
  for (int i = 0; i < 5 * 4096; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

TEST(MappedFile, GivesTheFileAndOutlivesItsName) {
  TempDir dir;
  const std::string bytes = PagesOfBytes();
  WriteFileBytes(dir.File("a.pdb"), bytes);
  WriteFileBytes(dir.File("empty.pdb"), "");
  SharedBytes mapped = MapWholeFile(dir.File("A.PDB"), FileOpenMode::kReadOnly);  // letter case resolved
  EXPECT_EQ(mapped.bytes, bytes);
  EXPECT_EQ(MapWholeFile(dir.File("empty.pdb"), FileOpenMode::kReadOnly).bytes, "");
  // A file removed or replaced by name while mapped changes nothing in the run.
  ASSERT_EQ(::unlink(dir.File("a.pdb").c_str()), 0);
  EXPECT_EQ(mapped.bytes, bytes);
  EXPECT_EQ(InOutErrorOf([] { CheckMappedFiles(); }), "none");
}

TEST(MappedFile, RefusesWhatReadWholeFileRefuses) {
  TempDir dir;
  WriteFileBytes(dir.File("locked.pdb"), "x");
  ASSERT_EQ(::chmod(dir.File("locked.pdb").c_str(), 0444), 0);
  const std::string cases[][2] = {
      {dir.File("missing.pdb"), "rw"}, {dir.path(), "ro"}, {dir.File("locked.pdb"), "rw"}};
  for (const auto& c : cases) {
    const FileOpenMode mode = c[1] == "rw" ? FileOpenMode::kReadWrite : FileOpenMode::kReadOnly;
    try {
      MapWholeFile(c[0], mode);
      ADD_FAILURE() << c[0] << " was mapped";
    } catch (const EFOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + c[0]);
    }
  }
  EXPECT_EQ(MapWholeFile(dir.File("locked.pdb"), FileOpenMode::kReadOnly).bytes, "x");
}

// Another program cuts the file short while the run reads it: the reads past the cut give zero bytes instead of
// ending the run, and no output made from it is put in place.
TEST(MappedFile, AFileCutShortIsReadAsZerosAndStopsEveryCommit) {
  TempDir dir;
  const std::string bytes = PagesOfBytes();
  WriteFileBytes(dir.File("in.pdb"), bytes);
  WriteFileBytes(dir.File("out.csv"), "old");
  {
    SharedBytes mapped = MapWholeFile(dir.File("in.pdb"), FileOpenMode::kReadOnly);
    ASSERT_EQ(::truncate(dir.File("in.pdb").c_str(), 4096), 0);
    EXPECT_EQ(mapped.bytes.substr(0, 4096), bytes.substr(0, 4096));
    EXPECT_EQ(mapped.bytes.substr(4096), std::string(bytes.size() - 4096, '\0'));
    const std::string changed = dir.File("in.pdb") + " was changed by another program while it was read";
    EXPECT_EQ(InOutErrorOf([] { CheckMappedFiles(); }), changed);
    EXPECT_EQ(InOutErrorOf([&] { WriteFileAtomically(dir.File("out.csv"), "new"); }),
              "Cannot write file " + dir.File("out.csv") + ": " + changed);
    EXPECT_EQ(ReadFileBytes(dir.File("out.csv")), "old");
    EXPECT_EQ(EntryNames(dir.path()), (std::vector<std::string>{"in.pdb", "out.csv"}));
  }
  // Once the mapping is gone, writing works again.
  EXPECT_EQ(InOutErrorOf([&] { WriteFileAtomically(dir.File("out.csv"), "new"); }), "none");
  EXPECT_EQ(ReadFileBytes(dir.File("out.csv")), "new");
}

TEST(MappedFile, AFileWrittenInPlaceIsReported) {
  TempDir dir;
  WriteFileBytes(dir.File("in.pdb"), PagesOfBytes());
  SharedBytes mapped = MapWholeFile(dir.File("in.pdb"), FileOpenMode::kReadOnly);
  // Same size, other bytes, another modification time.
  FILE* file = std::fopen(dir.File("in.pdb").c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::fputs("XYZ", file);
  std::fclose(file);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.File("in.pdb").c_str(), times, 0), 0);
  EXPECT_EQ(InOutErrorOf([] { CheckMappedFiles(); }),
            dir.File("in.pdb") + " was changed by another program while it was read");
}

// Kilobytes of the mapping that starts at data which the process holds as copies of its own, as Linux tells in
// /proc/self/smaps; -1 where the system does not tell.
long CopiedKilobytes(const void* data) {
  std::ifstream smaps("/proc/self/smaps");
  char start[32];
  std::snprintf(start, sizeof start, "%lx-", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)));
  std::string line;
  bool found = false;
  while (std::getline(smaps, line)) {
    if (!found) {
      found = line.starts_with(start);
    } else if (line.starts_with("Anonymous:")) {
      return std::stol(line.substr(std::string("Anonymous:").size()));
    }
  }
  return -1;
}

// The room after a file's bytes takes writes; the file and its pages in the run keep their bytes.
TEST(MappedFile, RoomAfterTheBytesTakesWritesWithoutChangingTheFile) {
  TempDir dir;
  const std::string bytes = PagesOfBytes();
  WriteFileBytes(dir.File("in.csv"), bytes);
  {
    const BytesWithRoom mapped = MapWholeFileWithRoom(dir.File("IN.CSV"), FileOpenMode::kReadOnly);
    ASSERT_EQ(mapped.bytes.bytes, bytes);
    ASSERT_EQ(mapped.room.size(), bytes.size());
    EXPECT_GE(mapped.room.data(), mapped.bytes.bytes.data() + bytes.size());
    std::fill(mapped.room.begin(), mapped.room.end(), '!');
    EXPECT_EQ(mapped.bytes.bytes, bytes);
    EXPECT_EQ(ReadFileBytes(dir.File("in.csv")), bytes);
    if (const long copied = CopiedKilobytes(mapped.bytes.bytes.data()); copied >= 0) {
      EXPECT_EQ(copied, 0);
    }
    EXPECT_EQ(InOutErrorOf([] { CheckMappedFiles(); }), "none");
  }
  EXPECT_EQ(ReadFileBytes(dir.File("in.csv")), bytes);

  // An empty file cannot be mapped: it is read instead, and what cannot be opened is refused as by a read.
  WriteFileBytes(dir.File("empty.csv"), "");
  const BytesWithRoom empty = MapWholeFileWithRoom(dir.File("empty.csv"), FileOpenMode::kReadOnly);
  EXPECT_TRUE(empty.bytes.keeper != nullptr);
  EXPECT_EQ(empty.bytes.bytes.size(), 0u);
  EXPECT_EQ(empty.room.size(), 0u);
  try {
    MapWholeFileWithRoom(dir.File("missing.csv"), FileOpenMode::kReadOnly);
    ADD_FAILURE() << "a missing file was mapped";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + dir.File("missing.csv"));
  }
}

// A file cut short under the run reads as zero bytes past the cut, its room still takes writes, and the cut is
// reported.
TEST(MappedFile, RoomAfterAFileCutShortStaysWritable) {
  TempDir dir;
  const std::string bytes = PagesOfBytes();
  WriteFileBytes(dir.File("in.csv"), bytes);
  const BytesWithRoom mapped = MapWholeFileWithRoom(dir.File("in.csv"), FileOpenMode::kReadOnly);
  ASSERT_EQ(::truncate(dir.File("in.csv").c_str(), 4096), 0);
  EXPECT_EQ(mapped.bytes.bytes.substr(2 * 4096 - 1, 2), std::string("\0\0", 2));
  EXPECT_EQ(mapped.bytes.bytes.substr(0, 4096), bytes.substr(0, 4096));
  mapped.room[0] = 'x';
  EXPECT_EQ(mapped.room[0], 'x');
  EXPECT_EQ(InOutErrorOf([] { CheckMappedFiles(); }),
            dir.File("in.csv") + " was changed by another program while it was read");
}

}  // namespace
}  // namespace jf
