// The merger's work on two open databases: the key fields, record keys and group keys that pair and place
// records, the merge of <New> into <Master> (fields, popup lists, records, empty values), the raw value update,
// and the final save. Lines go to a sink in the order the changes are made.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "jfile/model/jfile.h"

namespace jf {

// A database as the merger opens it: the merger's library generation, with the number of leading fields that
// make its record keys, computed when it is read, or, with key_fields_later, by FindKeyFields.
class MergeDatabase : public TJFILE {
 public:
  explicit MergeDatabase(bool key_fields_later = false)
      : TJFILE(LibraryGeneration::kMerger), key_fields_later_(key_fields_later) {}
  void ReadDatabase() override;
  int KeyFields() const { return key_fields_; }
  void SetKeyFields(int n) { key_fields_ = n; }

 private:
  int key_fields_ = 1;
  bool key_fields_later_;
};

// Computes the key fields of both databases at once, each on a core of its own: they share nothing they read.
void FindKeyFields(MergeDatabase& master, MergeDatabase& update);

// The first field k (from 1, below the field count) in which no two records hold equal values (the earlier
// record's value taken at most 255 characters long); the field count when none is; 1 for fewer than two records.
int ComputeKeyFields(const TJFILE& db);

// The first field named exactly "DBID"; 0 when there is none.
int DbidField(const TJFILE& db);

// Record r's key: its DBID value when the database has that field (dbid_field), otherwise fields 1 to
// key_fields joined by blanks (each cut to 255 characters, INTEGER fields as plain decimal numbers), continued
// through any popup fields that follow and the first field after them.
std::string RecordKey(const TJFILE& db, int key_fields, int dbid_field, int r);

// Record r's group key: the values of the leading popup (LIST) fields, joined without separator.
std::string GroupKey(const TJFILE& db, int r);

// True for a key of exactly eight characters from "0123456789ABCDEF".
bool IsHexKey(std::string_view key);

struct MergeOptions {
  int version = 0;             // /V: 3, 4 or 5 choose the layout <Master> is saved in; anything else keeps it
  bool match_by_name = false;  // /X
};

// The full paths of the two files, as they appear in the lines.
struct MergeNames {
  std::string master;
  std::string update;
};

enum class MergeOutcome {
  kSaved,      // <Master> was changed and written
  kNoUpdates,  // nothing changed; nothing written
  kEnded,      // a conflict ended the run before the save; nothing written
};

using LineSink = std::function<void(const std::string&)>;

// The merge of update into master, ending with the save of master into the file (or stream) it came from.
MergeOutcome MergeDatabases(MergeDatabase& master, MergeDatabase& update, const MergeNames& names,
                            const MergeOptions& options, const LineSink& out);

// The raw update: changed values of paired records, field by field, matched by field name; ends like the merge.
MergeOutcome RawUpdate(MergeDatabase& master, MergeDatabase& update, const MergeNames& names,
                       const MergeOptions& options, const LineSink& out);

}  // namespace jf
