// The splitter's work on databases: the popup fields a split can follow, the field menu, the output file and
// database names, and the copying of structure and records into one database per popup value.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/strings.h"
#include "jfile/model/jfile.h"

namespace jf {

// The characters an output file name may hold, as code page 850 bytes.
inline constexpr CharSet kFileNameChars = CharSet()
                                              .Add(' ').Add('!').Add('$').Add('&').Add('(').Add(')')
                                              .AddRange(',', '.')
                                              .AddRange('0', '9')
                                              .AddRange('A', 'Z')
                                              .Add('_')
                                              .AddRange('a', 'z')
                                              .AddRange(0x80, 0x9B)
                                              .Add(0x9D)
                                              .AddRange(0xA0, 0xA7);

// Field k of the menu is chosen with the k-th character.
inline constexpr char kMenuKeys[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int kMaxPopupFields = 35;
inline constexpr int kMenuNameWidth = 20;

struct PopupField {
  int number = 0;    // the field's number in the source
  std::string name;  // as the database holds it
};

// The fields of type Popup List, in field order.
std::vector<PopupField> FindPopupFields(const TJFILE& db);

// The menu lines: entries "<key>: <name padded to 20>", as many to a line as fit below the screen width; every
// line but the last without trailing blanks. Names are shown in the console's character set.
std::vector<std::string> MenuLines(const std::vector<PopupField>& fields, int screen_width);

// The output file for a name: folder + name, with ".PDB" added unless the name ends in it already (a name such as
// "St. Louis" stays a database file: "St. Louis.PDB").
std::string OutputFileFor(const std::string& folder, const std::string& name);
// The database name of an output (Windows-1252 text of the name without the added ".PDB", at most 31 characters).
std::string OutputDatabaseName(const std::string& name_1252);

// What an output takes over from an existing file of its name: its column widths (0: the source field's width),
// category and read-only flag.
struct OutputSettings {
  std::array<int, kMaxFields> widths{};
  int category = 0;
  bool read_only = false;
};

// A new, empty output database destined for file, with the settings and every field of source but the split
// field (names, types, popup lists, widths). Nothing is written until it is saved.
std::unique_ptr<TJFILE> NewOutputDatabase(const TJFILE& source, int split_field, const OutputSettings& settings,
                                          const std::string& file, const std::string& database_name);

// For each record r (at r - 1), the number of the first popup entry whose text its split field holds, or 0 when
// no entry's does. Looked up once for all that follows, on both cores for a large database.
std::vector<int> EntriesOfRecords(const TJFILE& source, int split_field);

// For each output slot (k - 1 for entry k), the numbers of the records of source it takes, in their order, from
// the records' entries: records whose output slot is not in has_output, whose value is in no entry, or whose
// field is empty go nowhere.
std::vector<std::vector<int>> RecordsOfOutputs(const TJFILE& source, int split_field, const std::vector<int>& entries,
                                               const std::vector<bool>& has_output);

// Copies the given records of source into output, which holds none yet, in their order and without the split
// field. Only source's given records are read, so outputs with no record in common may be filled side by side.
void CopyRecords(const TJFILE& source, int split_field, const std::vector<int>& records, TJFILE& output);

}  // namespace jf
