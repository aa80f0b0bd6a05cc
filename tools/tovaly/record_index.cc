#include "tools/tovaly/record_index.h"

#include <stdexcept>

namespace jf {

namespace {

// Labels start this far apart, so many records fit between two neighbours before the order is relabelled.
constexpr uint64_t kLabelSpacing = uint64_t{1} << 32;

}  // namespace

RecordIndex::RecordIndex(const std::vector<std::string>& keys, const std::vector<std::string>& groups) {
  if (keys.size() != groups.size()) throw std::invalid_argument("RecordIndex: one group key per record key");
  for (size_t r = 0; r < keys.size(); ++r) Append(static_cast<int>(r + 1), keys[r], groups[r]);
}

int RecordIndex::FirstWithKey(const std::string& key) const {
  auto found = by_key_.find(key);
  if (found == by_key_.end() || found->second.empty()) return 0;
  return (*found->second.begin())->record;
}

RecordIndex::Node& RecordIndex::NewNode(int record, const std::string& key, const std::string& group) {
  if (record != Count() + 1) throw std::invalid_argument("RecordIndex: records are added in number order");
  Node& node = nodes_.emplace_back();
  node.record = record;
  node.key = key;
  node.group = group;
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
  by_key_[node.key].insert(&node);
  by_group_[node.group].insert(&node);
}

void RecordIndex::Update(int record, const std::string& key, const std::string& group) {
  Node& node = nodes_.at(static_cast<size_t>(record - 1));
  if (node.key != key) {
    by_key_[node.key].erase(&node);
    node.key = key;
    by_key_[node.key].insert(&node);
  }
  if (node.group != group) {
    // Only the runs of the two groups can change.
    run_end_.erase(node.group);
    run_end_.erase(group);
    by_group_[node.group].erase(&node);
    node.group = group;
    by_group_[node.group].insert(&node);
  }
}

void RecordIndex::Append(int record, const std::string& key, const std::string& group) {
  Node& node = NewNode(record, key, group);
  Link(node, tail_);
  Register(node);
  run_end_.erase(group);
}

RecordIndex::Node* RecordIndex::RunEnd(const std::string& group) {
  auto cached = run_end_.find(group);
  if (cached != run_end_.end()) return cached->second;
  Node* end = *by_group_.at(group).begin();
  while (end->next != nullptr && end->next->group == group) end = end->next;
  run_end_[group] = end;
  return end;
}

void RecordIndex::PlaceInGroup(int record, const std::string& lookup_group, const std::string& key,
                               const std::string& group) {
  auto members = by_group_.find(lookup_group);
  if (members == by_group_.end() || members->second.empty()) {
    Append(record, key, group);
    return;
  }
  Node* end = RunEnd(lookup_group);
  Node& node = NewNode(record, key, group);
  if (end != tail_) rearranged_ = true;
  Link(node, end);
  Register(node);
  // The record follows the run's last record and comes before one of another group, so no other run is cut.
  if (group == lookup_group) {
    run_end_[group] = &node;
  } else {
    run_end_.erase(group);
  }
}

std::vector<int> RecordIndex::Order() const {
  std::vector<int> order;
  order.reserve(nodes_.size());
  for (const Node* node = head_; node != nullptr; node = node->next) order.push_back(node->record);
  return order;
}

}  // namespace jf
