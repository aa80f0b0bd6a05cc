// The master database's records as the merge sees them: their order, their record keys and their group keys.
// It answers "the first record (in the current order) whose key equals" and "where does a new record of this
// group go" in logarithmic time, so that merging two large databases grows close to linearly with their sizes.
// Keys are copied into a few large blocks and found by a table without an allocation per key.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "tools/tovaly/text_table.h"

namespace jf {

class RecordIndex {
 public:
  // No records yet. Without grouped, group keys are not kept and PlaceInGroup adds at the end. expected is the
  // number of records the index will likely hold.
  explicit RecordIndex(bool grouped, size_t expected = 0);
  RecordIndex(const RecordIndex&) = delete;
  RecordIndex& operator=(const RecordIndex&) = delete;

  // The first record in the current order whose record key equals key; 0 when none does.
  int FirstWithKey(std::string_view key) const;
  // Takes a record's new keys after its values changed.
  void Update(int record, std::string_view key, std::string_view group);
  // Adds the next record (number Count() + 1) at the end of the order.
  void Append(int record, std::string_view key, std::string_view group);
  // Adds the next record after the run of records of group that begins at the first record of group, that is,
  // before the first record after it whose group key differs; at the end when no record has that group.
  void PlaceInGroup(int record, std::string_view lookup_group, std::string_view key, std::string_view group);

  int Count() const { return count_; }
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
  // Distinct keys, each with the records that hold it.
  struct Keys {
    TextTable table;
    std::vector<Members> members;  // by the key's number in table
    // The number of key, added (a copy in arena) when new.
    int Number(std::string_view key, TextArena& arena);
  };
  struct Node {
    uint64_t label = 0;  // grows along the order
    int record = 0;
    int key = 0;
    int group = TextTable::kNone;  // kNone when the index keeps no groups
    Node* prev = nullptr;
    Node* next = nullptr;
  };

  Node& At(int record) const;
  Node& NewNode(int record, std::string_view key, std::string_view group);
  void Link(Node& node, Node* after);
  void Relabel();
  void Register(Node& node);
  Node* RunEnd(int group);

  bool grouped_;
  int count_ = 0;
  std::vector<std::unique_ptr<Node[]>> nodes_;  // blocks of nodes, record r's at r - 1; they stay in place
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  TextArena arena_;
  Keys by_key_;
  Keys by_group_;
  bool rearranged_ = false;
};

}  // namespace jf
