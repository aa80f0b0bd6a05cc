// The master database's records as the merge sees them: their order, their record keys and their group keys.
// It answers "the first record (in the current order) whose key equals" and "where does a new record of this
// group go" in logarithmic time, so that merging two large databases grows close to linearly with their sizes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace jf {

class RecordIndex {
 public:
  // Records 1..keys.size() standing in that order, with their record keys and no groups: PlaceInGroup then adds at
  // the end, and the group keys given to the other calls are not kept.
  explicit RecordIndex(std::vector<std::string> keys);
  // The same with a group key per record (groups.size() must equal keys.size()).
  RecordIndex(std::vector<std::string> keys, std::vector<std::string> groups);
  RecordIndex(const RecordIndex&) = delete;
  RecordIndex& operator=(const RecordIndex&) = delete;

  // The first record in the current order whose record key equals key; 0 when none does.
  int FirstWithKey(const std::string& key) const;
  // Takes a record's new keys after its values changed.
  void Update(int record, std::string key, std::string group);
  // Adds the next record (number Count() + 1) at the end of the order.
  void Append(int record, std::string key, std::string group);
  // Adds the next record after the run of records of group that begins at the first record of group, that is,
  // before the first record after it whose group key differs; at the end when no record has that group.
  void PlaceInGroup(int record, const std::string& lookup_group, std::string key, std::string group);

  int Count() const { return static_cast<int>(nodes_.size()); }
  // True once a record was placed anywhere but at the end.
  bool Rearranged() const { return rearranged_; }
  // The record numbers in their current order.
  std::vector<int> Order() const;

 private:
  struct Node;
  struct ByLabel {
    bool operator()(const Node* a, const Node* b) const;
  };
  using NodeSet = std::set<Node*, ByLabel>;
  // The records holding one key, first in the order first. Most keys belong to a single record, which needs no set.
  struct Members {
    Node* only = nullptr;
    std::unique_ptr<NodeSet> many;
    Node* run_end = nullptr;  // groups: the last record of the group's first run, where known

    void Insert(Node* node);
    void Erase(Node* node);
    Node* First() const;
  };
  using Table = std::unordered_map<std::string, Members>;
  using Entry = Table::value_type;  // stays in place while the table grows
  struct Node {
    uint64_t label = 0;  // grows along the order
    int record = 0;
    Node* prev = nullptr;
    Node* next = nullptr;
    Entry* key = nullptr;
    Entry* group = nullptr;  // null when the index keeps no groups
  };

  Node& NewNode(int record, std::string key, std::string group);
  void Link(Node& node, Node* after);
  void Relabel();
  void Register(Node& node);
  Node* RunEnd(Entry& group);

  bool grouped_;
  std::deque<Node> nodes_;  // nodes_[record - 1]; a deque keeps the nodes in place as it grows
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  Table by_key_;
  Table by_group_;
  bool rearranged_ = false;
};

}  // namespace jf
