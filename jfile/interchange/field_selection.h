// The field selection the exports take: an ordered list of 1-based field numbers, one per column, in which an
// entry 0 stands for no field.
#pragma once

#include <cstdint>
#include <vector>

namespace jf {

// The selection's entries that name a field, in list order.
std::vector<int32_t> SelectedFields(const std::vector<int32_t>& selection);

}  // namespace jf
