// A byte stream with a position: what a Palm database is read from and written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace jf {

// Bytes that never change while anyone holds them, so that a reader may keep views into them: a text of the
// process's own, or a file mapped into memory. keeper keeps them alive.
struct SharedBytes {
  SharedBytes() = default;
  SharedBytes(std::shared_ptr<const void> keeper_in, std::string_view bytes_in)
      : keeper(std::move(keeper_in)), bytes(bytes_in) {}
  // A text shared as it stands.
  SharedBytes(std::shared_ptr<const std::string> text)  // NOLINT(google-explicit-constructor)
      : keeper(text), bytes(text ? std::string_view(*text) : std::string_view()) {}
  explicit operator bool() const { return keeper != nullptr; }
  bool operator==(const SharedBytes& other) const {
    return keeper == other.keeper && bytes.data() == other.bytes.data() && bytes.size() == other.bytes.size();
  }

  std::shared_ptr<const void> keeper;
  std::string_view bytes;
};

// Bytes that never change while anyone holds them, followed within the same range of memory by room the run may
// write to (what it makes of the bytes), so that one offset from the bytes' first byte reaches either; the room
// never reaches the bytes. bytes.keeper keeps both alive.
struct BytesWithRoom {
  BytesWithRoom() = default;
  // A copy of text with room bytes after it, in memory of the process's own.
  BytesWithRoom(std::string_view text, size_t room);

  SharedBytes bytes;
  std::span<char> room;
};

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
  virtual SharedBytes ShareBytes() { return {}; }
};

// A stream held in memory; also the image a database is built in before it is written to disk. It may start as
// shared bytes (a mapped file), which are copied only when the stream is first written.
class MemoryStream : public Stream {
 public:
  MemoryStream() : bytes_(std::make_shared<std::string>()) {}
  explicit MemoryStream(std::string bytes) : bytes_(std::make_shared<std::string>(std::move(bytes))) {}
  explicit MemoryStream(SharedBytes shared) : shared_(std::move(shared)) {}

  uint64_t Position() const override { return position_; }
  uint64_t Size() const override { return View().size(); }
  void Seek(uint64_t position) override { position_ = position; }
  size_t Read(void* buffer, size_t n) override;
  void Write(const void* buffer, size_t n) override;
  void Truncate() override;
  SharedBytes ShareBytes() override;

  // The contents as a string; a stream that started as shared bytes copies them first.
  const std::string& bytes() const;
  // Room for n bytes in all, so that writing that much takes one allocation.
  void Reserve(size_t n) { Own().reserve(n); }

 private:
  std::string_view View() const { return bytes_ ? std::string_view(*bytes_) : shared_.bytes; }
  // The bytes as the stream's own string, copied first when they are shared.
  std::string& Own() const;

  mutable std::shared_ptr<std::string> bytes_;  // null while the stream is still the shared bytes
  mutable SharedBytes shared_;
  uint64_t position_ = 0;
};

}  // namespace jf
