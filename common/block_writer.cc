/*
 * Gathers output in a string and hands it to the sink once it reaches the block size. PutThrough
 * first flushes what was gathered, then passes a large piece to the sink directly. The two helpers
 * run a write callback either against an in-memory sink or against a file replacement that is
 * committed only after the callback returns.
 */
#include "common/block_writer.h"

#include <algorithm>
#include <utility>

#include "common/chunk_buffer.h"
#include "platform/file_io.h"

namespace jf {

void BlockWriter::PutReplacing(std::string_view text, char from, char to) {
  const size_t start = buffer_.size();
  buffer_.resize(start + text.size());
  CopyReplacing(buffer_.data() + start, text, from, to);
  SpillWhenFull();
}

void BlockWriter::PutThrough(std::string_view bytes) {
  // The smaller limit decides. With an 8-byte block, a 20-byte piece is sent on its own after a
  // flush, while a 5-byte piece is gathered.
  if (bytes.size() < std::min(block_, kThroughFrom)) {
    Put(bytes);
    return;
  }
  Flush();
  sink_.Write(bytes.data(), bytes.size());
}

void BlockWriter::Flush() {
  if (buffer_.empty()) return;
  try {
    sink_.Write(buffer_.data(), buffer_.size());
  } catch (...) {
    buffer_.clear();  // a failed block is not handed over again by a later flush
    throw;
  }
  buffer_.clear();
}

namespace {

// Bytes kept in a string.
class StringSink : public ByteSink {
 public:
  void Write(const void* buffer, size_t n) override { bytes.append(static_cast<const char*>(buffer), n); }
  std::string bytes;
};

}  // namespace

std::string BytesWrittenBy(const std::function<void(ByteSink&)>& write) {
  StringSink sink;
  write(sink);
  return std::move(sink.bytes);
}

void ReplaceFileWith(const std::string& name, const std::function<void(ByteSink&)>& write) {
  FileReplacement file(name);
  write(file);
  // Commit is reached only when write returns normally; if write raises, the replacement is never
  // committed.
  file.Commit();
}

}  // namespace jf
