// Ostrin: converts JFile databases into a CSV file plus a DEF file.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "base/errors.h"
#include "common/file_names.h"
#include "common/file_system.h"
#include "common/strings.h"
#include "common/tool_main.h"
#include "jfile/container/output_guard.h"
#include "jfile/container/pdb_file.h"
#include "jfile/interchange/csv_export.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/text_dialect.h"
#include "jfile/model/field_types.h"
#include "platform/file_io.h"
#include "platform/std_output.h"
#include "tools/ostrin/my_jfile.h"

namespace jf {
namespace {

const ToolInfo kInfo = {
    "ostrin",
    "Ostrin/32 1.34",
    {
        "Calling syntax:",
        "  Ostrin <InpName> [<OutName>]",
        "",
        "Default file type for <InpName> is .PDB",
        "Default file type for <OutName> is .CSV",
        "",
        "Default directory for <OutName> is same as <InpName>",
        "",
        "<InpName> can contain wild cards. If so, <OutName> must either be omitted, or",
        "a star (to specify \"omitted\"), or specify an existing directory.",
        "",
        "In addition to the <OutName>, there will also be created a .DEF file with the",
        "same name as <OutName> which contains definitions from the .PDB file which are",
        "unsuitable to save in a .CSV file.",
    },
    {"Options of this edition:",
     "  /UTF8  write the CSV and DEF files in UTF-8: quotes inside values doubled, line feeds kept"}};

constexpr int kMaxPositional = 2;
constexpr char kOutputExtension[] = "CSV";

// False only when the file could be read and its type and creator are not those of a JFile database.
bool MayBeJFileDatabase(const std::string& name) {
  // A file that cannot be read, or is too short to hold the ids, goes on to the load, which says why.
  constexpr size_t kIdsEnd = pdb_layout::kCreatorOffset + std::tuple_size_v<FourBytes>;
  const std::string bytes = ReadFileHead(name, kIdsEnd);
  if (bytes.size() < kIdsEnd) return true;
  auto id_at = [&bytes](size_t offset) {
    FourBytes id;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), id.size(), id.begin());
    return id;
  };
  return LayoutOfTypeAndCreator(id_at(pdb_layout::kTypeOffset), id_at(pdb_layout::kCreatorOffset)).has_value();
}

// Why the export's files may not be written at out (an existing Palm database there, the database being read,
// or a CSV and a DEF name that lead to one file); empty when they may.
std::string OutputProblem(const std::string& input, const std::string& out) {
  const std::string csv = ExportCsvName(out);
  const std::string def = ExportDefName(out);
  for (const std::string& name : {csv, def}) {
    if (SameFileName(name, input)) return name + " is the database being exported, not overwritten";
  }
  if (SameFileName(csv, def)) return csv + " would be both the CSV and the DEF file, not written";
  std::string problem = OutputRefusal(csv, OutputKind::kText);
  if (problem.empty()) problem = OutputRefusal(def, OutputKind::kText);
  return problem;
}

// Exports one database; false when it failed.
bool ConvertFile(const std::string& input, TextDialect dialect) {
  Out("Parsing " + input);
  MyJFILE db;
  try {
    db.OpenFile(input);
  } catch (const EError& error) {
    ReportFileError(error.what());
    return false;
  }
  const std::string out = OutputNameFromArg(input, Arg(2), kOutputExtension);
  if (std::string problem = OutputProblem(input, out); !problem.empty()) {
    ReportFileError(problem);
    return false;
  }
  OutLine();
  std::vector<int32_t> selection;
  for (int i = 1; i <= db.GetFieldCount(); ++i) selection.push_back(i);
  ExportCSV(db, selection, out, dialect);
  OutLine();
  return true;
}

int Run() {
  const TextDialect dialect = TakeDialectOption();
  int exit_code = 0;
  const std::optional<std::string> name = StartFileTool(kInfo, kMaxPositional, kDatabaseExtension, &exit_code);
  if (!name) return exit_code;
  const bool wildcards = HasWildcards(*name);
  // Databases are only read: a read-only database still converts, and none is ever written.
  SetDefaultFileOpenMode(FileOpenMode::kReadOnly);
  return FinishFileRun(ForEachMatch(*name, kReadOnlyFiles, [wildcards, dialect](const std::string& input) {
    return (wildcards && !MayBeJFileDatabase(input)) || ConvertFile(input, dialect);
  }));
}

}  // namespace
}  // namespace jf

int main(int argc, char** argv) { return jf::RunTool(jf::kInfo, argc, argv, jf::Run); }
