// Output made on both cores: the items of a long list are formatted in chunks on two threads, each taking the next
// chunk not yet begun, and reach the writer in item order, so the bytes are those of formatting the items one
// after another.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/block_writer.h"

namespace jf {

// Records per chunk for output made record by record: large enough that handing a chunk over costs little, small
// enough that both threads stay busy to the end.
inline constexpr int kRecordsPerChunk = 256;

// Puts into out what format makes of items [begin, end): format(from, to, chunk_out) writes items [from, to) to
// chunk_out. With more than chunk items, format runs on two threads at once for different items, so it may only
// read what the calls share. What format raises is raised here, once neither thread is formatting any more.
void PutInChunks(int begin, int end, int chunk, const std::function<void(int from, int to, BlockWriter& out)>& format,
                 BlockWriter& out);

// The same for output made straight into memory: format(from, to, bytes) writes what items [from, to) give at the
// start of bytes, resizing it as it needs, and returns how many bytes that takes. bytes comes as an earlier call
// left it (empty at first): its memory is used again without being cleared or filled first, and what lies past
// the count returned is not output.
void PutChunksMadeInto(int begin, int end, int chunk,
                       const std::function<size_t(int from, int to, std::string& bytes)>& format, BlockWriter& out);

}  // namespace jf
