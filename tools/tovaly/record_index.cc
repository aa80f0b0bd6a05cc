#include "tools/tovaly/record_index.h"

#include <stdexcept>
#include <utility>

namespace jf {

namespace {

// Labels start this far apart, so many records fit between two neighbours before the order is relabelled.
constexpr uint64_t kLabelSpacing = uint64_t{1} << 32;

}  // namespace

bool RecordIndex::ByLabel::operator()(const Node* a, const Node* b) const { return a->label < b->label; }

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

RecordIndex::RecordIndex(std::vector<std::string> keys) : grouped_(false) {
  by_key_.reserve(keys.size());
  for (size_t r = 0; r < keys.size(); ++r) Append(static_cast<int>(r + 1), std::move(keys[r]), std::string());
}

RecordIndex::RecordIndex(std::vector<std::string> keys, std::vector<std::string> groups) : grouped_(true) {
  if (keys.size() != groups.size()) throw std::invalid_argument("RecordIndex: one group key per record key");
  by_key_.reserve(keys.size());
  for (size_t r = 0; r < keys.size(); ++r) {
    Append(static_cast<int>(r + 1), std::move(keys[r]), std::move(groups[r]));
  }
}

int RecordIndex::FirstWithKey(const std::string& key) const {
  auto found = by_key_.find(key);
  if (found == by_key_.end()) return 0;
  const Node* first = found->second.First();
  return first != nullptr ? first->record : 0;
}

RecordIndex::Node& RecordIndex::NewNode(int record, std::string key, std::string group) {
  if (record != Count() + 1) throw std::invalid_argument("RecordIndex: records are added in number order");
  Node& node = nodes_.emplace_back();
  node.record = record;
  node.key = &*by_key_.try_emplace(std::move(key)).first;
  if (grouped_) node.group = &*by_group_.try_emplace(std::move(group)).first;
  return node;
}

void RecordIndex::Link(Node& node, Node* after) {
  Node* before = after != nullptr ? after->next : head_;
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
  node.key->second.Insert(&node);
  if (node.group != nullptr) node.group->second.Insert(&node);
}

void RecordIndex::Update(int record, std::string key, std::string group) {
  Node& node = nodes_.at(static_cast<size_t>(record - 1));
  if (node.key->first != key) {
    node.key->second.Erase(&node);
    node.key = &*by_key_.try_emplace(std::move(key)).first;
    node.key->second.Insert(&node);
  }
  if (node.group != nullptr && node.group->first != group) {
    // Only the runs of the two groups can change.
    node.group->second.run_end = nullptr;
    node.group->second.Erase(&node);
    node.group = &*by_group_.try_emplace(std::move(group)).first;
    node.group->second.run_end = nullptr;
    node.group->second.Insert(&node);
  }
}

void RecordIndex::Append(int record, std::string key, std::string group) {
  Node& node = NewNode(record, std::move(key), std::move(group));
  Link(node, tail_);
  Register(node);
  if (node.group != nullptr) node.group->second.run_end = nullptr;
}

RecordIndex::Node* RecordIndex::RunEnd(Entry& group) {
  if (group.second.run_end != nullptr) return group.second.run_end;
  Node* end = group.second.First();
  while (end->next != nullptr && end->next->group == &group) end = end->next;
  group.second.run_end = end;
  return end;
}

void RecordIndex::PlaceInGroup(int record, const std::string& lookup_group, std::string key, std::string group) {
  auto members = grouped_ ? by_group_.find(lookup_group) : by_group_.end();
  if (members == by_group_.end() || members->second.First() == nullptr) {
    Append(record, std::move(key), std::move(group));
    return;
  }
  Entry& lookup = *members;  // stays in place if the new node's keys make the table grow
  Node* end = RunEnd(lookup);
  Node& node = NewNode(record, std::move(key), std::move(group));
  if (end != tail_) rearranged_ = true;
  Link(node, end);
  Register(node);
  // The record follows the run's last record and comes before one of another group, so no other run is cut.
  node.group->second.run_end = node.group == &lookup ? &node : nullptr;
}

std::vector<int> RecordIndex::Order() const {
  std::vector<int> order;
  order.reserve(nodes_.size());
  for (const Node* node = head_; node != nullptr; node = node->next) order.push_back(node->record);
  return order;
}

}  // namespace jf
