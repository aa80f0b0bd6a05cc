// tovaly: merges a second JFile database (<New>) into a first one (<Master>): new fields, popup values, records
// and values for empty fields; with /RAW, changed values of matching records field by field.
#include <string>

#include "common/command_line.h"
#include "common/file_names.h"
#include "common/file_system.h"
#include "common/strings.h"
#include "common/tool_main.h"
#include "console/screen_size.h"
#include "platform/file_io.h"
#include "platform/same_file.h"
#include "platform/std_output.h"
#include "tools/tovaly/merger.h"

namespace jf {
namespace {

const ToolInfo kTovaly = {
    "tovaly",
    "Tovaly/32 1.35",
    {
        "Calling syntax:",
        "  Tovaly <Master> <New>",
        "",
        "Tovaly will compare the records in <Master> and <New> and will add all",
        "information in <New> that is not in <Master>. This includes new fields,",
        "new records, updated fields or updated Popup lists.",
        "",
        "Fields are only updated is they are empty in <Master>.",
        "",
        "The two databases must be of identical record definition, at least up",
        "to the number of fields contained in <Master>. If there are more fields",
        "in <New> than in <Master>, the database structure is expanded with the",
        "new fields from <New>.",
        "",
        "New records are placed at their logical location (according to a certain",
        "algorithm) or at the end of the <Master> database if unable to determine",
        "logical position.",
        "",
        "New Popup List entries are added at the end of the current ones. If an entry",
        "in a Popup List only differs in case, it is updated in-place.",
    },
};

constexpr int kParameters = 2;
// A run that ends without a merge or raw update (a missing file, a conflict) tells a script so.
constexpr int kExitNoMerge = 1;

int RunTovaly() {
  MergeOptions options;
  options.version = SwitchNumber("V", 0);
  options.match_by_name = SwitchLetter('X');
  const bool raw = SwitchFlag("RAW");
  ScreenWidth();  // read at start, before anything else is written
  PrintBanner(kTovaly);
  if (ArgCount() != kParameters) {
    PrintUsage(kTovaly);
    return 0;
  }
  RefuseUnknownOptions();
  MergeNames names;
  names.master = FullFileName(DefaultExtension(Arg(1), kDatabaseExtension));
  names.update = FullFileName(DefaultExtension(Arg(2), kDatabaseExtension));
  bool present = true;
  for (const std::string& name : {names.master, names.update}) {
    if (!PlainFileIsPresent(name)) {
      OutLine("File doesn't exist: " + QuoteIfBlank(name));
      present = false;
    }
  }
  if (!present) return kExitNoMerge;
  // Merging a file into itself would only rewrite it; it is refused before either is opened.
  if (SameExistingFile(names.master, names.update)) {
    OutLine("<Master> and <New> are the same file: " + QuoteIfBlank(names.master));
    return kExitNoMerge;
  }

  // Only the master is ever written.
  SetDefaultFileOpenMode(FileOpenMode::kReadWrite);
  MergeDatabase master(true);
  master.OpenFile(names.master);
  SetDefaultFileOpenMode(FileOpenMode::kReadOnly);
  MergeDatabase update(true);
  update.OpenFile(names.update);
  FindKeyFields(master, update);
  const LineSink out = [](const std::string& line) { OutLine(line); };
  const MergeOutcome outcome =
      raw ? RawUpdate(master, update, names, options, out) : MergeDatabases(master, update, names, options, out);
  return outcome == MergeOutcome::kEnded ? kExitNoMerge : 0;
}

}  // namespace
}  // namespace jf

int main(int argc, char** argv) { return jf::RunTool(jf::kTovaly, argc, argv, jf::RunTovaly); }
