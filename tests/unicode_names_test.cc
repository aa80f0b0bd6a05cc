// File and folder names with letters of any script, given on the command line and found by wildcards: each tool
// reads and writes them (on Windows through the system's UTF-16 calls) and names them in its lines as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jfile/model/field_types.h"
#include "jfile/model/jfile.h"
#include "testing/test_util.h"

namespace jf {
namespace {

using jf::testing::FileExists;
using jf::testing::FsPath;
using jf::testing::RunOptions;
using jf::testing::RunProgram;
using jf::testing::RunResult;
using jf::testing::TempDir;
using jf::testing::ToolPath;

constexpr char kDatabase[] = "Données Ünï.pdb";

void MakeDatabase(const std::string& path) {
  TJFILE db;
  db.CreateNew(path);
  db.SetFieldCount(2);
  db.SetFieldName("Item", 1);
  db.SetFieldName("Kind", 2);
  db.SetFieldType(field_type::kList, 2);
  db.SetPopupValue("Tool", 1, 2);
  db.SetRecordCount(2);
  db.SetFieldValue("Hammer", 1, 1);
  db.SetFieldValue("Tool", 2, 1);
  db.SetFieldValue("Caf\xE9", 1, 2);
  db.SaveAs("Stock");
}

std::vector<std::vector<std::string>> Records(const std::string& path) {
  TJFILE db;
  db.OpenFile(path);
  std::vector<std::vector<std::string>> records;
  for (int r = 1; r <= db.RecordCount(); ++r) records.push_back({db.GetFieldValue(1, r), db.GetFieldValue(2, r)});
  return records;
}

TEST(UnicodeNames, EveryToolReadsAndWritesNamesInAnyScript) {
  TempDir dir;
  std::filesystem::create_directory(FsPath(dir.File("Копия")));
  MakeDatabase(dir.File(kDatabase));
  struct Run {
    const char* tool;
    std::vector<std::string> args;
    std::vector<std::string> made;  // files the run leaves, below the folder
  } runs[] = {
      {"ostrin", {"Donn*"}, {"Données Ünï.CSV", "Données Ünï.DEF"}},
      {"ambrel", {"Données Ünï.CSV", "Копия/日本"}, {"Копия/日本.PDB"}},
      {"velmar", {"Копия/日本"}, {"Копия/日本.HTM"}},
      {"dornik", {"Donn*", "Копия/", "/V6"}, {"Копия/Données Ünï.pdb"}},
      {"tovaly", {"Копия/Données Ünï", "Копия/日本"}, {}},
      {"dbdump", {"Копия/日本"}, {}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.tool);
    RunOptions options;
    options.cwd = dir.path();
    RunResult r = RunProgram(ToolPath(run.tool), run.args, options);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const std::string& name : run.made) EXPECT_TRUE(FileExists(dir.File(name))) << name;
  }
  const std::vector<std::vector<std::string>> expected = {{"Hammer", "Tool"}, {"Caf\xE9", ""}};
  EXPECT_EQ(Records(dir.File("Копия/日本.PDB")), expected);
  EXPECT_EQ(Records(dir.File("Копия/Données Ünï.pdb")), expected);
}

}  // namespace
}  // namespace jf
