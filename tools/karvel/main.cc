// karvel: splits a JFile database into one database per value of a popup field, asking for the field and for
// each output's file name (remembered in Karvel.INI, so that /AUTO repeats the split without questions).
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/both_cores.h"
#include "common/command_line.h"
#include "base/errors.h"
#include "common/file_names.h"
#include "common/file_system.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/tool_main.h"
#include "console/key_translation.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/screen_size.h"
#include "console/terminal_keys.h"
#include "jfile/container/output_guard.h"
#include "jfile/model/jfile.h"
#include "platform/console_text.h"
#include "platform/file_io.h"
#include "platform/key_input.h"
#include "platform/std_output.h"
#include "platform/terminal.h"
#include "tools/karvel/split.h"

namespace jf {
namespace {

const ToolInfo kKarvel = {
    "karvel",
    "Karvel/32 1.32",
    {
        "Calling syntax:",
        "  Karvel <DataBase> [<OutDir>] [/AUTO] [/V3|/V4]",
        "",
        "Karvel will take a JFile Pro database, and split it into several.",
        "",
        "The split is done according to a field of type Popup. If there are",
        "more than one Popup field, you are prompted as to which one you want",
        "to base the split on.",
        "",
        "For each value in the Popup list, a seperate .PDB file is created where",
        "all the records with a given Popup value are stored in the same output file.",
        "",
        "All fields are exported to the new databases, except the one Popup field",
        "on which the split is based.",
        "",
        "If you specify /AUTO and split field and output file names have already",
        "been defined on a previous run, the conversion executes without user",
        "intervention.",
        "",
        "/V3 or /V4 saves in JFile 3.x or 4.x instead of the default 5.x format.",
    },
};

constexpr char kSettingsFile[] = "Karvel.INI";
constexpr char kDefaultKey[] = "Default";
constexpr char kAutoOption[] = "/AUTO";
constexpr char kEscEcho[] = "\x18" "C";
constexpr int kDefaultVersion = 5;
constexpr int kMaxPositional = 3;
constexpr int kExitNoDatabase = 2;
constexpr int kExitNothingToSplit = 1;  // no popup field to split by, or more than the menu holds
constexpr int kExitTooManyFieldsForV3 = 2;
constexpr int kExitEsc = 27;
constexpr int kMaxOutputNameLength = 255;
constexpr size_t kLongestFileName = 255;  // bytes in one name of a folder, the output's ".PDB" included
// A name field narrower than this (after a long popup value) starts on the next line instead.
constexpr int kMinNameWidth = 12;

// The keyboard and screen of the name questions: the line editor on the terminal's current row, or, when
// standard output is no terminal, on a screen nobody sees (the finished name is then written as a line).
class NameConsole {
 public:
  NameConsole()
      : session_(Vt100Screen::RestoreText()),
        on_terminal_(StdOutIsTerminal()),
        charset_(CurrentConsoleCharset()),
        table_(EditorKeyTable()),
        reader_(keys_, table_),
        screen_(on_terminal_ ? std::unique_ptr<Screen>(new Vt100Screen(true))
                             : std::unique_ptr<Screen>(new MemoryScreen(ScreenWidth(), ScreenHeight()))),
        editor_(ScreenEditorHooks(*screen_, [this] { return reader_.ReadEditKey(); })) {}

  ConsoleCharset charset() const { return charset_; }

  // Edits a code page 850 name in a field of width columns at column x; none after Esc.
  std::optional<std::string> Edit(int x, int width, const std::string& name) {
    uint8_t key = 0;
    editor_.SetWidth(width);
    std::string edited = editor_.EditLine(x, 1, name, kMaxOutputNameLength, 1, kFileNameChars, CharSet(), &key);
    if (key == LineEditor::kEsc) return std::nullopt;
    return edited;
  }

  // Shows the final name (code page 850) from column x and ends the line.
  void Finish(int x, const std::string& shown) {
    if (on_terminal_) screen_->MoveCursor(x, 1);
    Out(Cp850ToConsole(shown, charset_));
    if (on_terminal_) Out(kClearToEndOfLine);
    OutLine();
  }

 private:
  TerminalSession session_;
  bool on_terminal_;
  ConsoleCharset charset_;
  StdInKeyEventSource keys_;
  KeyMacroTable table_;
  EditKeyReader reader_;
  std::unique_ptr<Screen> screen_;
  LineEditor editor_;
};

// The remembered value of key in the database's section; empty when none. A blank section or key would make the
// settings file answer with a section or key name instead, so such a key is never read nor written.
// The settings file is read once per run; each answer that changes it is written at once.
HeldProfile& Settings() {
  static HeldProfile settings(kSettingsFile);
  return settings;
}

std::string Recall(const std::string& section, const std::string& key) {
  if (Trimmed(section).empty() || Trimmed(key).empty()) return std::string();
  return Settings().Read(section, key, "");
}

// Set when an answer could not be written to the settings file; the run then ends with an error after its
// outputs are written, so a failed write never passes unnoticed.
bool g_settings_unsaved = false;

void Remember(const std::string& section, const std::string& key, const std::string& value) {
  if (Trimmed(section).empty() || Trimmed(key).empty()) return;
  // A key the file cannot hold (a value with "=" or a line break) is simply not remembered.
  if (ProfileDocument probe; !probe.Set(section, key, value)) return;
  if (!Settings().Write(section, key, value)) g_settings_unsaved = true;
}

// Asks which popup field to split by (only with two or more); none after Esc.
std::optional<int> ChooseSplitField(const std::vector<PopupField>& fields, const std::string& section,
                                    bool automatic) {
  if (fields.size() == 1) return fields.front().number;
  for (const std::string& line : MenuLines(fields, ScreenWidth())) OutLine(line);

  const std::string keys(kMenuKeys, fields.size());
  // A remembered choice that names no listed field (the database or the settings changed) counts as none.
  std::string remembered = Recall(section, kDefaultKey);
  char remembered_key = remembered.empty() ? '\0' : UpperText(remembered.substr(0, 1))[0];
  if (keys.find(remembered_key) == std::string::npos) remembered_key = '\0';

  OutLine();
  Out("Which field do you want to split the database according to");
  if (remembered_key) Out(std::string(" (<RETURN> for ") + remembered_key + ")");
  Out(": ");
  FlushOut();
  char chosen = '\0';
  if (automatic && remembered_key) chosen = remembered_key;
  while (!chosen) {
    int key = ReadSingleKey();
    if (key == kKeyEsc) {
      OutLine(Cp850ToConsole(kEscEcho, CurrentConsoleCharset()));
      return std::nullopt;
    }
    if (key == kKeyReturn) {
      chosen = remembered_key;
      continue;
    }
    if (key == kKeyNone) continue;
    if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    if (keys.find(static_cast<char>(key)) != std::string::npos) chosen = static_cast<char>(key);
  }
  OutLine(std::string(1, chosen));
  Remember(section, kDefaultKey, std::string(1, chosen));
  return fields[keys.find(chosen)].number;
}

// An output being built: its file, and the popup value it is for.
struct Output {
  std::string file;
  std::string value;
  std::unique_ptr<TJFILE> db;
};

// Output names are UTF-8 text in any locale: in the settings file and as file names. The editor works on code
// page 850; these convert between the two.
std::string NameToCp850(const std::string& name) { return ConsoleToCp850(name, ConsoleCharset::kUtf8); }
std::string Cp850ToName(const std::string& cp850) { return Cp850ToConsole(cp850, ConsoleCharset::kUtf8); }

// A name as the console shows it: UTF-8 as it is, its code page 850 bytes on a code page 850 console.
std::string NameOnConsole(const std::string& name, ConsoleCharset charset) {
  return charset == ConsoleCharset::kUtf8 ? name : NameToCp850(name);
}

// Why name cannot be the output file for value (empty when it can); settings receives what an existing file
// of that name keeps.
std::string NameProblem(const std::string& name, const std::string& file, const std::string& value,
                        const std::string& source_file, const std::vector<Output>& outputs,
                        const ConsoleCharset charset, OutputSettings* settings) {
  if (name.empty()) return "An output file needs a name; give \"" + value + "\" one.";
  const std::string cp850 = NameToCp850(name);
  if (Cp850ToName(cp850) != name || KeepChars(cp850, kFileNameChars) != cp850) {
    return "\"" + NameOnConsole(name, charset) + "\" is no valid output file name; give \"" + value +
           "\" another.";
  }
  if (FileNamePart(file).size() > kLongestFileName) {
    return "\"" + NameOnConsole(name, charset) + "\" is too long for a file name; give \"" + value +
           "\" a shorter one.";
  }
  if (SameIgnoringAsciiCase(file, source_file)) {
    return file + " is the database being split; give \"" + value + "\" another name.";
  }
  for (const Output& other : outputs) {
    if (other.db && SameIgnoringAsciiCase(other.file, file)) {
      return file + " is already the output for \"" + other.value + "\"; give \"" + value + "\" another name.";
    }
  }
  if (IsDirectory(file)) return file + " is a folder; give \"" + value + "\" another name.";
  if (!PlainFileIsPresent(file)) return std::string();
  std::string refusal = OutputRefusal(file, OutputKind::kDatabase);
  if (!refusal.empty()) return refusal + "; give \"" + value + "\" another name.";
  if (IsReadOnlyFile(file)) return file + " is read-only; give \"" + value + "\" another name.";
  try {
    TJFILE existing(LibraryGeneration::kEarlier);
    existing.OpenFile(file);
    for (int j = 1; j <= existing.GetFieldCount() && j <= kMaxFields; ++j) {
      settings->widths[static_cast<size_t>(j - 1)] = existing.GetFieldWidth(j);
    }
    settings->category = existing.GetCategory();
    settings->read_only = existing.GetReadOnly();
  } catch (const EError& error) {
    return file + " cannot be replaced (" + error.what() + "); give \"" + value + "\" another name.";
  }
  return std::string();
}

// Why the database cannot be split, as the exit code of the run after the line that says so; none when it can.
std::optional<int> RefuseSplit(const TJFILE& source, const std::vector<PopupField>& fields, int version) {
  if (fields.empty()) {
    OutLine("There are no fields in that database of type Popup List!");
    return kExitNothingToSplit;
  }
  if (static_cast<int>(fields.size()) > kMaxPopupFields) {
    OutLine("Too many fields of type Popup List!");
    return kExitNothingToSplit;
  }
  if (version == 3 && source.GetFieldCount() - 1 > kMaxFieldsStd) {
    OutLine("The split databases would have " + std::to_string(source.GetFieldCount() - 1) +
            " fields, more than the JFile 3.x format holds (" + std::to_string(kMaxFieldsStd) + ")!");
    return kExitTooManyFieldsForV3;
  }
  return std::nullopt;
}

// The database's section of the settings file; a database without a name is known by its file name.
std::string SectionOf(const TJFILE& source, const std::string& database) {
  std::string section = source.Header().name;
  if (Trimmed(section).empty()) {
    section = FileNamePart(database);
    section.resize(std::min(section.rfind('.'), section.size()));
  }
  return section;
}

// What the questions for the output names share.
struct SplitRun {
  const TJFILE& source;
  std::string database;  // the source's file
  std::string section;   // its section of the settings file
  std::string folder;    // where the outputs go
  int split = 0;         // the popup field split by
  size_t width = 0;      // the longest popup value, so that the names stand in one column
  bool automatic = false;
};

// Asks for the name of the output for popup value k (with /AUTO, takes the remembered one) until it names a file
// that may be written, remembers it and makes the output; false after Esc.
bool NameOutput(const SplitRun& run, int k, NameConsole& console, std::vector<Output>& outputs) {
  const TJFILE& source = run.source;
  const std::string value = source.GetFullPopupValue(k, run.split);
  const std::string shown_value = DatabaseTextToConsole(value);
  const std::string remembered = Recall(run.section, value);
  bool use_remembered = run.automatic && !remembered.empty();
  std::string proposal = remembered.empty()
                             ? KeepChars(DatabaseTextToConsole(value, false, ConsoleCharset::kCodePage850),
                                         kFileNameChars)
                             : NameToCp850(remembered);
  std::string name;
  std::string file;
  OutputSettings settings;
  for (;;) {
    const std::string prefix = PadTo(value, static_cast<int>(run.width)) + " : ";
    Out(DatabaseTextToConsole(prefix));
    int x = static_cast<int>(prefix.size()) + 1;
    int field_width = ScreenWidth() - x;
    if (field_width < kMinNameWidth) {
      OutLine();
      x = 1;
      field_width = ScreenWidth() - 1;
    }
    if (use_remembered) {
      name = remembered;
    } else {
      std::optional<std::string> edited = console.Edit(x, field_width, proposal);
      if (!edited) {
        console.Finish(x, Trimmed(PadTo(proposal, field_width)));
        OutLine();
        OutLine(Cp850ToConsole(kEscEcho, console.charset()));
        return false;
      }
      name = Cp850ToName(*edited);
    }
    console.Finish(x, Trimmed(PadTo(NameToCp850(name), field_width)));
    name = Trimmed(name);
    file = FullFileName(OutputFileFor(run.folder, name));  // an existing file keeps its letter case
    settings = OutputSettings{};
    settings.category = source.GetCategory();
    settings.read_only = source.GetReadOnly();
    std::string problem = NameProblem(name, file, shown_value, run.database, outputs, console.charset(), &settings);
    if (problem.empty()) break;
    OutLine(problem);
    use_remembered = false;
    proposal = NameToCp850(name);
  }
  Remember(run.section, value, name);
  Output& output = outputs[static_cast<size_t>(k - 1)];
  output.file = file;
  output.value = shown_value;
  output.db = NewOutputDatabase(source, run.split, settings, file,
                                OutputDatabaseName(ConsoleToWindows1252(name, ConsoleCharset::kUtf8)));
  return true;
}

// Puts each record into the output of its value and saves every output in the layout /V names.
void SaveOutputs(const TJFILE& source, int split, const std::vector<int>& entries, std::vector<Output>& outputs,
                 int version) {
  std::vector<bool> has_output;
  for (const Output& output : outputs) has_output.push_back(output.db != nullptr);
  const std::vector<std::vector<int>> records = RecordsOfOutputs(source, split, entries, has_output);
  const std::optional<DataBaseMode> mode = LayoutOfVersionOption(version);
  // The outputs are filled and saved side by side on both cores, each core taking the next output not yet begun:
  // while one waits for the disk to take a file, the other makes the next. An output's records are held only
  // while it is made, so the memory they take is that of two outputs, not of all. Once a save fails no other is
  // begun.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  SplitOnBothCores(2, 2, [&](size_t, size_t) {
    try {
      for (size_t k = next++; k < outputs.size() && !failed; k = next++) {
        Output& output = outputs[k];
        if (!output.db) continue;
        CopyRecords(source, split, records[k], *output.db);
        if (mode) output.db->SetDataBaseMode(*mode);
        output.db->SaveAs(output.db->Header().name);
        output.db.reset();
      }
    } catch (...) {
      failed = true;
      throw;
    }
  });
}

int RunKarvel() {
  PrintBanner(kKarvel);
  const int version = SwitchNumber("V", kDefaultVersion);
  if (Arg(1).empty()) {
    PrintUsage(kKarvel);
    return 0;
  }
  if (TooManyArguments(kMaxPositional)) return kExitTooManyArguments;
  RefuseUnknownOptions(
      [](int n, const std::string& w) { return n >= 2 && n == ArgCount() && UpperText(w) == kAutoOption; });

  const std::string database = ExpandInputName(Arg(1), kDatabaseExtension);
  if (!PlainFileIsPresent(database)) {
    OutLine("Database file " + QuoteIfBlank(database) + " does not exist!");
    return kExitNoDatabase;
  }
  SetDefaultFileOpenMode(FileOpenMode::kReadOnly);  // neither the source nor an existing output is written here
  TJFILE source(LibraryGeneration::kEarlier);
  source.OpenFile(database);

  const std::vector<PopupField> fields = FindPopupFields(source);
  if (std::optional<int> refused = RefuseSplit(source, fields, version)) return *refused;

  const int last = ArgCount();
  const bool automatic = last >= 2 && UpperText(Arg(last)) == kAutoOption;
  const std::string section = SectionOf(source, database);
  std::optional<int> split = ChooseSplitField(fields, section, automatic);
  if (!split) return kExitEsc;

  const int popup_count = source.PopupCount(*split);
  size_t width = 0;
  for (int k = 1; k <= popup_count; ++k) width = std::max(width, source.GetFullPopupValue(k, *split).size());
  const bool folder_given = last >= 2 && !(automatic && last == 2) && IsDirectory(Arg(2));
  const std::string folder = folder_given ? TrueCasePath(Arg(2)) : FilePathPart(database);
  const SplitRun run{source, database, section, folder, *split, width, automatic};

  // An entry is carried when some record's value is its text (records stand for the first entry of a text).
  const std::vector<int> entries = EntriesOfRecords(source, *split);
  std::vector<bool> carried(static_cast<size_t>(popup_count) + 1, false);
  for (int entry : entries) carried[static_cast<size_t>(entry)] = true;

  NameConsole console;
  std::vector<Output> outputs(static_cast<size_t>(popup_count));
  std::set<std::string> asked;
  for (int k = 1; k <= popup_count; ++k) {
    const std::string value = source.GetFullPopupValue(k, *split);
    // A value no record carries gets no output; a repeated entry neither: its records all go to the first.
    if (!carried[static_cast<size_t>(k)] || !asked.insert(value).second) continue;
    if (!NameOutput(run, k, console, outputs)) return kExitEsc;
  }

  SaveOutputs(source, *split, entries, outputs, version);
  if (g_settings_unsaved) {
    ErrLine(std::string(kKarvel.program) + ": Cannot write file " + ProfileFilePath(kSettingsFile) +
            "; the answers were not remembered");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace jf

int main(int argc, char** argv) { return jf::RunTool(jf::kKarvel, argc, argv, jf::RunKarvel); }
