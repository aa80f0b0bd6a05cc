#include "common/block_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/file_io.h"

namespace jf {

void BlockWriter::PutReplacing(std::string_view text, char from, char to) {
  const size_t start = buffer_.size();
  buffer_ += text;
  // Most texts hold no such byte at all, which memchr finds out fastest.
  char* const end = buffer_.data() + buffer_.size();
  for (char* p = buffer_.data() + start; p < end; ++p) {
    p = static_cast<char*>(std::memchr(p, static_cast<unsigned char>(from), static_cast<size_t>(end - p)));
    if (p == nullptr) break;
    *p = to;
  }
  SpillWhenFull();
}

void BlockWriter::PutDoubling(std::string_view text, char c) {
  for (size_t at = text.find(c); at != std::string_view::npos; at = text.find(c)) {
    buffer_ += text.substr(0, at + 1);
    buffer_ += c;
    text.remove_prefix(at + 1);
  }
  buffer_ += text;
  SpillWhenFull();
}

void BlockWriter::PutThrough(std::string_view bytes) {
  if (bytes.size() < block_) {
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
  file.Commit();
}

}  // namespace jf
