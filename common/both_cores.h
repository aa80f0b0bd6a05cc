// Work on a long list split between the two cores: the first half on the calling thread, the second on another.
#pragma once

#include <cstddef>
#include <functional>

namespace jf {

// Calls work(from, to) for [0, n): from at least min_for_two items, as two halves at once on two threads (where
// a thread can be started), else as one call. work may only write what its own items own. What work raises is
// raised here once both halves are done: the first half's, if it raised, since its items come first.
void SplitOnBothCores(size_t n, size_t min_for_two, const std::function<void(size_t from, size_t to)>& work);

}  // namespace jf
