// How a file replacement gathers the bytes it is given into large writes, on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/errors.h"
#include "platform/mapped_file.h"

namespace jf {

// Bytes gather in a buffer of this size before they go to the temporary file in one write.
constexpr size_t kReplacementBlock = size_t{1} << 20;
// A write at least this large that finds the buffer empty was gathered by the caller and goes to the file as it is.
constexpr size_t kDirectWrite = size_t{256} << 10;
// The bytes written are flushed to the disk on a thread of their own (BackgroundFlush) each time this many more
// have gone to the file, so that the flush before the rename waits only for the last of them.
constexpr uint64_t kBackgroundFlushStep = uint64_t{2} << 20;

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

// The start of a commit: what is left in buffer goes out through write_out and its memory goes, then the run's
// mapped files are checked, so that output made from a file that changed under the run is not put in place;
// fail(reason) is called (and must not return) when one did.
template <typename WriteOut, typename Fail>
void FinishReplacementBuffer(std::string& buffer, WriteOut&& write_out, Fail&& fail) {
  write_out(buffer.data(), buffer.size());
  buffer.clear();
  buffer.shrink_to_fit();
  try {
    CheckMappedFiles();
  } catch (const EInOutError& error) {
    fail(error.what());
  }
}

}  // namespace jf
