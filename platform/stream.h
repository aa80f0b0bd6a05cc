// A byte stream with a position: what a Palm database is read from and written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace jf {

// Takes bytes in order: a file being written, a stream, a text in memory.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Raises EInOutError when the bytes cannot be taken.
  virtual void Write(const void* buffer, size_t n) = 0;
  void Put(std::string_view text) {
    if (!text.empty()) Write(text.data(), text.size());
  }
};

class Stream : public ByteSink {
 public:
  virtual uint64_t Position() const = 0;
  virtual uint64_t Size() const = 0;
  // Moves the position; a position past the end is allowed (a later write fills the gap with zero bytes).
  virtual void Seek(uint64_t position) = 0;
  // Reads at most n bytes at the position; returns the number read (short at the end of the stream).
  virtual size_t Read(void* buffer, size_t n) = 0;
  // Writes n bytes at the position; raises EInOutError when not all of them could be written.
  void Write(const void* buffer, size_t n) override = 0;
  // Cuts the stream at the current position.
  virtual void Truncate() = 0;
  // The whole contents as bytes that never change while they are shared (a later write goes to a copy), so that
  // a reader may keep views into them; null for a stream that cannot offer that.
  virtual std::shared_ptr<const std::string> ShareBytes() { return nullptr; }
};

// A stream held in memory; also the image a database is built in before it is written to disk.
class MemoryStream : public Stream {
 public:
  MemoryStream() : bytes_(std::make_shared<std::string>()) {}
  explicit MemoryStream(std::string bytes) : bytes_(std::make_shared<std::string>(std::move(bytes))) {}

  uint64_t Position() const override { return position_; }
  uint64_t Size() const override { return bytes_->size(); }
  void Seek(uint64_t position) override { position_ = position; }
  size_t Read(void* buffer, size_t n) override;
  void Write(const void* buffer, size_t n) override;
  void Truncate() override;
  std::shared_ptr<const std::string> ShareBytes() override { return bytes_; }

  const std::string& bytes() const { return *bytes_; }
  // Room for n bytes in all, so that writing that much takes one allocation.
  void Reserve(size_t n) { Own().reserve(n); }

 private:
  // The bytes, copied first when they are shared.
  std::string& Own();

  std::shared_ptr<std::string> bytes_;
  uint64_t position_ = 0;
};

}  // namespace jf
