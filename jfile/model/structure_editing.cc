// Structure and record editing of TJFILE: moving, exchanging, deleting and adding fields, and inserting,
// deleting, exchanging and moving records.
#include <algorithm>
#include <numeric>

#include "base/errors.h"
#include "common/strings.h"
#include "jfile/model/app_info.h"
#include "jfile/model/jfile.h"

namespace jf {

namespace {

// Each field has this many option values, addressed as tables 1 and 2.
constexpr int kOptionTables = 2;

// Bounds are inclusive; the error text is message plus the bad value in parentheses, as in
// "MoveField: FromIndex out of range (0)".
void CheckRange(int value, int low, int high, const std::string& message) {
  if (value < low || value > high) throw ERangeError(message + " (" + IntegerText(value) + ")");
}

// The new number of a field that stood at old, given where each position's field came from.
int NewNumberOf(int old, const std::vector<int>& source) {
  for (size_t k = 0; k < source.size(); ++k) {
    if (source[k] == old) return static_cast<int>(k + 1);
  }
  return old;
}

}  // namespace

// source[k - 1] is the old number of the field that ends at place k. Its values, name, type,
// width, options, popup list, sort fields and sort preset fields follow it; defaults and the find,
// filter and first-column settings are not touched here.
void TJFILE::PermuteFields(const std::vector<int>& source) {
  const int n = static_cast<int>(source.size());
  // Values move inside the holders as stored: going through SetFieldValue would turn a text such as "TRUE"
  // into "1" wherever a BOOLEAN field briefly stood.
  for (auto& holder : records_) {
    // Every text is copied into a string before any Set, since writing in place would overwrite a
    // text still to be read, and a view from Get lasts only until the next Set. The looks and
    // popup lists below are taken out first for the same reason.
    std::vector<std::string> old(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) old[static_cast<size_t>(k - 1)] = holder->Get(k);
    for (int k = 1; k <= n; ++k) holder->Set(k, old[static_cast<size_t>(source[static_cast<size_t>(k - 1)] - 1)]);
  }
  struct FieldLook {
    std::string name;
    uint16_t type;
    int width;
    uint32_t options[kOptionTables];
  };
  std::vector<FieldLook> looks;
  for (int k = 1; k <= n; ++k) {
    looks.push_back({block_->GetFieldName(k), block_->GetFieldType(k), block_->GetFieldWidth(k),
                     {block_->GetFieldOption(k, 1), block_->GetFieldOption(k, 2)}});
  }
  std::array<std::unique_ptr<TDATA>, kMaxFields> lists;
  for (int k = 1; k <= n; ++k) lists[static_cast<size_t>(k - 1)] = std::move(popups_[static_cast<size_t>(k - 1)]);
  for (int k = 1; k <= n; ++k) {
    const int from = source[static_cast<size_t>(k - 1)];
    const FieldLook& look = looks[static_cast<size_t>(from - 1)];
    block_->SetFieldName(look.name, k);
    block_->SetFieldType(look.type, k);
    block_->SetFieldWidth(look.width, k);
    for (int t = 1; t <= kOptionTables; ++t) block_->SetFieldOption(look.options[t - 1], k, t);
    popups_[static_cast<size_t>(k - 1)] = std::move(lists[static_cast<size_t>(from - 1)]);
  }
  // Sorting keeps following the same fields.
  for (int s = 1; s <= app_info_layout::kSortFieldCount; ++s) {
    // Slots holding no number in 1..n, such as 0 for none, are left alone.
    const int field = block_->GetSortField(s);
    if (field >= 1 && field <= n) block_->SetSortField(NewNumberOf(field, source), s);
  }
  for (SortPreset& preset : sort_presets_) {
    for (int16_t& field : preset.fields) {
      if (field >= 1 && field <= n) field = static_cast<int16_t>(NewNumberOf(field, source));
    }
  }
  Changed();
}

// With n = 4, MoveField(1, 3) builds source {2, 3, 1, 4} and MoveField(3, 1) builds {3, 1, 2, 4}.
// Both numbers are checked before anything changes, and from == to returns without marking the
// database changed.
void TJFILE::MoveField(int from, int to) {
  const int n = GetFieldCount();
  CheckRange(from, 1, n, "MoveField: FromIndex out of range");
  CheckRange(to, 1, n, "MoveField: ToIndex out of range");
  if (from == to) return;
  std::vector<int> source(static_cast<size_t>(n));
  std::iota(source.begin(), source.end(), 1);
  if (from < to) {
    for (int k = from; k < to; ++k) source[static_cast<size_t>(k - 1)] = k + 1;
  } else {
    for (int k = to + 1; k <= from; ++k) source[static_cast<size_t>(k - 1)] = k - 1;
  }
  source[static_cast<size_t>(to - 1)] = from;
  PermuteFields(source);
}

void TJFILE::SwapFields(int a, int b) {
  const int n = GetFieldCount();
  CheckRange(a, 1, n, "SwapFields: FieldIDX out of range");
  CheckRange(b, 1, n, "SwapFields: FieldIDX out of range");
  if (a == b) return;
  std::vector<int> source(static_cast<size_t>(n));
  std::iota(source.begin(), source.end(), 1);
  std::swap(source[static_cast<size_t>(a - 1)], source[static_cast<size_t>(b - 1)]);
  PermuteFields(source);
}

// The field is moved to the last place, its value is emptied in every holder, and the count is
// lowered to drop it. The catch keeps BeginUpdate and EndUpdate paired when a step throws.
void TJFILE::DeleteField(int i) {
  const int n = GetFieldCount();
  CheckRange(i, 1, n, "DeleteField: FieldIDX out of range");
  BeginUpdate();
  try {
    if (i != n) MoveField(i, n);
    for (auto& holder : records_) holder->Set(n, std::string());
    SetFieldCount(n - 1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Values, popup list, default and options at the new place are reset so that nothing of an earlier
// field there carries over to the new one.
void TJFILE::AddField(const std::string& name, uint16_t type, int width) {
  const int i = GetFieldCount() + 1;
  SetFieldCount(i);
  for (auto& holder : records_) holder->Set(i, std::string());
  popups_[static_cast<size_t>(i - 1)].reset();
  defaults_[static_cast<size_t>(i - 1)].clear();
  for (int t = 1; t <= kOptionTables; ++t) block_->SetFieldOption(0, i, t);
  SetFieldName(name, i);
  SetFieldType(type, i);
  SetFieldWidth(width, i);
  Changed();
}

// order[k] is the old 0-based index of the record that ends at place k. Its record list entry
// follows it, or an empty entry when rec_hdr_ has none for it.
void TJFILE::ReorderRecords(const std::vector<size_t>& order) {
  std::vector<HolderPtr> holders;
  std::vector<RecordEntry> entries;
  holders.reserve(order.size());
  entries.reserve(order.size());
  for (size_t from : order) {
    holders.push_back(std::move(records_[from]));
    entries.push_back(from < rec_hdr_.size() ? rec_hdr_[from] : RecordEntry());
  }
  records_ = std::move(holders);
  rec_hdr_ = std::move(entries);
  RecordListChanged();
  Changed();
}

// The rotation brings the last holder, at index n, to place i: with n = 3 and i = 2, a1, a2, TRUE,
// new becomes a1, new, a2, TRUE. The record limit is checked before the count changes.
void TJFILE::InsertRecord(int i) {
  const int n = RecordCount();
  CheckRange(i, 1, n + 1, "Insert: Record index out of range");
  if (static_cast<uint32_t>(n) >= pdb_layout::kMaxRecords) {
    throw ERangeError("Insert: Too many records (" + IntegerText(n + 1) + ")");
  }
  SetRecordCount(static_cast<uint16_t>(n + 1));
  if (i == n + 1) return;
  std::rotate(records_.begin() + (i - 1), records_.begin() + n, records_.end());
  std::rotate(rec_hdr_.begin() + (i - 1), rec_hdr_.begin() + n, rec_hdr_.end());
  RecordListChanged();
}

void TJFILE::DeleteRecord(int i) {
  const int n = RecordCount();
  CheckRange(i, 1, n, "Delete: Record index out of range");
  BeginUpdate();
  // Record i is rotated to the end and then dropped with the count: with n = 3 and i = 1 the order
  // becomes a2, TRUE, a1, then a2, TRUE.
  std::rotate(records_.begin() + (i - 1), records_.begin() + i, records_.end());
  std::rotate(rec_hdr_.begin() + (i - 1), rec_hdr_.begin() + i, rec_hdr_.end());
  RecordListChanged();
  SetRecordCount(static_cast<uint16_t>(n - 1));
  EndUpdate();
}

void TJFILE::SwapRecords(int a, int b) {
  const int n = RecordCount();
  CheckRange(a, 1, n, "SwapRecords: Record index out of range");
  CheckRange(b, 1, n, "SwapRecords: Record index out of range");
  if (a == b) return;
  // The values change places; the record list entries stay where they are.
  std::swap(records_[static_cast<size_t>(a - 1)], records_[static_cast<size_t>(b - 1)]);
  Changed();
}

void TJFILE::MoveRecords(int position, const std::vector<int>& list) {
  const int n = RecordCount();
  std::vector<bool> listed(static_cast<size_t>(n), false);
  std::vector<size_t> moved;
  // The list ends at its first 0, so {3, 2, 0, 1} moves only 3 and 2. Every entry is checked
  // before position, and all before anything changes.
  for (int r : list) {
    if (r == 0) break;
    CheckRange(r, 1, n, "MoveRecords: Record index out of range");
    if (listed[static_cast<size_t>(r - 1)]) throw ERangeError("MoveRecords: Record listed twice (" + IntegerText(r) + ")");
    listed[static_cast<size_t>(r - 1)] = true;
    moved.push_back(static_cast<size_t>(r - 1));
  }
  if (position < 1) throw ERangeError("MoveRecords: Position out of range (" + IntegerText(position) + ")");
  std::vector<size_t> order;
  order.reserve(static_cast<size_t>(n));
  int unlisted = 0;
  bool placed = false;
  // The listed records, in list order, go just before the position-th record not listed:
  // MoveRecords(2, {1}) with n = 3 gives order {1, 0, 2}, that is a2, a1, TRUE.
  for (size_t r = 0; r < static_cast<size_t>(n); ++r) {
    if (listed[r]) continue;
    if (++unlisted == position) {
      order.insert(order.end(), moved.begin(), moved.end());
      placed = true;
    }
    order.push_back(r);
  }
  // A position past the records not in the list puts the listed ones at the end instead of losing them.
  if (!placed) order.insert(order.end(), moved.begin(), moved.end());
  ReorderRecords(order);
}

// order[k] is the old number of the record for place k + 1 and names each record once: {3, 1, 2}
// gives from {2, 0, 1}, that is TRUE, a1, a2. An order that leaves every record in place reorders
// nothing and marks nothing changed.
void TJFILE::ArrangeRecords(const std::vector<int>& order) {
  const int n = RecordCount();
  if (static_cast<int>(order.size()) != n) {
    throw ERangeError("ArrangeRecords: " + IntegerText(static_cast<int32_t>(order.size())) + " records named, " +
                      IntegerText(n) + " held");
  }
  std::vector<bool> seen(static_cast<size_t>(n), false);
  std::vector<size_t> from;
  from.reserve(order.size());
  bool same = true;
  for (size_t k = 0; k < order.size(); ++k) {
    const int r = order[k];
    CheckRange(r, 1, n, "ArrangeRecords: Record index out of range");
    if (seen[static_cast<size_t>(r - 1)]) throw ERangeError("ArrangeRecords: Record named twice (" + IntegerText(r) + ")");
    seen[static_cast<size_t>(r - 1)] = true;
    from.push_back(static_cast<size_t>(r - 1));
    same = same && from.back() == k;
  }
  if (!same) ReorderRecords(from);
}

}  // namespace jf
