// How a file replacement gathers the bytes it is given into large writes, on every system.
#pragma once

#include <cstddef>
#include <string>

namespace jf {

// Bytes gather in a buffer of this size before they go to the temporary file in one write.
constexpr size_t kReplacementBlock = size_t{1} << 20;
// A write at least this large that finds the buffer empty was gathered by the caller and goes to the file as it is.
constexpr size_t kDirectWrite = size_t{256} << 10;

// Puts [data, data + n) through buffer: write_out(bytes, size) is called with whole blocks and large writes, in
// order; what is left stays in buffer for the next call or the final write.
template <typename WriteOut>
void PutThroughReplacementBuffer(std::string& buffer, const char* data, size_t n, WriteOut&& write_out) {
  if (n >= kDirectWrite && buffer.empty()) {
    write_out(data, n);
    return;
  }
  if (buffer.size() + n <= kReplacementBlock) {
    if (buffer.capacity() == 0) buffer.reserve(kReplacementBlock);
    buffer.append(data, n);
    return;
  }
  if (!buffer.empty()) write_out(buffer.data(), buffer.size());
  buffer.clear();
  if (n >= kDirectWrite) {
    write_out(data, n);
  } else {
    buffer.append(data, n);
  }
}

}  // namespace jf
