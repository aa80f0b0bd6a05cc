// TJFILE: the in-memory JFile database every tool works on. It reads a whole JFile database from a Palm database
// file, offers field, record, popup, preset and default access, converts between layouts and writes the whole
// database back. Indices of fields, records, popup positions and presets count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jfile/container/pdb_file.h"
#include "jfile/model/extra_data.h"
#include "jfile/model/field_types.h"
#include "jfile/model/record_holder.h"

namespace jf {

class TAppInfo;

constexpr int kMaxFieldNameLength = 20;
constexpr int kMaxFindStringLength = 15;
constexpr int kPresetCount = 5;

class TJFILE : public TPalmPilotDB {
 public:
  explicit TJFILE(LibraryGeneration generation = LibraryGeneration::kCurrent);
  ~TJFILE() override;

  // A new, empty JF6 database named "Untitled" (the earlier generation: JF5).
  void InitHeader() override;
  // Reads the whole JFile database at the stream's position. Raises EInOutError for data it cannot take:
  // "Not a JFile/JFile Pro database!", too many fields, an invalid field letter, and "Damaged database: ..."
  // for a record list or application-info block that runs past the end of the file, a live record that starts
  // inside the header and record list or past the end, or (outside STD) a record whose length table or values
  // run past its bytes. Each record is read within its own bytes (up to the nearest record after it); values
  // are cut at the generation's read limit. STD texts are found by their NULs, the last one may run to the end.
  void ReadDatabase() override;
  // Creates empty record holders for new records or releases those past n, then marks the change.
  void SetRecordCount(uint16_t n) override;
  virtual void MarkModified();
  // Progress hook: format is a text with %s placeholders filled from args in order; an empty format ends a
  // line. Does nothing here; tools override it to print.
  virtual void Report(const std::string& format, const std::vector<std::string>& args = {});
  // Field i of record r as shown: BOOLEAN "1"/"0" give TrueText/FalseText.
  virtual std::string GetDisplayValue(int i, int r) const;
  // The same text without a copy: a view of the stored value or of TrueText/FalseText, valid until the record or
  // the texts next change.
  std::string_view DisplayValueView(int i, int r) const;
  // A value stored in field i as shown (see DisplayValueView).
  std::string_view DisplayText(int i, std::string_view stored) const;

  LibraryGeneration Generation() const { return generation_; }
  DataBaseMode GetDataBaseMode() const { return mode_; }
  // Converts the database to another layout (a no-op for the current one) and marks it modified.
  void SetDataBaseMode(DataBaseMode mode);
  int RecordCount() const { return header_.record_count; }

  int GetFieldCount() const;
  // Raises ERangeError "Too many fields in database: n (at most m)" for a count the layout cannot hold.
  void SetFieldCount(int n);
  std::string GetFieldName(int i) const;
  void SetFieldName(const std::string& name, int i);
  // 0 unless 1 <= i <= field count; 0xFFFF for an INT.DATE field of a JF6 database.
  uint16_t GetFieldType(int i) const;
  void SetFieldType(uint16_t code, int i);
  std::string GetFieldTypeName(int i) const;
  // Signed 16-bit column width.
  int GetFieldWidth(int i) const;
  // A width whose magnitude is below 20 becomes 20 with its sign (0 stays 0); the layout then applies its rule.
  void SetFieldWidth(int width, int i);

  // The block's 16-bit settings, returned as unsigned 16-bit values; setters store the low 16 bits.
  int GetViewWidth() const;
  void SetViewWidth(int v);
  int GetSortField(int k) const;  // k = 1..3
  void SetSortField(int v, int k);
  int GetFindField() const;
  void SetFindField(int v);
  int GetFilterField() const;
  void SetFilterField(int v);
  std::string GetFindString() const;  // at most 15 characters
  void SetFindString(const std::string& s);
  std::string GetFilterString() const;  // at most 15 characters
  void SetFilterString(const std::string& s);
  int GetFirstColumn() const;
  void SetFirstColumn(int v);
  int GetCategory() const;  // 0..15, from the block or the header as the layout keeps it
  void SetCategory(int category);
  bool GetReadOnly() const;
  void SetReadOnly(bool read_only);

  // The stored text; empty outside 1..field count and 1..record count.
  std::string GetFieldValue(int i, int r) const;
  // The same text without a copy; valid until the record is next changed.
  std::string_view FieldValueView(int i, int r) const;
  // Every field's text of record r at once, values[i - 1] being FieldValueView(i, r) for i in 1..field count (all
  // empty outside 1..record count); a record read whole costs less than its values one by one.
  void RecordValueViews(int r, std::vector<std::string_view>& values) const;
  // Stores the value (BOOLEAN fields: TrueText/FalseText, compared after UpperText, become "1"/"0").
  void SetFieldValue(std::string_view value, int i, int r);
  // Keeps bytes for as long as the database lives, so that SetFieldValueShared may store views into them.
  void KeepBytes(SharedBytes bytes);
  // Stores the value as SetFieldValue does; where it is stored as it stands and lies in bytes given to KeepBytes,
  // the record keeps a view into them instead of a copy.
  void SetFieldValueShared(std::string_view value, int i, int r);
  // Gives record r texts 1..count at once, as SetFieldValueShared of each would: text i is the view slots[i - 1]
  // describes (offset from base and length), base lying in bytes given to KeepBytes, no text holding a NUL and no
  // field 1..count being BOOLEAN. The slots are lent, not copied: keep them in place with KeepBytes.
  void ShareRecordTexts(int r, const char* base, TDATA::Slot* slots, int count);
  // Gives record r the values that record source_r of source holds in the fields listed (the k-th listed field
  // becomes field k), stored as SetFieldValue stores them. Values that source read from its file are shared, not
  // copied: this database then keeps those bytes for as long as it lives.
  void TakeRecordValues(const TJFILE& source, int source_r, int r, const std::vector<int>& fields);
  // Starts bringing into the cache what reading record r will read first: its holder, and the start of its stored
  // bytes when the holder is already at hand. For a loop that takes records in an order of its own, a few records
  // ahead (the holder some more ahead still). Only a hint.
  void FetchRecordAhead(int r, bool holder_only) const;
  // How far ahead such a loop fetches a record's holder, and then, with the holder at hand, its bytes.
  static constexpr int kHolderFetchedAhead = 8;
  static constexpr int kBytesFetchedAhead = 4;
  // The text SetFieldValue stores in field i for value: TrueText/FalseText of a BOOLEAN field become "1"/"0".
  std::string StoredFieldValue(const std::string& value, int i) const;

  const std::string& TrueText() const { return true_text_; }
  const std::string& FalseText() const { return false_text_; }
  void SetTrueText(const std::string& text) { true_text_ = text.substr(0, 255); }
  void SetFalseText(const std::string& text) { false_text_ = text.substr(0, 255); }

  // Popup lists, defaults and presets. Defaults and presets exist only in JF5 and JF6.
  int PopupCount(int i) const;
  std::string GetPopupValue(int j, int i) const;  // cut to 255 characters
  std::string GetFullPopupValue(int j, int i) const;  // as stored, not cut
  // In a database read from a file, renaming a popup value carries through every record that holds it.
  void SetPopupValue(const std::string& value, int j, int i);
  std::string GetDefault(int i) const;
  void SetDefault(const std::string& value, int i);
  std::string GetSortPresetName(int k) const;
  void SetSortPresetName(const std::string& name, int k);
  int GetSortPresetField(int j, int k) const;  // j = 1..3, signed 16-bit
  void SetSortPresetField(int v, int j, int k);
  FilterPreset GetFilterPreset(int k) const;  // all zero outside JF5/JF6 or 1..5
  void SetFilterPreset(const FilterPreset& preset, int k);

  // Structure and record editing. Each field operation moves a field's values in every record together with its
  // name, type (with its field options), width and popup list, and renumbers the sort fields and the sort
  // presets' fields that name a moved field; defaults, find field, filter field and first column stay as they
  // are. Bad field or record numbers raise ERangeError before anything changes.
  // Moves field from to position to; the fields in between shift by one.
  void MoveField(int from, int to);
  // Removes field i. Its name, type, width and popup list stay beyond the new field count until AddField.
  void DeleteField(int i);
  void SwapFields(int a, int b);
  // Appends a field with the name, type and width, clearing whatever an earlier field left at that position
  // (values, popup list, default, field options). ERangeError when the layout holds no more fields.
  void AddField(const std::string& name, uint16_t type, int width);
  // Inserts an empty record at position i (1..N + 1); the records from i on move one place up.
  void InsertRecord(int i);
  void DeleteRecord(int i);
  void SwapRecords(int a, int b);
  // Moves the records named in list (ended by a 0 entry or the list's end) so that they stand, in list order,
  // before the position-th of the records not in the list; a position past those records puts them at the end.
  void MoveRecords(int position, const std::vector<int>& list);
  // Puts the records in the order given by their current numbers (a permutation of 1..N).
  void ArrangeRecords(const std::vector<int>& order);

  // Writes the whole database at the base position of stream, in the library's write order; returns 0.
  int SaveToStream(Stream& stream);
  // Writes the whole database to sink from its first byte to its last, in order.
  void WriteImage(ByteSink& sink);
  // Sets the database name (cut to 31 characters) and rewrites the object's own file or stream: a file is
  // replaced whole or not at all, and no old bytes remain after the new end.
  void SaveAs(const std::string& name);

  // Between BeginUpdate and its EndUpdate no change marks the database; the outermost EndUpdate marks it once,
  // whatever happened inside. An EndUpdate without a BeginUpdate does nothing.
  void BeginUpdate();
  void EndUpdate();
  void Changed();
  bool IsModified() const { return modified_; }
  bool IsLoaded() const { return loaded_; }

  // The application-info block object (for the dump and for tests).
  const TAppInfo& Block() const { return *block_; }

 private:
  DataBaseMode DefaultMode() const;
  // Value lengths kept when reading and when writing records (and texts of the extra data).
  size_t ReadLimit() const;
  size_t WriteLimit() const;
  bool HasPresets() const { return mode_ == DataBaseMode::JF5 || mode_ == DataBaseMode::JF6; }
  int PopupCapacity() const;
  // Calls set only when get() differs from value, and marks the database when get() then gives something else.
  template <typename Value, typename Get, typename Set>
  void ChangeSetting(const Value& value, Get get, Set set);
  // Where the record data may start (after the header and the record list) and end, relative to Base.
  uint64_t DataStart() const;
  uint64_t DataEnd() const;
  void ClearExtras();
  void ReadRecords();
  // place (the record's place in the record list) names it in error messages. The values stay views into data.
  void ReadRecord(TDATA& holder, std::string_view data, size_t place);
  // The bytes record r takes in the file: its length table (outside STD) and its values, each with its NUL.
  uint64_t RecordBytes(int r, size_t limit) const;
  // Writes every record in file order; total is the bytes they take together.
  void WriteRecords(ByteSink& sink, uint64_t total);
  // The bytes record holder takes in the file, when they are the bytes it was read from, unchanged; else nothing.
  std::optional<RecordPieces> WholeRecordImage(const TDATA& holder, int count, size_t limit) const;
  // Makes holder, which has no values yet, a view of record from (of a database of source_fields fields) as
  // TakeRecordValues would fill it from fields: only when fields are the record's fields in order, with at most
  // one left out, and the values need no change. False, changing nothing, otherwise.
  bool ViewRecordTaken(TDATA& holder, const TDATA& from, int source_fields, const std::vector<int>& fields);
  // Appends the record's length table (outside STD) and its values, each cut at limit and ended by a NUL.
  void AppendRecord(std::string& out, const TDATA& holder, int count, size_t limit) const;
  void ReadExtraData(Stream& stream);
  void WriteExtraData(Stream& stream);
  bool IsMarker(const std::string& text) const;
  // Rearranges fields 1..n so that position k holds what field source[k - 1] held.
  void PermuteFields(const std::vector<int>& source);
  // Puts the record holders (and their record list entries) in the order given, 0-based.
  void ReorderRecords(const std::vector<size_t>& order);

  LibraryGeneration generation_;
  std::unique_ptr<TAppInfo> block_;
  // The loaded stream's bytes, and those of databases values were taken from: unchanged values are views into them.
  std::vector<SharedBytes> images_;
  // The room of record holders made together and of the slots lent to them, which outlives them (so it is
  // declared before records_).
  HolderBlocks holder_room_;
  std::vector<HolderPtr> records_;  // records_[r - 1]
  std::array<std::unique_ptr<TDATA>, kMaxFields> popups_;
  std::array<std::string, kMaxFields> defaults_;
  std::array<SortPreset, kPresetCount> sort_presets_;
  std::array<FilterPreset, kPresetCount> filter_presets_;
  bool modified_ = false;
  DataBaseMode mode_ = DataBaseMode::JF6;
  int update_depth_ = 0;
  std::string true_text_ = "TRUE";
  std::string false_text_ = "FALSE";
  bool loaded_ = false;
};

// Field i's text among a record's values as RecordValueViews gives them; empty outside 1..their count.
inline std::string_view ValueOf(const std::vector<std::string_view>& values, int i) {
  return i >= 1 && static_cast<size_t>(i) <= values.size() ? values[static_cast<size_t>(i - 1)] : std::string_view();
}

}  // namespace jf
