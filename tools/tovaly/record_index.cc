/*
 * Keeps a database's records in a changing order and finds them by key and by popup group. Each
 * record has a node, stored in blocks of 4096 and found by record number; nodes form a doubly
 * linked list whose rising 64-bit labels let the per-key and per-group sets keep their members in
 * list order. Keys and groups are interned as numbers, each with its set of members, and a group
 * caches the last node of the run that starts at its earliest member. Records must be created in
 * number order through Append or PlaceInGroup before Update names them.
 */
#include "tools/tovaly/record_index.h"

#include <stdexcept>

namespace jf {

namespace {

// Labels start this far apart, so many records fit between two neighbours before the order is relabelled.
constexpr uint64_t kLabelSpacing = uint64_t{1} << 32;
constexpr int kNodeBlockShift = 12;
constexpr int kNodeBlock = 1 << kNodeBlockShift;

}  // namespace

bool RecordIndex::ByLabel::operator()(const Node* a, const Node* b) const { return a->label < b->label; }

// A single member is held in only without a set; the set is made at the second member and kept
// even if it empties again.
void RecordIndex::Members::Insert(Node* node) {
  if (many != nullptr) {
    many->insert(node);
  } else if (only == nullptr) {
    only = node;
  } else {
    many = std::make_unique<NodeSet>();
    many->insert(only);
    many->insert(node);
    only = nullptr;
  }
}

void RecordIndex::Members::Erase(Node* node) {
  if (many != nullptr) {
    many->erase(node);
  } else if (only == node) {
    only = nullptr;
  }
}

RecordIndex::Node* RecordIndex::Members::First() const {
  if (many == nullptr) return only;
  return many->empty() ? nullptr : *many->begin();
}

// Returns the text's number; a new text is copied into the arena and gets an empty Members entry
// beside it.
int RecordIndex::Keys::Number(std::string_view key, TextArena& arena) {
  const size_t hash = TextTable::Hash(key);
  const int found = table.Find(key, hash);
  if (found != TextTable::kNone) return found;
  members.emplace_back();
  return table.Add(arena.Copy(key), hash);
}

RecordIndex::RecordIndex(bool grouped, size_t expected) : grouped_(grouped) {
  by_key_.table.Reserve(expected);
  by_key_.members.reserve(expected);
}

RecordIndex::Node& RecordIndex::At(int record) const {
  const size_t place = static_cast<size_t>(record - 1);
  // Record 4097 has place 4096: block 1, slot 0.
  return nodes_[place >> kNodeBlockShift][place & (kNodeBlock - 1)];
}

int RecordIndex::FirstWithKey(std::string_view key) const {
  const int found = by_key_.table.Find(key);
  if (found == TextTable::kNone) return 0;
  // The set is ordered by label, so its first node is the earliest record with the key in the
  // current order.
  const Node* first = by_key_.members[static_cast<size_t>(found)].First();
  return first != nullptr ? first->record : 0;
}

RecordIndex::Node& RecordIndex::NewNode(int record, std::string_view key, std::string_view group) {
  if (record != count_ + 1) throw std::invalid_argument("RecordIndex: records are added in number order");
  // A block is allocated whenever count_ is a multiple of 4096, including before the first record.
  if ((count_ & (kNodeBlock - 1)) == 0) nodes_.push_back(std::make_unique<Node[]>(kNodeBlock));
  ++count_;
  Node& node = At(record);
  node.record = record;
  node.key = by_key_.Number(key, arena_);
  if (grouped_) node.group = by_group_.Number(group, arena_);
  return node;
}

void RecordIndex::Link(Node& node, Node* after) {
  Node* before = after != nullptr ? after->next : head_;
  // Inserts halve the gap each time: from a gap of 2^32, about 32 insertions into the same gap
  // exhaust it, and then every label is respaced before the midpoint is taken.
  if (after != nullptr && before != nullptr && before->label - after->label < 2) {
    Relabel();
  }
  if (after == nullptr) {
    node.label = before != nullptr ? before->label / 2 : kLabelSpacing;
  } else if (before == nullptr) {
    node.label = after->label + kLabelSpacing;
  } else {
    node.label = after->label + (before->label - after->label) / 2;
  }
  node.prev = after;
  node.next = before;
  (after != nullptr ? after->next : head_) = &node;
  (before != nullptr ? before->prev : tail_) = &node;
}

void RecordIndex::Relabel() {
  // The order stays the same, so the sets ordered by label stay valid.
  uint64_t label = kLabelSpacing;
  for (Node* node = head_; node != nullptr; node = node->next) {
    node->label = label;
    label += kLabelSpacing;
  }
}

void RecordIndex::Register(Node& node) {
  by_key_.members[static_cast<size_t>(node.key)].Insert(&node);
  if (node.group != TextTable::kNone) by_group_.members[static_cast<size_t>(node.group)].Insert(&node);
}

void RecordIndex::Update(int record, std::string_view key, std::string_view group) {
  if (record < 1 || record > count_) throw std::out_of_range("RecordIndex: no such record");
  Node& node = At(record);
  if (by_key_.table.Text(node.key) != key) {
    by_key_.members[static_cast<size_t>(node.key)].Erase(&node);
    node.key = by_key_.Number(key, arena_);
    by_key_.members[static_cast<size_t>(node.key)].Insert(&node);
  }
  if (node.group != TextTable::kNone && by_group_.table.Text(node.group) != group) {
    // Only the runs of the two groups can change.
    Members& old_group = by_group_.members[static_cast<size_t>(node.group)];
    // Both caches are rebuilt by RunEnd the next time a record is placed into these groups.
    old_group.run_end = nullptr;
    old_group.Erase(&node);
    node.group = by_group_.Number(group, arena_);
    Members& new_group = by_group_.members[static_cast<size_t>(node.group)];
    new_group.run_end = nullptr;
    new_group.Insert(&node);
  }
}

void RecordIndex::Append(int record, std::string_view key, std::string_view group) {
  Node& node = NewNode(record, key, group);
  Link(node, tail_);
  Register(node);
  // The appended node may lengthen the group's run or stand apart from it, so the cached end is
  // dropped.
  if (node.group != TextTable::kNone) by_group_.members[static_cast<size_t>(node.group)].run_end = nullptr;
}

RecordIndex::Node* RecordIndex::RunEnd(int group) {
  Members& members = by_group_.members[static_cast<size_t>(group)];
  if (members.run_end != nullptr) return members.run_end;
  // Walks from the group's earliest member while the next node shares its group; needs at least
  // one member, which PlaceInGroup checks before calling.
  Node* end = members.First();
  while (end->next != nullptr && end->next->group == group) end = end->next;
  members.run_end = end;
  return end;
}

void RecordIndex::PlaceInGroup(int record, std::string_view lookup_group, std::string_view key,
                               std::string_view group) {
  // An ungrouped index, an unknown lookup group or one with no members left sends the record to
  // the end.
  const int lookup = grouped_ ? by_group_.table.Find(lookup_group) : TextTable::kNone;
  if (lookup == TextTable::kNone || by_group_.members[static_cast<size_t>(lookup)].First() == nullptr) {
    Append(record, key, group);
    return;
  }
  Node* end = RunEnd(lookup);
  Node& node = NewNode(record, key, group);
  // Set once a record lands before the tail, meaning Order no longer matches number order.
  if (end != tail_) rearranged_ = true;
  Link(node, end);
  Register(node);
  // The record follows the run's last record and comes before one of another group, so no other run is cut.
  by_group_.members[static_cast<size_t>(node.group)].run_end = node.group == lookup ? &node : nullptr;
}

std::vector<int> RecordIndex::Order() const {
  std::vector<int> order;
  order.reserve(static_cast<size_t>(count_));
  for (const Node* node = head_; node != nullptr; node = node->next) order.push_back(node->record);
  return order;
}

}  // namespace jf
