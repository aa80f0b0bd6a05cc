#include "tools/tovaly/merger.h"

#include <algorithm>
#include <future>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/strings.h"
#include "console/screen_size.h"
#include "jfile/model/extra_data.h"
#include "jfile/model/field_types.h"
#include "platform/console_text.h"
#include "platform/memory.h"
#include "tools/tovaly/record_index.h"
#include "tools/tovaly/text_table.h"

namespace jf {

namespace {

constexpr char kDbidName[] = "DBID";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kHexKeyLength = 8;
constexpr size_t kShortOldValue = 30;  // the raw update shows old values shorter than this
constexpr char kStoredFalse[] = "0";

// Database text (Windows-1252) as the console shows it; a line feed shows as the line-feed substitute, so one
// change stays one line (and keeps the width it was cut to).
std::string Shown(const std::string& text) { return DatabaseTextToUtf8Console(text, true); }

// q(x) of database text, as shown.
std::string QuotedShown(const std::string& text) { return Shown(QuoteIfBlank(text)); }

// A field holds a popup list to merge when it is a LIST field or already carries list values (a multiple-choice
// field keeps its type in the file).
bool HasPopupList(const TJFILE& db, int i) {
  return db.GetFieldType(i) == field_type::kList || db.PopupCount(i) > 0;
}

// A field's type for the comparison of the two structures: a field saved before its type was set (0) is a text
// field, as the next save makes it.
uint16_t ComparedType(const TJFILE& db, int i) {
  const uint16_t type = db.GetFieldType(i);
  return type == field_type::kUnset ? field_type::kString : type;
}

// The end of an update line: the value in double quotes, cut so that the line stays within the screen width,
// or the value as it is when the text before it already fills the width (database text, not yet shown).
std::string WithValue(std::string text, std::string_view value) {
  const int width = ScreenWidth();
  const int length = static_cast<int>(text.size());
  if (length >= width) return text += value;
  const int room = width - length - 3;
  if (room > 0) {
    text += '"';
    text += value.substr(0, static_cast<size_t>(room));
    text += '"';
  }
  return text;
}

// The key and, for an eight-hex-digit key, the first field's value that says more about the record.
std::string RecordText(std::string_view key, std::string_view first_value) {
  std::string text = QuoteIfBlank(std::string(key)) + " ";
  if (IsHexKey(key)) {
    text += "(";
    text += first_value;
    text += ") ";
  }
  return text;
}

// How one database's record keys and group keys are built, worked out once from its fields (which must not
// change while the maker is used), so that a key costs no allocation and, where it is one stored value, no copy.
class KeyMaker {
 public:
  KeyMaker(const TJFILE& db, int key_fields, int dbid_field) : db_(db), dbid_(dbid_field) {
    const int n = db.GetFieldCount();
    for (int j = 1; j <= n; ++j) {
      const uint16_t type = db.GetFieldType(j);
      fields_.push_back({j, type == field_type::kInteger});
      if (j == n || (type != field_type::kList && j >= key_fields)) break;
    }
    while (group_fields_ < n && db.GetFieldType(group_fields_ + 1) == field_type::kList) ++group_fields_;
  }

  // Record r's key; valid until the next call or until the record changes.
  std::string_view Key(int r) {
    if (dbid_ > 0) return db_.FieldValueView(dbid_, r);
    if (fields_.size() == 1 && !fields_.front().integer) {
      return db_.FieldValueView(fields_.front().field, r).substr(0, kShortTextMax);
    }
    key_.clear();
    for (const KeyField& part : fields_) {
      if (part.field > 1) key_ += ' ';
      const std::string_view value = db_.FieldValueView(part.field, r).substr(0, kShortTextMax);
      // Whole numbers pair up whatever leading zeros they were typed with: 007 and 7 are one key.
      if (part.integer) {
        key_ += IntegerText(TextToInteger(std::string(value)));
      } else {
        key_ += value;
      }
    }
    return key_;
  }

  // Record r's group key; valid until the next call or until the record changes.
  std::string_view Group(int r) {
    if (group_fields_ == 1) return db_.FieldValueView(1, r);
    group_.clear();
    for (int j = 1; j <= group_fields_; ++j) group_ += db_.FieldValueView(j, r);
    return group_;
  }

 private:
  struct KeyField {
    int field;
    bool integer;
  };

  const TJFILE& db_;
  int dbid_;
  std::vector<KeyField> fields_;  // the fields of a key not taken from the DBID field, from field 1 on
  int group_fields_ = 0;          // the leading popup fields
  std::string key_;
  std::string group_;
};

class Merger {
 public:
  Merger(MergeDatabase& master, MergeDatabase& update, const MergeNames& names, const MergeOptions& options,
         const LineSink& out)
      : master_(master), update_(update), names_(names), options_(options), out_(out) {}

  MergeOutcome Merge();
  MergeOutcome Raw();

 private:
  bool MatchFieldsByName();
  bool CheckFieldCount();
  bool MergeStructure();
  bool MergePopupList(int j);
  bool MergeRecords();
  // Notes that record f of <New> pairs with (or was added as) record e of <Master>; a line when an earlier
  // record of <New> already did.
  void NotePairing(int f, int e, std::string_view key);
  MergeOutcome Finish();
  // Appends a field to the master; false (with a line saying why) when its layout can hold no more fields.
  bool AddMasterField(int from_field);
  void Line(const std::string& text) { out_(text); }
  std::string FieldTypeLine(const std::string& path, const TJFILE& db, int j) const;

  MergeDatabase& master_;
  MergeDatabase& update_;
  const MergeNames& names_;
  const MergeOptions& options_;
  const LineSink& out_;
  std::unordered_set<std::string> added_fields_;
  std::vector<int> first_pairing_;  // by record of <Master>: the first record of <New> it took (0: none yet)
  int folded_ = 0;                  // records of <New> that paired with an earlier one's record
};

bool Merger::AddMasterField(int from_field) {
  const std::string name = update_.GetFieldName(from_field);
  const int count = master_.GetFieldCount();
  if (count >= MaxFieldCount(master_.GetDataBaseMode())) {
    // A layout chosen with /V that holds more fields takes them; otherwise the run ends before anything is lost.
    std::optional<DataBaseMode> target = LayoutOfVersionOption(options_.version);
    if (!target || MaxFieldCount(*target) <= count) {
      std::string hint = master_.GetDataBaseMode() == DataBaseMode::STD ? " (save it in JFile 4.x or 5.x format "
                                                                          "with /V4 or /V5)" : "";
      Line("Cannot add field " + QuotedShown(name) + ": the master database holds at most " + IntegerText(count) +
           " fields in its format" + hint + ".");
      return false;
    }
    master_.SetDataBaseMode(*target);
  }
  Line("Adding field " + QuotedShown(name) + " of type " + update_.GetFieldTypeName(from_field) +
       " to master database.");
  master_.AddField(name, update_.GetFieldType(from_field), update_.GetFieldWidth(from_field));
  added_fields_.insert(name);
  return true;
}

bool Merger::MatchFieldsByName() {
  auto has_name = [](const TJFILE& db, const std::string& name) {
    for (int i = 1; i <= db.GetFieldCount(); ++i) {
      if (db.GetFieldName(i) == name) return true;
    }
    return false;
  };
  for (int f = 1; f <= update_.GetFieldCount(); ++f) {
    if (!has_name(master_, update_.GetFieldName(f)) && !AddMasterField(f)) return false;
  }
  for (int f = 1; f <= master_.GetFieldCount(); ++f) {
    const std::string name = master_.GetFieldName(f);
    if (has_name(update_, name)) continue;
    // <New> is never written: a layout that holds more fields only serves the comparison in memory.
    if (update_.GetFieldCount() >= MaxFieldCount(update_.GetDataBaseMode())) {
      update_.SetDataBaseMode(DataBaseMode::JF6);
    }
    update_.AddField(name, master_.GetFieldType(f), master_.GetFieldWidth(f));
  }
  if (update_.GetFieldCount() != master_.GetFieldCount()) {
    Line("Internal synchronization error!");
    return false;
  }
  const int n = update_.GetFieldCount();
  for (int h = 1; h <= n; ++h) {
    const std::string wanted = master_.GetFieldName(h);
    if (update_.GetFieldName(h) == wanted) continue;
    for (int f = h + 1; f <= n; ++f) {
      if (update_.GetFieldName(f) == wanted) {
        update_.SwapFields(f, h);
        break;
      }
    }
  }
  for (int h = 1; h <= n; ++h) {
    if (update_.GetFieldName(h) != master_.GetFieldName(h)) {
      Line("Synchronization error!");
      return false;
    }
  }
  return true;
}

bool Merger::CheckFieldCount() {
  const int n = master_.GetFieldCount();
  const int m = update_.GetFieldCount();
  if (n <= m || options_.match_by_name) return true;
  Line(QuoteIfBlank(names_.master) + " has more fields (" + IntegerText(n) + ") than " +
       QuoteIfBlank(names_.update) + " (" + IntegerText(m) + ")");
  return false;
}

std::string Merger::FieldTypeLine(const std::string& path, const TJFILE& db, int j) const {
  return "Field #" + IntegerText(j) + " of " + QuoteIfBlank(path) + " (" + Shown(db.GetFieldName(j)) + ") is " +
         db.GetFieldTypeName(j);
}

bool Merger::MergePopupList(int j) {
  for (int p = 1; p <= update_.PopupCount(j); ++p) {
    const std::string value = update_.GetFullPopupValue(p, j);
    const int count = master_.PopupCount(j);
    int exact = 0;
    int folded = 0;
    for (int o = 1; o <= count && exact == 0; ++o) {
      const std::string entry = master_.GetFullPopupValue(o, j);
      if (entry == value) {
        exact = o;
      } else if (folded == 0 && UpperText(entry) == UpperText(value)) {
        folded = o;
      }
    }
    if (exact != 0) continue;
    if (folded != 0) {
      master_.SetPopupValue(value, folded, j);
      Line("Updating Popup value for field " + IntegerText(j) + ", index " + IntegerText(folded) + " to " +
           QuotedShown(value));
    } else if (count >= extra_data::kPopupCapacity) {
      Line("Popup list of field " + IntegerText(j) + " is full (" + IntegerText(count) + " values): " +
           QuotedShown(value) + " not added");
    } else {
      master_.SetPopupValue(value, count + 1, j);
      Line("Adding Popup value for field " + IntegerText(j) + ": " + QuotedShown(value));
    }
  }
  return true;
}

bool Merger::MergeStructure() {
  for (int j = 1; j <= update_.GetFieldCount(); ++j) {
    if (master_.GetFieldCount() < j) {
      if (!AddMasterField(j)) return false;
      if (HasPopupList(update_, j)) {
        for (int p = 1; p <= update_.PopupCount(j); ++p) master_.SetPopupValue(update_.GetFullPopupValue(p, j), p, j);
      }
    } else if (ComparedType(master_, j) != ComparedType(update_, j)) {
      Line(FieldTypeLine(names_.master, master_, j));
      Line(FieldTypeLine(names_.update, update_, j));
      Line("Databases are not compatible!");
      return false;
    } else if (master_.GetFieldName(j) != update_.GetFieldName(j)) {
      Line("Updating Field Name for field #" + IntegerText(j) + " to " + QuotedShown(update_.GetFieldName(j)));
      master_.SetFieldName(update_.GetFieldName(j), j);
    }
    if (HasPopupList(master_, j)) MergePopupList(j);
  }
  return true;
}

// Puts db's records, as they stand, into an empty index, with their keys built by keys.
void IndexRecords(const TJFILE& db, KeyMaker& keys, bool grouped, RecordIndex& index) {
  for (int r = 1; r <= db.RecordCount(); ++r) index.Append(r, keys.Key(r), grouped ? keys.Group(r) : std::string_view());
}

void Merger::NotePairing(int f, int e, std::string_view key) {
  if (first_pairing_.size() <= static_cast<size_t>(e)) first_pairing_.resize(static_cast<size_t>(e) + 1, 0);
  int& first = first_pairing_[static_cast<size_t>(e)];
  if (first == 0) {
    first = f;
    return;
  }
  ++folded_;
  Line(Shown("Record " + IntegerText(f) + " of <New> with key " +
             RecordText(std::string(key), update_.GetFieldValue(1, f)) + "pairs with the same record as record " +
             IntegerText(first) + "."));
}

bool Merger::MergeRecords() {
  // Records are placed beside their group only when the first field is a list; otherwise groups are not kept.
  const bool grouped = master_.GetFieldType(1) == field_type::kList;
  KeyMaker master_keys(master_, master_.KeyFields(), DbidField(master_));
  KeyMaker update_keys(update_, update_.KeyFields(), DbidField(update_));
  // Room for every record the master can end with, so that the index never grows.
  RecordIndex index(grouped, std::min<size_t>(static_cast<size_t>(master_.RecordCount()) + update_.RecordCount(),
                                              pdb_layout::kMaxRecords));
  IndexRecords(master_, master_keys, grouped, index);
  const int fields = update_.GetFieldCount();
  const int records = update_.RecordCount();
  std::vector<int> all_fields;
  for (int w = 1; w <= fields; ++w) all_fields.push_back(w);
  first_pairing_.assign(static_cast<size_t>(master_.RecordCount()) + 1, 0);
  // The start of each field's update line; empty for the fields added in this run, which get no line.
  std::vector<std::string> line_starts(static_cast<size_t>(fields) + 1);
  for (int w = 1; w <= fields; ++w) {
    if (added_fields_.count(update_.GetFieldName(w)) != 0) continue;
    line_starts[static_cast<size_t>(w)] = "Updating field " + QuoteIfBlank(master_.GetFieldName(w)) + " of record ";
  }
  // Each record's values are read at once; of the master's only whether each is empty, which filling another
  // field does not change.
  std::vector<std::string_view> update_values;
  std::vector<std::string_view> master_values;
  std::vector<uint8_t> master_empty;
  std::string line;
  for (int f = 1; f <= records; ++f) {
    const std::string_view key = update_keys.Key(f);
    const int e = index.FirstWithKey(key);
    if (e != 0) {
      NotePairing(f, e, key);
      bool filled = false;
      std::string record_text;  // RecordText for the lines, made when first needed
      update_.RecordValueViews(f, update_values);
      master_.RecordValueViews(e, master_values);
      master_empty.assign(static_cast<size_t>(fields) + 1, 1);
      for (int w = 1; w <= fields; ++w) master_empty[static_cast<size_t>(w)] = ValueOf(master_values, w).empty();
      for (int w = 1; w <= fields; ++w) {
        const std::string_view view = ValueOf(update_values, w);
        if (view.empty() || !master_empty[static_cast<size_t>(w)]) continue;
        const std::string& start = line_starts[static_cast<size_t>(w)];
        if (!start.empty()) {
          if (record_text.empty()) record_text = RecordText(key, master_.FieldValueView(1, e));
          // Each line is put together in one buffer kept from line to line.
          line.assign(start).append(record_text).append("to ");
          line = WithValue(std::move(line), view);
          Line(Shown(line));
        }
        master_.SetFieldValue(view, w, e);
        filled = true;
        if (w == 1) record_text.clear();  // the text may show field 1's value
      }
      if (filled) index.Update(e, master_keys.Key(e), grouped ? master_keys.Group(e) : std::string_view());
      continue;
    }
    const int r = master_.RecordCount() + 1;
    if (static_cast<uint32_t>(r) > pdb_layout::kMaxRecords) {
      Line(Shown("Cannot add new record " + RecordText(key, update_.FieldValueView(1, f)) +
                 "to database: a database holds at most 65535 records."));
      return false;
    }
    Line(Shown("Adding new record " + RecordText(key, update_.FieldValueView(1, f)) + "to database."));
    master_.SetRecordCount(static_cast<uint16_t>(r));
    NotePairing(f, r, key);
    // The values are shared with <New>'s file where they stand as read, not copied.
    master_.TakeRecordValues(update_, f, r, all_fields);
    if (grouped) {
      index.PlaceInGroup(r, update_keys.Group(f), master_keys.Key(r), master_keys.Group(r));
    } else {
      index.Append(r, master_keys.Key(r), std::string_view());
    }
  }
  // New records were added at the end; one rearrangement puts each beside its group.
  if (index.Rearranged()) master_.ArrangeRecords(index.Order());
  return true;
}

MergeOutcome Merger::Finish() {
  if (!master_.IsModified()) {
    Line("No updates made.");
    return MergeOutcome::kNoUpdates;
  }
  if (std::optional<DataBaseMode> target = LayoutOfVersionOption(options_.version)) {
    if (master_.GetFieldCount() > MaxFieldCount(*target)) {
      Line("Cannot save " + QuoteIfBlank(names_.master) + " in JFile 3.x format: it has " +
           IntegerText(master_.GetFieldCount()) + " fields, the format holds at most " +
           IntegerText(MaxFieldCount(*target)) + ".");
      return MergeOutcome::kEnded;
    }
    master_.SetDataBaseMode(*target);
  }
  master_.SaveAs(master_.Header().name);
  return MergeOutcome::kSaved;
}

MergeOutcome Merger::Merge() {
  if (options_.match_by_name && !MatchFieldsByName()) return MergeOutcome::kEnded;
  if (!CheckFieldCount() || !MergeStructure()) return MergeOutcome::kEnded;
  const MergeOutcome outcome = MergeRecords() ? Finish() : MergeOutcome::kEnded;
  // The run ends with the count of the records of <New> that folded into the record of an earlier one.
  if (folded_ > 0) {
    Line(IntegerText(folded_) + (folded_ == 1 ? " record" : " records") +
         " of <New> paired with the same record as an earlier one.");
  }
  return outcome;
}

MergeOutcome Merger::Raw() {
  const int key_fields = std::max(master_.KeyFields(), update_.KeyFields());
  master_.SetKeyFields(key_fields);
  update_.SetKeyFields(key_fields);
  KeyMaker master_keys(master_, key_fields, DbidField(master_));
  KeyMaker update_keys(update_, key_fields, DbidField(update_));
  RecordIndex index(false, static_cast<size_t>(master_.RecordCount()));
  IndexRecords(master_, master_keys, false, index);
  // Each field of <New> goes to the first field of <Master> with the same name in capitals (0: none).
  std::unordered_map<std::string, int> master_fields;
  for (int g = master_.GetFieldCount(); g >= 1; --g) master_fields[UpperText(master_.GetFieldName(g))] = g;
  std::vector<int> target(static_cast<size_t>(update_.GetFieldCount()) + 1, 0);
  for (int f = 1; f <= update_.GetFieldCount(); ++f) {
    auto match = master_fields.find(UpperText(update_.GetFieldName(f)));
    if (match != master_fields.end()) target[static_cast<size_t>(f)] = match->second;
  }
  // Each record's values are read at once, the master's again after each change to it.
  std::vector<std::string_view> update_values;
  std::vector<std::string_view> master_values;
  for (int i = 1; i <= update_.RecordCount(); ++i) {
    const std::string_view key = update_keys.Key(i);
    const int j = index.FirstWithKey(key);
    if (j == 0) continue;
    bool stored = false;
    update_.RecordValueViews(i, update_values);
    master_.RecordValueViews(j, master_values);
    for (int f = 1; f <= update_.GetFieldCount(); ++f) {
      const int g = target[static_cast<size_t>(f)];
      if (g == 0) continue;
      // Values are compared as they would be stored, so a "FALSE" typed into a BOOLEAN field is its "0".
      const bool update_boolean = update_.GetFieldType(f) == field_type::kBoolean;
      std::string converted;
      std::string_view value = ValueOf(update_values, f);
      if (update_boolean) value = converted = update_.StoredFieldValue(std::string(value), f);
      if (value.empty() || (update_boolean && value == kStoredFalse)) continue;
      const std::string_view current = ValueOf(master_values, g);
      if (master_.GetFieldType(g) == field_type::kBoolean ? master_.StoredFieldValue(std::string(value), g) == current
                                                          : value == current) {
        continue;
      }
      const std::string old(current);
      std::string text = "Updating field " + QuoteIfBlank(update_.GetFieldName(f)) + " of record " +
                         RecordText(key, update_.FieldValueView(1, i));
      if (old.size() < kShortOldValue) text += "from \"" + old + "\" ";
      Line(Shown(WithValue(text + "to ", value)));
      master_.SetFieldValue(value, g, j);
      master_.RecordValueViews(j, master_values);
      stored = true;
    }
    if (stored) index.Update(j, master_keys.Key(j), std::string_view());
  }
  return Finish();
}

}  // namespace

void MergeDatabase::ReadDatabase() {
  TJFILE::ReadDatabase();
  if (!key_fields_later_) key_fields_ = ComputeKeyFields(*this);
}

void FindKeyFields(MergeDatabase& master, MergeDatabase& update) {
  std::future<int> master_fields = std::async(std::launch::async, [&master] { return ComputeKeyFields(master); });
  const int update_fields = ComputeKeyFields(update);
  master.SetKeyFields(master_fields.get());
  update.SetKeyFields(update_fields);
}

int ComputeKeyFields(const TJFILE& db) {
  const int n = db.GetFieldCount();
  const int records = db.RecordCount();
  if (records < 2) return 1;
  // The views stay valid: nothing changes the database while they are held.
  TextTable earlier;
  earlier.Reserve(static_cast<size_t>(records));
  for (int k = 1; k < n; ++k) {
    // A later value equals an earlier one when it equals the earlier value's first 255 characters.
    earlier.Clear();
    bool unique = true;
    for (int r = 1; r <= records && unique; ++r) {
      const std::string_view value = db.FieldValueView(k, r);
      bool added = false;
      earlier.Insert(value.substr(0, kShortTextMax), &added);
      if (value.size() <= kShortTextMax && !added) unique = false;
    }
    if (unique) return k;
  }
  return std::max(n, 1);
}

int DbidField(const TJFILE& db) {
  for (int i = 1; i <= db.GetFieldCount(); ++i) {
    if (db.GetFieldName(i) == kDbidName) return i;
  }
  return 0;
}

std::string RecordKey(const TJFILE& db, int key_fields, int dbid_field, int r) {
  return std::string(KeyMaker(db, key_fields, dbid_field).Key(r));
}

std::string GroupKey(const TJFILE& db, int r) { return std::string(KeyMaker(db, 1, 0).Group(r)); }

bool IsHexKey(std::string_view key) {
  return key.size() == kHexKeyLength && key.find_first_not_of(kHexDigits) == std::string_view::npos;
}

// The heap a merge takes for each record of the update, about (measured on the bench's merge of 65,534 records).
constexpr size_t kMergeHeapBytesPerRecord = 176;

MergeOutcome MergeDatabases(MergeDatabase& master, MergeDatabase& update, const MergeNames& names,
                            const MergeOptions& options, const LineSink& out) {
  // The merge fills its key index and the records it changes or adds from the heap: made present at once, the
  // heap those take is not faulted in page by page.
  MakeHeapPresent(static_cast<size_t>(update.RecordCount()) * kMergeHeapBytesPerRecord);
  return Merger(master, update, names, options, out).Merge();
}

MergeOutcome RawUpdate(MergeDatabase& master, MergeDatabase& update, const MergeNames& names,
                       const MergeOptions& options, const LineSink& out) {
  return Merger(master, update, names, options, out).Raw();
}

}  // namespace jf
