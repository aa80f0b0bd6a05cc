// Every tool's write path on a failing disk: the test hook of the file layer makes the n-th step of the run's
// file writes (create, write, fsync, close, rename) fail, for n = 1, 2, 3, ... until the run succeeds. After each
// run every file of the folder must be byte for byte as before or as a clean run leaves it, no temporary file may
// be left, and the failure must be reported (never "Done.") with a non-zero exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"
#include "testing/test_util.h"

namespace jf {
namespace {

namespace fs = std::filesystem;
using jf::testing::FileExists;
using jf::testing::FilesBelow;
using jf::testing::FsPath;
using jf::testing::ReadFileBytes;
using jf::testing::RunOptions;
using jf::testing::RunProgram;
using jf::testing::RunResult;
using jf::testing::TempDir;
using jf::testing::ToolPath;
using jf::testing::WriteFileBytes;

using Snapshot = std::map<std::string, std::string>;  // path below the folder -> bytes

// A database header holds the times of its making; they are blanked (offsets 36 to 47) so that runs in
// different seconds compare equal.
constexpr size_t kTimesOffset = 36;
constexpr size_t kTimesSize = 12;

Snapshot Take(const std::string& folder) {
  Snapshot files;
  for (auto& [name, bytes] : FilesBelow(folder)) {
    if (name.ends_with("/")) continue;
    if (name.ends_with(".PDB") && bytes.size() >= kTimesOffset + kTimesSize) {
      bytes.replace(kTimesOffset, kTimesSize, kTimesSize, '\0');
    }
    files[name] = bytes;
  }
  return files;
}

// The user's files of the scenario, made once and copied into each run's folder.
void CopyFolder(const std::string& from, const std::string& to) {
  for (const auto& [name, bytes] : FilesBelow(from)) {
    if (name.ends_with("/")) {
      fs::create_directories(FsPath(to + "/" + name));
    } else {
      WriteFileBytes(to + "/" + name, bytes);
    }
  }
}

// A database with a text field and a popup field, in the given layout; extra adds one more record.
void MakeDatabase(const std::string& path, DataBaseMode mode, bool extra) {
  TJFILE db;
  db.CreateNew(path);
  db.SetDataBaseMode(mode);
  db.SetFieldCount(2);
  db.SetFieldName("Item", 1);
  db.SetFieldName("Kind", 2);
  db.SetFieldType(field_type::kList, 2);
  db.SetPopupValue("Tool", 1, 2);
  db.SetPopupValue("Food", 2, 2);
  std::vector<std::vector<std::string>> rows = {{"Hammer", "Tool"}, {"Bread", "Food"}, {"Saw", "Tool"}};
  if (extra) rows.push_back({"Apple", "Food"});
  db.SetRecordCount(static_cast<uint16_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t f = 0; f < 2; ++f) db.SetFieldValue(rows[r][f], static_cast<int>(f + 1), static_cast<int>(r + 1));
  }
  db.SaveAs("Stock");
}

// A database whose CSV export and whose own image run to several megabytes, so that their blocks go to the file
// from the replacement's second thread.
void MakeLargeDatabase(const std::string& path, DataBaseMode mode) {
  TJFILE db;
  db.CreateNew(path);
  db.SetDataBaseMode(mode);
  db.SetFieldCount(2);
  constexpr int kRecords = 12000;
  db.SetRecordCount(kRecords);
  for (int r = 1; r <= kRecords; ++r) {
    db.SetFieldValue("Record " + std::to_string(r) + std::string(150, 'x'), 1, r);
    db.SetFieldValue(std::string(100, static_cast<char>('a' + r % 26)), 2, r);
  }
  db.SaveAs("Large");
}

struct Scenario {
  const char* name;
  const char* tool;
  std::vector<std::string> args;
  std::string input;                              // standard input (karvel's answers)
  void (*prepare)(const TempDir& dir);  // the user's files before the run
};

RunResult RunIn(const TempDir& dir, const std::string& tool, const std::vector<std::string>& args,
                const std::string& input, const std::string& fault) {
  RunOptions options;
  options.cwd = dir.path();
  options.input = input;
  options.timeout_seconds = 20;
  if (!fault.empty()) options.env["JF_TEST_FAIL_FILE_OP"] = fault;
  return RunProgram(ToolPath(tool), args, options);
}

const Scenario kScenarios[] = {
    {"ambrel replaces a database", "ambrel", {"in.csv", "OUT.PDB"}, "",
     [](const TempDir& dir) {
       WriteFileBytes(dir.File("in.csv"), "\"Name\",\"Phone\"\r\n\"Ann\",\"123\"\r\n\"Bob\",\"456\"\r\n");
       MakeDatabase(dir.File("OUT.PDB"), DataBaseMode::JF5, false);
     }},
    {"ostrin replaces CSV and DEF", "ostrin", {"STOCK", "out.csv"}, "",
     [](const TempDir& dir) {
       MakeDatabase(dir.File("STOCK.PDB"), DataBaseMode::JF6, false);
       WriteFileBytes(dir.File("out.csv"), "old csv\r\n");
       WriteFileBytes(dir.File("out.def"), "[Old]\r\nKey=1\r\n");
     }},
    {"velmar replaces HTML", "velmar", {"STOCK", "out.htm"}, "",
     [](const TempDir& dir) {
       MakeDatabase(dir.File("STOCK.PDB"), DataBaseMode::JF5, false);
       WriteFileBytes(dir.File("out.htm"), "<p>old</p>\r\n");
     }},
    {"dornik converts in place", "dornik", {"STOCK"}, "",
     [](const TempDir& dir) { MakeDatabase(dir.File("STOCK.PDB"), DataBaseMode::STD, false); }},
    {"dornik converts to a copy", "dornik", {"STOCK", "COPY", "/V4"}, "",
     [](const TempDir& dir) {
       MakeDatabase(dir.File("STOCK.PDB"), DataBaseMode::JF5, true);
       MakeDatabase(dir.File("COPY.PDB"), DataBaseMode::JF5, false);
     }},
    {"karvel replaces its outputs and Karvel.INI", "karvel", {"STOCK"}, std::string(8, '\r'),
     [](const TempDir& dir) {
       // A first split leaves outputs and settings; the database then grows, so the second run changes them.
       MakeDatabase(dir.File("STOCK.PDB"), DataBaseMode::JF5, false);
       RunResult first = RunIn(dir, "karvel", {"STOCK"}, std::string(8, '\r'), "");
       ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
       WriteFileBytes(dir.File(".config/Karvel.INI"), "[Other]\r\nKey=kept\r\n" +
                                                         ReadFileBytes(dir.File(".config/Karvel.INI")));
       MakeDatabase(dir.File("STOCK.PDB"), DataBaseMode::JF5, true);
     }},
    {"ostrin writes a large CSV file", "ostrin", {"LARGE", "out.csv"}, "",
     [](const TempDir& dir) {
       MakeLargeDatabase(dir.File("LARGE.PDB"), DataBaseMode::JF6);
       WriteFileBytes(dir.File("out.csv"), "old csv\r\n");
     }},
    {"dornik converts a large database in place", "dornik", {"LARGE"}, "",
     [](const TempDir& dir) { MakeLargeDatabase(dir.File("LARGE.PDB"), DataBaseMode::STD); }},
    {"tovaly merges into the master", "tovaly", {"MASTER", "NEW"}, "",
     [](const TempDir& dir) {
       MakeDatabase(dir.File("MASTER.PDB"), DataBaseMode::JF6, false);
       MakeDatabase(dir.File("NEW.PDB"), DataBaseMode::JF6, true);
     }},
};

constexpr const char* kErrors[] = {"ENOSPC", "EIO", "EACCES"};

TEST(WriteFailures, EveryFileIsAsBeforeOrWhole) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    if (!FileExists(ToolPath(scenario.tool))) GTEST_SKIP() << scenario.tool << " is not built";
    TempDir prepared;
    scenario.prepare(prepared);
    Snapshot before = Take(prepared.path());
    Snapshot after;
    {
      TempDir dir;
      CopyFolder(prepared.path(), dir.path());
      RunResult clean = RunIn(dir, scenario.tool, scenario.args, scenario.input, "");
      ASSERT_EQ(clean.exit_code, 0) << clean.out << clean.err;
      after = Take(dir.path());
      ASSERT_NE(before, after);
    }
    bool succeeded = false;
    int failed_runs = 0;
    for (int n = 1; n <= 200 && !succeeded; ++n) {
      const std::string fault = std::to_string(n) + ":" + kErrors[n % 3];
      SCOPED_TRACE(fault);
      TempDir dir;
      CopyFolder(prepared.path(), dir.path());
      RunResult r = RunIn(dir, scenario.tool, scenario.args, scenario.input, fault);
      Snapshot now = Take(dir.path());
      for (const auto& [path, bytes] : now) {
        bool as_before = before.count(path) && before.at(path) == bytes;
        bool as_after = after.count(path) && after.at(path) == bytes;
        EXPECT_TRUE(as_before || as_after) << path << (before.count(path) || after.count(path) ? " is damaged"
                                                                                               : " is left over");
      }
      for (const auto& [path, bytes] : before) {
        if (!now.count(path)) {
          EXPECT_EQ(after.count(path), 0u) << path << " is lost";
        }
      }
      const std::string all = r.out + r.err;
      if (r.exit_code == 0) {
        EXPECT_EQ(now, after) << "a failed write passed for a success:\n" << all;
        succeeded = true;
        continue;
      }
      ++failed_runs;
      EXPECT_GT(r.exit_code, 0) << all;
      EXPECT_EQ(all.find("Done."), std::string::npos) << all;
      EXPECT_TRUE(all.find("Cannot write file") != std::string::npos ||
                  all.find("Cannot create file") != std::string::npos)
          << all;
      EXPECT_EQ(r.err.rfind(std::string(scenario.tool) + ": ", 0), 0u) << all;
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GE(failed_runs, 5);
  }
}

}  // namespace
}  // namespace jf
