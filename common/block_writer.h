// Output gathered into blocks before it reaches a sink, so that a file or a pipe sees a few large writes however
// finely the output is produced.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/stream.h"

namespace jf {

class BlockWriter {
 public:
  static constexpr size_t kDefaultBlock = size_t{1} << 20;
  // PutThrough hands a piece this large to the sink as it is, however large the block: a file replacement writes
  // such a piece without gathering it (see kDirectWrite), so it is copied by no one on its way.
  static constexpr size_t kThroughFrom = size_t{256} << 10;

  explicit BlockWriter(ByteSink& sink, size_t block = kDefaultBlock) : sink_(sink), block_(block) {
    buffer_.reserve(block);
  }
  // What was not flushed is dropped: a writer left by an error writes nothing more.
  ~BlockWriter() = default;
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  void Put(std::string_view text) {
    buffer_ += text;
    SpillWhenFull();
  }
  void Put(char c) {
    buffer_ += c;
    SpillWhenFull();
  }
  // n copies of c.
  void PutRepeated(char c, size_t n) {
    buffer_.append(n, c);
    SpillWhenFull();
  }
  // A large piece (a block, or kThroughFrom) goes straight to the sink after what was gathered before it, without a
  // copy.
  void PutThrough(std::string_view bytes);
  // text with every byte from shown as to.
  void PutReplacing(std::string_view text, char from, char to);

  // Hands everything gathered to the sink; raises what the sink raises.
  void Flush();

 private:
  void SpillWhenFull() {
    if (buffer_.size() >= block_) Flush();
  }

  ByteSink& sink_;
  const size_t block_;
  std::string buffer_;
};

// The bytes write puts into its sink, gathered in memory.
std::string BytesWrittenBy(const std::function<void(ByteSink&)>& write);

// Replaces the file name whole with the bytes write puts into its sink, straight through a FileReplacement: the
// file is untouched and no temporary file is left when write or the replacement raises.
void ReplaceFileWith(const std::string& name, const std::function<void(ByteSink&)>& write);

}  // namespace jf
