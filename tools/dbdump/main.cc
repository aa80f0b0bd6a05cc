// dbdump: prints the header and records of a Palm database, and the structure and record table of a JFile
// database, for diagnosis.
#include <string>

#include "common/command_line.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "common/tool_main.h"
#include "jfile/container/pdb_file.h"
#include "jfile/model/jfile.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"
#include "platform/std_output.h"
#include "tools/dbdump/report.h"

namespace jf {
namespace {

const ToolInfo kDbDump{"dbdump", "", {"Usage: dbdump <file> [/I-]"}};
constexpr int kMaxArguments = 2;
const char kRawSwitch[] = "/I-";
constexpr int kExitNotADatabase = 1;

int DumpMain() {
  if (TooManyArguments(kMaxArguments)) return kExitTooManyArguments;
  RefuseUnknownOptions([](int n, const std::string& w) { return n == 2 && UpperText(w) == kRawSwitch; });
  const std::string name = DefaultExtension(Arg(1), kDatabaseExtension);
  const bool interpret = UpperText(Arg(2)) != kRawSwitch;
  SetDefaultFileOpenMode(FileOpenMode::kReadOnly);

  TJFILE jfile;
  bool as_jfile = false;
  {
    TPalmPilotDB db;
    db.OpenFile(name);
    const std::string opened_name = db.FileName();
    // A file that is no Palm database gets the header it holds, if any, and the check it fails; its "records"
    // would be garbage.
    const std::string problem = PalmDatabaseImageProblem(db.GetStream().ShareBytes().bytes.substr(db.Base()));
    if (!problem.empty()) {
      if (db.GetStream().Size() - db.Base() >= pdb_layout::kHeaderSize) PrintHeaderReport(db);
      ErrLine(kDbDump.program + ": " + opened_name + " is not a Palm database: " + problem);
      return kExitNotADatabase;
    }
    PrintHeaderReport(db);
    as_jfile = interpret && IsReportedAsJFile(db.Header());
    if (!as_jfile) PrintRecordReport(db, interpret);
    // A report of a file that another program changed while it was read is not to be trusted.
    CheckMappedFiles();
    // A JFile database is read again from the bytes already read, as a JFile database.
    if (as_jfile) jfile.OpenFileOf(db);
  }
  if (as_jfile) {
    PrintJFileReport(jfile);
    CheckMappedFiles();
  }
  return 0;
}

}  // namespace
}  // namespace jf

int main(int argc, char** argv) { return jf::RunTool(jf::kDbDump, argc, argv, jf::DumpMain); }
