/*
 * Implements the in-memory stream as copy-on-write: it reads from shared bytes or a shared string,
 * and Own copies into a string of its own before any change, so holders of a ShareBytes result
 * keep unchanged bytes.
 */
#include "platform/stream.h"

#include <cstring>

namespace jf {

BytesWithRoom::BytesWithRoom(std::string_view text, size_t room_size) {
  // Left unset, so that room never written to is never touched.
  std::shared_ptr<char[]> memory(new char[text.size() + room_size]);
  if (!text.empty()) std::memcpy(memory.get(), text.data(), text.size());
  bytes = SharedBytes(memory, std::string_view(memory.get(), text.size()));
  room = std::span<char>(memory.get() + text.size(), room_size);
}

std::string& MemoryStream::Own() const {
  if (!bytes_) {
    bytes_ = std::make_shared<std::string>(shared_.bytes);
    shared_ = SharedBytes();
  } else if (bytes_.use_count() > 1) {
    bytes_ = std::make_shared<std::string>(*bytes_);
  }
  return *bytes_;
}

const std::string& MemoryStream::bytes() const {
  if (!bytes_) Own();
  return *bytes_;
}

SharedBytes MemoryStream::ShareBytes() {
  if (!bytes_) return shared_;
  return SharedBytes(std::shared_ptr<const std::string>(bytes_));
}

size_t MemoryStream::Read(void* buffer, size_t n) {
  const std::string_view bytes = View();
  if (position_ >= bytes.size()) return 0;
  size_t available = static_cast<size_t>(bytes.size() - position_);
  if (n > available) n = available;
  if (n > 0) std::memcpy(buffer, bytes.data() + position_, n);
  position_ += n;
  return n;
}

void MemoryStream::Write(const void* buffer, size_t n) {
  // An empty write changes nothing unless the position lies past the end, where it still fills the
  // gap with zeros.
  if (n == 0 && position_ <= View().size()) return;
  std::string& bytes = Own();
  if (position_ > bytes.size()) bytes.resize(static_cast<size_t>(position_), '\0');
  size_t end = static_cast<size_t>(position_) + n;
  if (end > bytes.size()) bytes.resize(end, '\0');
  if (n > 0) std::memcpy(bytes.data() + position_, buffer, n);
  position_ = end;
}

void MemoryStream::Truncate() {
  // Truncating at or past the end leaves the bytes as they are, so shared bytes are not copied.
  if (position_ < View().size()) Own().resize(static_cast<size_t>(position_));
}

}  // namespace jf
