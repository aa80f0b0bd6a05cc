// dornik killed at random moments while it converts a database of 2.5 megabytes in place: the database is
// always either the old one or the whole new one; SIGKILL may leave one temporary file, SIGTERM none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"
#include "testing/test_util.h"

extern char** environ;

namespace jf {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempDir;

constexpr int kRecords = 2500;
constexpr size_t kNoteLength = 1000;
// The header's creation, modification and backup times, which a conversion sets anew.
constexpr size_t kTimesOffset = 36;
constexpr size_t kTimesSize = 12;

std::string WithoutTimes(std::string bytes) {
  if (bytes.size() >= kTimesOffset + kTimesSize) bytes.replace(kTimesOffset, kTimesSize, kTimesSize, '\0');
  return bytes;
}

void MakeLargeDatabase(const std::string& path) {
  TJFILE db(LibraryGeneration::kEarlier);
  db.CreateNew(path);
  db.SetDataBaseMode(DataBaseMode::STD);
  db.SetFieldCount(2);
  db.SetFieldName("Name", 1);
  db.SetFieldName("Notes", 2);
  db.SetFieldType(field_type::kString, 2);
  db.SetRecordCount(kRecords);
  for (int r = 1; r <= kRecords; ++r) {
    db.SetFieldValue("Record " + std::to_string(r), 1, r);
    db.SetFieldValue(std::string(kNoteLength, static_cast<char>('a' + r % 26)), 2, r);
  }
  db.SaveAs("Large");
}

// Starts dornik converting path in place, its output thrown away; the process id.
pid_t StartDornik(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = testing::ToolPath("dornik");
  std::vector<char*> argv = {program.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The names in folder other than the database's.
std::vector<std::string> OtherFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "LARGE.PDB") names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(DornikInterrupted, TheDatabaseIsOldOrNewNeverDamaged) {
  if (!testing::FileExists(testing::ToolPath("dornik"))) GTEST_SKIP() << "dornik is not built";
  TempDir source;
  MakeLargeDatabase(source.File("LARGE.PDB"));
  const std::string old_bytes = ReadFileBytes(source.File("LARGE.PDB"));
  ASSERT_GT(old_bytes.size(), 2500000u);

  // A clean run gives the new database and the time a run takes.
  TempDir clean;
  fs::copy_file(source.File("LARGE.PDB"), clean.File("LARGE.PDB"));
  auto start = std::chrono::steady_clock::now();
  int status = WaitFor(StartDornik(clean.File("LARGE.PDB")));
  auto run_time = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string new_bytes = WithoutTimes(ReadFileBytes(clean.File("LARGE.PDB")));
  ASSERT_NE(WithoutTimes(old_bytes), new_bytes);

  std::mt19937 random(20261212);
  // Kills land anywhere from the start to a little after the clean run's end. A loaded machine makes runs slower
  // or faster than the clean one, so the range widens while no kill came after the end, and narrows while none
  // came before it, until both were seen (at least 16 rounds, at most 64).
  long long range_us = std::chrono::duration_cast<std::chrono::microseconds>(run_time).count() * 6 / 5;
  int old_seen = 0;
  int new_seen = 0;
  for (int round = 0; round < 64 && (round < 16 || old_seen == 0 || new_seen == 0); ++round) {
    if (round % 4 == 3 && new_seen == 0) range_us *= 2;
    if (round % 4 == 3 && old_seen == 0) range_us = range_us / 2 + 1;
    std::uniform_int_distribution<long long> delay_us(0, range_us);
    const int signal_number = round % 2 == 0 ? SIGKILL : SIGTERM;
    SCOPED_TRACE("round " + std::to_string(round) + (signal_number == SIGKILL ? " SIGKILL" : " SIGTERM"));
    TempDir dir;
    fs::copy_file(source.File("LARGE.PDB"), dir.File("LARGE.PDB"));
    pid_t pid = StartDornik(dir.File("LARGE.PDB"));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, signal_number);
    status = WaitFor(pid);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

    const std::string now = ReadFileBytes(dir.File("LARGE.PDB"));
    if (now == old_bytes) {
      ++old_seen;
    } else {
      EXPECT_EQ(WithoutTimes(now), new_bytes) << "the database is damaged";
      ++new_seen;
    }
    std::vector<std::string> others = OtherFiles(dir.path());
    EXPECT_LE(others.size(), signal_number == SIGKILL ? 1u : 0u) << (others.empty() ? "" : others.front());
  }
  // The moments spread over the whole run.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

}  // namespace
}  // namespace jf
