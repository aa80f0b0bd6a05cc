// velmar: renders JFile databases as HTML tables, with every field or with the fields an include or exclude
// list names.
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
#include "jfile/interchange/table_export.h"
#include "jfile/interchange/text_dialect.h"
#include "jfile/model/jfile.h"
#include "platform/file_io.h"
#include "platform/std_output.h"

namespace jf {
namespace {

const ToolInfo kVelmar = {
    "velmar",
    "Velmar/32 1.32",
    {
        "Calling syntax:",
        "  Velmar <InpName> [<OutName>] [/-<Field>,<Field> | /+<Field>,<Field>]",
        "",
        "Default file type for <InpName> is .PDB",
        "Default file type for <OutName> is .HTM",
        "",
        "Default directory for <OutName> is same as <InpName>",
        "",
        "<InpName> can contain wild cards. If so, <OutName> must either be omitted, or",
        "a star (to specify \"omitted\"), or specify an existing directory.",
        "",
        "The /+<Field>,<Field> defines a list of field names that should be exported.",
        "The /-<Field>,<Field> defines a list of field names that should NOT be exported.",
        "",
        "When specifying /+ *only* the fields given will be exported.",
        "When specifying /- *all* fields *except* the ones listed will be exported.",
        "",
        "These two switches are mutually exclusive - you can only specify one of them.",
    },
    {"Options of this edition:", "  /UTF8  write the HTML table in UTF-8"},
};

constexpr int kMaxPositional = 2;
constexpr size_t kMaxPatterns = 50;
constexpr char kOutputExtension[] = "HTM";
constexpr char kInvalidList[] = "Invalid include/exclude list: ";

// The include/exclude list: with include, only the fields a pattern matches are exported; without, all but those.
struct FieldList {
  bool include = true;
  std::vector<std::string> patterns;  // upper case, sign removed
};

// The list option's text after its slash (its sign first), cut at commas. Raises ECommandLineError for more
// patterns than a list holds.
FieldList ParseFieldList(const std::string& text) {
  const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
  if (count > kMaxPatterns) {
    throw ECommandLineError("Too many fields in include/exclude list: " + IntegerText(static_cast<int32_t>(count)) +
                      " (at most " + IntegerText(static_cast<int32_t>(kMaxPatterns)) + ")");
  }
  FieldList list;
  list.include = text[0] == '+';
  size_t start = 1;
  for (size_t i = 0; i < count; ++i) {
    const size_t comma = std::min(text.find(',', start), text.size());
    list.patterns.push_back(UpperText(text.substr(start, comma - start)));
    start = comma + 1;
  }
  return list;
}

// The exported field numbers in ascending order. A pattern selects a field whose name begins with it, or, for a
// pattern beginning with "*", contains the rest of it (letter case ignored); an empty pattern ends the list.
std::vector<int32_t> Selection(const TJFILE& db, const std::optional<FieldList>& list) {
  std::vector<bool> included(static_cast<size_t>(db.GetFieldCount()), !list || !list->include);
  if (list) {
    for (const std::string& pattern : list->patterns) {
      if (pattern.empty()) break;
      for (int i = 1; i <= db.GetFieldCount(); ++i) {
        if (MatchStars(UpperText(db.GetFieldName(i)), pattern) == 1) {
          included[static_cast<size_t>(i - 1)] = list->include;
        }
      }
    }
  }
  std::vector<int32_t> selection;
  for (int i = 1; i <= db.GetFieldCount(); ++i) {
    if (included[static_cast<size_t>(i - 1)]) selection.push_back(i);
  }
  return selection;
}

// The HTML name for input: OutName (omitted when empty, "*" or an option) as OutputNameFromArg makes it.
std::string OutputName(const std::string& input) {
  const std::string out = Arg(2);
  return OutputNameFromArg(input, IsOptionWord(out) ? std::string() : out, kOutputExtension);
}

// Why the HTML file may not be written at out: it is the database being read, or another Palm database.
std::string OutputProblem(const std::string& input, const std::string& out) {
  if (SameFileName(out, input)) return out + " is the database being exported, not overwritten";
  return OutputRefusal(out, OutputKind::kText);
}

// Exports one database; false when it failed.
bool ExportFile(const std::string& input, const std::optional<FieldList>& list, TextDialect dialect) {
  Out("Parsing " + input);
  TJFILE db(LibraryGeneration::kEarlier);
  try {
    db.OpenFile(input);
  } catch (const EError& error) {
    ReportFileError(error.what());
    return false;
  }
  const std::vector<int32_t> selection = Selection(db, list);
  if (selection.empty()) {
    ReportFileError(list ? "the field list selects no field of the database, nothing written"
                         : "the database has no fields, nothing written");
    return false;
  }
  const std::string out = OutputName(input);
  if (std::string problem = OutputProblem(input, out); !problem.empty()) {
    ReportFileError(problem);
    return false;
  }
  OutLine();
  // An error while writing ends the run; the open line is ended before the error is reported.
  Out("Writing " + out);
  ExportHTML(db, selection, out, dialect);
  OutLine();
  return true;
}

int RunVelmar() {
  // Taken out first, so that the list option is still the last parameter.
  const TextDialect dialect = TakeDialectOption();
  PrintBanner(kVelmar);
  const std::string name = Arg(1);
  if (name.empty()) {
    PrintUsage(kVelmar);
    return 0;
  }

  // The last parameter is the field list when it has the form of an option; an absolute path is a file name.
  std::optional<FieldList> list;
  const std::string last = Arg(ArgCount());
  if (IsOptionWord(last)) {
    const std::string text = last.substr(1);
    if (text.empty() || (text[0] != '+' && text[0] != '-')) {
      OutLine(kInvalidList + text);
      return kExitBadParameter;
    }
    list = ParseFieldList(text);
  }
  if (TooManyArguments(kMaxPositional + (list ? 1 : 0))) return kExitTooManyArguments;
  // The list is the last word; when it is the only one it also stands as the input name, which matches no file.
  RefuseUnknownOptions([&](int position, const std::string&) { return list && position == ArgCount(); });

  const std::optional<std::string> found = FindInputName(name, kDatabaseExtension);
  if (!found) return kExitNoSuchFile;
  // Databases are only read: a read-only database still exports.
  SetDefaultFileOpenMode(FileOpenMode::kReadOnly);
  return FinishFileRun(ForEachMatch(
      *found, kAnyFile, [&list, dialect](const std::string& input) { return ExportFile(input, list, dialect); }));
}

}  // namespace
}  // namespace jf

int main(int argc, char** argv) { return jf::RunTool(jf::kVelmar, argc, argv, jf::RunVelmar); }
