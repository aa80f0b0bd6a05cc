// Ambrel: converts CSV files, with their optional DEF files, into JFile databases.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/command_line.h"
#include "base/errors.h"
#include "common/file_names.h"
#include "common/file_system.h"
#include "common/settings.h"
#include "common/tool_main.h"
#include "jfile/container/output_guard.h"
#include "jfile/container/pdb_file.h"
#include "jfile/interchange/def_format.h"
#include "jfile/interchange/text_dialect.h"
#include "jfile/model/jfile.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"
#include "platform/std_output.h"
#include "tools/ambrel/database_builder.h"
#include "tools/ambrel/input_reader.h"

namespace jf {
namespace {

const ToolInfo kInfo = {
    "ambrel",
    "Ambrel/32 1.35",
    {
        "Calling syntax:",
        "  Ambrel <InpName> [<OutName> [<DatabaseName> [<Filter>]]] [/V3|/V4]",
        "",
        "Default file type for <InpName> is .CSV",
        "Default file type for <OutName> is .PDB",
        "",
        "Default directory for <OutName> is the same directory as <InpName>",
        "Default database name is \"JFile Pro Database\", unless another title",
        "  is found in the .DEF file.",
        "Default is to do no filtering.",
        "",
        "<InpName> can contain wild cards. If so, <OutName> must either be omitted, or",
        "a star (to specify \"omitted\"), or specify an existing directory.",
        "",
        "In addition to reading <InpName>, the program wil also read a .DEF file either",
        "one with the same name as <OutName>, or - if no such file exists - one with the",
        "same name as <InpName>.",
        "",
        "If you specify a filter, only records which start with the specified",
        "characters in their first field is included in the output .PDB file.",
        "",
        "If you only want to specify <InpName> and <Filter>, enter \"*\" for the other",
        "options. Likewise, if you only want to specify <InpName> and <DataBaseName>.",
        "",
        "Remember that if any parameter contains spaces, you should enclose it in",
        "double quotes (as in Ambrel MYLIST * \"My Database\").",
        "",
        "By default, Ambrel will create JFile 5.0 databases, but you can override",
        "this by specifying /V3 or /V4 on the command line.",
    },
    {"Options of this edition:",
     "  /UTF8  read the CSV and DEF files in UTF-8, as \"ostrin /UTF8\" and spreadsheets write them"}};

constexpr int kMaxPositional = 5;
constexpr char kInputExtension[] = "CSV";
constexpr char kDefExtension[] = "DEF";
constexpr char kStripFilter[] = "-";
// Notes start an indented line of their own under the line they belong to.
constexpr char kNoteStart[] = "\n  ";

// A positional argument, with "*" standing for an omitted one.
std::string OptionalArg(int n) {
  std::string value = Arg(n);
  return value == kOmittedArg ? std::string() : value;
}

// The database name for input: OutName, placed in the input's folder when it has no folder of its own; a folder
// gets the input's name.
std::string OutputName(const std::string& input) {
  std::string out = OptionalArg(2);
  if (FilePathPart(out).empty()) out = FilePathPart(input) + out;
  if (FileNamePart(out).empty()) out = ForceExtension(TrueCasePath(out) + FileNamePart(input), kDatabaseExtension);
  return FullFileName(DefaultExtension(out, kDatabaseExtension));
}

// The DEF file beside the output, else the one beside the input; empty when neither exists.
std::string DefFileName(const std::string& input, const std::string& output) {
  std::string name = ForceExtension(output, kDefExtension);
  if (!PlainFileIsPresent(name)) name = ForceExtension(input, kDefExtension);
  return PlainFileIsPresent(name) ? FullFileName(name) : std::string();
}

// Shows a note at once on an indented line of its own.
void PrintNote(const std::string& note) { Out(kNoteStart + note); }

// Converts one CSV file; false when it failed.
bool ConvertFile(const std::string& input, const ReaderOptions& options, int version, AmbrelTables& tables) {
  const std::string output = OutputName(input);
  tables.ResetForFile();

  Out("Reading " + input);
  if (!options.filter.empty()) Out(" (filtering \"" + options.filter + "\"");
  // Mapped, not copied, and only read: the values the reader cleans are copied into the room after the file's
  // bytes, which is as large as they are; the others stay views.
  BytesWithRoom bytes = MapWholeFileWithRoom(input, FileOpenMode::kReadOnly);
  // A Palm database read as CSV text would only give nonsense, and its output could be the database itself.
  if (IsPalmDatabaseImage(bytes.bytes.bytes)) {
    ReportFileError(input + " is a Palm database, not a CSV file");
    return false;
  }
  // A DEF file or a plain spreadsheet export has no quoted field names and gives no database; UTF-8 text that
  // the database cannot hold gives none either.
  bool is_csv = false;
  try {
    is_csv = ReadCsvText(std::move(bytes), input, options, tables, PrintNote);
  } catch (const EFormatError& error) {
    ReportFileError(error.what());
    return false;
  }
  if (!is_csv) {
    ReportFileError(input + " has no quoted field names: not a CSV file of this format");
    return false;
  }
  OutLine();

  const std::string def_name = DefFileName(input, output);
  ProfileDocument def;
  if (!def_name.empty()) {
    Out("Reading " + def_name);
    try {
      if (!LoadDefDocument(def, def_name, options.dialect, def_name + ", ")) {
        throw EFOpenError("Cannot open file " + def_name);
      }
    } catch (const EFormatError& error) {
      ReportFileError(error.what());
      return false;
    }
  }
  // The types the DEF gives are not inferred first (without a DEF, the empty document gives none).
  InferTypes(tables, DefTypeCodes(def, tables.field_count));
  if (!def_name.empty()) {
    ReadDefDocument(def, def_name, tables, PrintNote);
    OutLine();
  }

  Out("Writing " + output + VersionNote(version));
  if (const std::string refusal = OutputRefusal(output, OutputKind::kDatabase); !refusal.empty()) {
    ReportFileError(refusal);
    return false;
  }
  if (const std::string note = DroppedFieldsNote(tables.field_count, version); !note.empty()) PrintNote(note);
  TJFILE db;
  db.CreateNew(output);
  FillDatabase(db, tables, version);
  // The database holds every value now: the CSV text goes before the database's image is made.
  tables.lines.Clear();
  std::string name = OptionalArg(3).substr(0, pdb_layout::kMaxNameLength);
  if (name.empty()) name = tables.title;
  db.SaveAs(name);
  OutLine();
  OutLine();
  return true;
}

int Run() {
  const int version = SwitchNumber("V", kDefaultVersion);
  const TextDialect dialect = TakeDialectOption();
  // Positions 3 to 5 are texts (database name, filter, "-"), not file names.
  const OptionTaken texts = [](int position, const std::string&) { return position >= 3; };
  int exit_code = 0;
  const std::optional<std::string> name = StartFileTool(kInfo, kMaxPositional, kInputExtension, &exit_code, texts);
  if (!name) return exit_code;

  ReaderOptions options;
  options.length_limit = FieldLengthLimit(version);
  options.filter = OptionalArg(4);
  options.strip_filter = Arg(5) == kStripFilter;
  options.dialect = dialect;
  AmbrelTables tables;
  return FinishFileRun(ForEachMatch(
      *name, kAnyFile, [&](const std::string& input) { return ConvertFile(input, options, version, tables); }));
}

}  // namespace
}  // namespace jf

int main(int argc, char** argv) { return jf::RunTool(jf::kInfo, argc, argv, jf::Run); }
